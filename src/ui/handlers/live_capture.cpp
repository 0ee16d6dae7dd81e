#include "ui/handlers/live_capture.h"

#include <QTimer>
#include <atomic>

#include "ui/support/blocking_task.h"
#include "ui/support/handler_guard.h"
#include "ui/window/level_meter.h"
#include "ui/window/main_window.h"

namespace lemtaro {

sound capture_with_level(main_window& ui, QWidget* anchor, capture_request request,
                         const std::function<QString(std::size_t seconds_left)>& status,
                         const std::function<void()>& before) {
  const input_level_shown meter(ui, anchor);
  const std::size_t rate = static_cast<std::size_t>(request.rate);
  const std::size_t frames = request.frames;
  std::atomic<std::size_t> frames_done{0};
  const auto show_countdown = [&] {
    const std::size_t seconds_left = (frames - frames_done.load() + rate - 1) / rate;
    show_status(ui, status(seconds_left));
    meter.meter->set_caption(QStringLiteral("%1 秒").arg(seconds_left));
  };
  show_countdown();
  QTimer countdown;
  countdown.setInterval(500);
  QObject::connect(&countdown, &QTimer::timeout, show_countdown);
  countdown.start();

  const auto show_level = level_feed(ui.input_level);
  request.on_chunk = [&, own = std::move(request.on_chunk)](const sound_chunk& chunk,
                                                            bool dropped_before) {
    if (own) own(chunk, dropped_before);
    frames_done += std::visit([](const auto& samples) { return samples.size(); }, chunk);
    show_level(chunk);
  };
  sound captured;
  run_blocking([&] {
    if (before) before();
    captured = capture_sound(request);
  });
  return captured;
}

}  // namespace lemtaro
