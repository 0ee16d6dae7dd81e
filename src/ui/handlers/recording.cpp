#include "ui/handlers/recording.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <iostream>
#include <thread>

#include "audio/audio_device.h"
#include "session/take.h"
#include "ui/handlers/live_capture.h"
#include "ui/handlers/session_record.h"
#include "ui/support/blocking_task.h"
#include "ui/support/handler_guard.h"
#include "ui/support/messages.h"
#include "ui/window/main_window.h"

namespace lemtaro {
namespace {

QString shown_of(const std::vector<message>& notes) {
  QStringList lines;
  for (const message& note : notes) lines << examiner_text(note);
  return lines.join(QStringLiteral("  "));
}

std::string english_of(const std::vector<message>& notes) {
  std::string lines;
  for (const message& note : notes) lines += (lines.empty() ? "" : "  ") + english(note);
  return lines;
}

}  // namespace

void record_take(run& r, main_window& ui, take_side side) {
  take_in_progress take(r, side, ui.duration_field->text().toStdString());
  const std::string output_device = r.settings.output_device;
  const take_plan plan = take.plan();
  // The side's mark gives way to the level meter while the take records, and
  // comes back if the earlier take of the pair is still the side's take.
  QLabel* saved_mark = ui.saved_mark[side];
  const bool had_saved_mark = !saved_mark->isHidden();
  saved_mark->hide();
  sound captured;
  try {
    captured = capture_with_level(
        ui, ui.record_button[side], take.capture(),
        [](std::size_t seconds_left) {
          return QStringLiteral("錄音中，剩 %1 秒").arg(seconds_left);
        },
        [&] {
          // A loudspeaker that cannot play the take is refused before the
          // subject speaks; a missing one fails only the playback, after the
          // take is saved.
          check_device_format(audio_direction::output, output_device, plan.rate, plan.type, false);
        });
  } catch (const std::exception& why) {
    saved_mark->setVisible(had_saved_mark);
    throw take.capture_failed(why);
  }
  saved_take saved;
  try {
    saved = take.commit(captured);
  } catch (...) {
    saved_mark->setVisible(had_saved_mark);
    throw;
  }
  saved_mark->setToolTip(QString::fromStdString(saved.path));
  saved_mark->show();
  // What was saved first, then whatever the examiner should know of it.
  std::vector<message> said = saved.notes;
  said.insert(said.begin(), saved.summary);
  // English on standard error, the examiner's language in the status line.
  for (const message& note : saved.notes) std::cerr << "lemtaro: " << english(note) << std::endl;

  show_status(ui, QStringLiteral("播放中"));
  std::vector<message> not_durable;
  try {
    run_blocking([&] {
      // The folder syncs and the log rows go on beside the playback, so the
      // examiner hears the take at once; joined before the playback's end is
      // reported, whichever way it ends.
      const std::jthread durable([&] { not_durable = take.make_durable(); });
      play_sound(saved.playback, output_device);
    });
  } catch (const std::exception& why) {
    // The take is saved; what the status line would have said of it stays
    // in the failure's report.
    throw failure_with_notes(std::string(why.what()) + " (" + english_of(said) + ")",
                             examiner_text(message_of(why)) + QStringLiteral("（") +
                                 shown_of(said) + QStringLiteral("）"));
  }
  show_status(ui, shown_of(said));
  for (const message& problem : not_durable) tell_failure(ui, problem);
}

}  // namespace lemtaro
