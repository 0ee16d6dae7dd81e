#include "ui/recording.h"

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <atomic>

#include "audio/audio_device.h"
#include "audio/take_file.h"
#include "audio/take_level.h"
#include "audio/take_path.h"
#include "core/run_state.h"
#include "ui/blocking_task.h"
#include "ui/handler_guard.h"
#include "ui/level_meter.h"
#include "ui/main_window.h"

namespace lemtaro {
namespace {

QString recording_status(std::size_t frames_left, int rate) {
  const std::size_t seconds_left = (frames_left + static_cast<std::size_t>(rate) - 1) / rate;
  return QStringLiteral("錄音中，剩 %1 秒").arg(seconds_left);
}

QString seconds_left(std::size_t frames_left, int rate) {
  return QStringLiteral("%1 秒").arg((frames_left + static_cast<std::size_t>(rate) - 1) / rate);
}

/// Captures the planned take while the status line counts down the seconds
/// left, from the frames the device has delivered so far, and the level
/// meter above the side's record button shows the input level.
sound capture_with_countdown(const run_state& state, main_window& ui, const take_plan& plan,
                             take_side side) {
  const input_level_shown meter(ui, ui.record_button[side]);
  std::atomic<std::size_t> frames_done{0};
  // The countdown shows in the status line and beside the level.
  auto show_countdown = [&] {
    const std::size_t frames_left = plan.frames - frames_done.load();
    show_status(ui, recording_status(frames_left, plan.rate));
    meter.meter->set_caption(seconds_left(frames_left, plan.rate));
  };
  show_countdown();
  QTimer countdown;
  countdown.setInterval(500);
  QObject::connect(&countdown, &QTimer::timeout, show_countdown);
  countdown.start();
  sound captured;
  capture_request request{plan.frames, plan.rate, plan.type, state.input_device, {}};
  const auto show_level = level_feed(ui.input_level);
  request.on_chunk = [&](const sound_chunk& chunk, bool) {
    frames_done += std::visit([](const auto& samples) { return samples.size(); }, chunk);
    show_level(chunk);
  };
  run_blocking([&] {
    // A loudspeaker that cannot play the take is refused before the subject
    // speaks; a missing one fails only the playback, after the take is saved.
    check_device_format(audio_direction::output, state.output_device, plan.rate, plan.type, false);
    captured = capture_sound(request);
  });
  return captured;
}

}  // namespace

void record_take(run_state& state, main_window& ui, take_side side) {
  state.take_seconds = read_duration(ui.duration_field->text().toStdString(), state.take_seconds);
  const take_plan plan =
      prepare_take({state.take_folder, state.subject, value_text(state.item), side,
                    state.take_seconds, state.sample_rate, state.sample_format});
  const sound captured = capture_with_countdown(state, ui, plan, side);
  state.last_take[side] = plan.path;
  const sound back = save_and_read_back(plan.path, captured, plan.type);
  const std::string warning = take_level_warning(plan.path, captured);
  show_status(ui, QStringLiteral("播放中"));
  run_blocking([&] { play_sound(back, state.output_device); });
  show_status(ui, QString());
  if (!warning.empty()) show_warning(ui, warning);
}

}  // namespace lemtaro
