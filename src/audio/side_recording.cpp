#include "audio/side_recording.h"

#include <QLineEdit>
#include <QString>
#include <QTimer>

#include <atomic>

#include "audio/audio_device.h"
#include "audio/take_file.h"
#include "audio/take_level.h"
#include "audio/take_path.h"
#include "core/blocking_task.h"
#include "core/handler_guard.h"
#include "core/main_window.h"
#include "core/runstate.h"

namespace lemtaro {
namespace {

QString recording_status(std::size_t frames_left, int rate) {
  const std::size_t seconds_left = (frames_left + static_cast<std::size_t>(rate) - 1) / rate;
  return QStringLiteral("錄音中，剩 %1 秒").arg(seconds_left);
}

/// Captures the planned take while the status line counts down the seconds
/// left, from the frames the device has delivered so far.
sound capture_with_countdown(mainwindow& mw, const take_plan& plan) {
  std::atomic<std::size_t> frames_done{0};
  show_status(mw, recording_status(plan.frames, plan.rate));
  QTimer countdown;
  countdown.setInterval(500);
  QObject::connect(&countdown, &QTimer::timeout, [&] {
    show_status(mw, recording_status(plan.frames - frames_done.load(), plan.rate));
  });
  countdown.start();
  sound captured;
  run_blocking([&] { captured = capture_sound(plan.frames, plan.rate, plan.type, &frames_done); });
  return captured;
}

void record_side(runstate& rs, mainwindow& mw, take_side side, std::string& last_take) {
  rs.seconds = read_duration(mw.myentry->text().toStdString(), rs.seconds);
  const take_plan plan = prepare_take(rs, side);
  const sound captured = capture_with_countdown(mw, plan);
  last_take = plan.path;
  const sound back = save_and_read_back(plan.path, captured, plan.type);
  const std::string warning = take_level_warning(plan.path, captured);
  show_status(mw, QStringLiteral("播放中"));
  run_blocking([&] { play_sound(back); });
  show_status(mw, QString::fromStdString(warning));
}

}  // namespace

void recL(runstate& rs, mainwindow& mw) { record_side(rs, mw, take_side::left, rs.filename1); }

void rec(runstate& rs, mainwindow& mw) { record_side(rs, mw, take_side::right, rs.filename2); }

}  // namespace lemtaro
