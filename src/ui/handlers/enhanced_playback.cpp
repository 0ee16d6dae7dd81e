#include "ui/handlers/enhanced_playback.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QString>

#include "audio/audio_device.h"
#include "session/enhanced_copy.h"
#include "session/pair_draw.h"
#include "session/session_record.h"
#include "ui/support/blocking_task.h"
#include "ui/support/handler_guard.h"
#include "ui/window/main_window.h"

namespace lemtaro {

void play_enhanced(run& r, main_window& ui, take_side side) {
  const enhanced_request request = plan_enhanced_copy(r, side);
  band_file band;
  // The enhancement of a long take takes a moment; the window keeps painting.
  run_blocking([&band, request] { band = make_enhanced_copy(request); });
  log_enhanced_copy(r, request, band);
  show_status(ui, QStringLiteral("播放中"));
  const std::string output_device = r.settings.output_device;
  run_blocking([&band, output_device] { play_sound(band.read_back, output_device); });
  show_status(ui, QString());
  // Only the right side tells the examiner that the test is over.
  if (side == take_side::right && test_is_over(r)) {
    QString text = QStringLiteral("作業結束，請檢視錄音音檔!");
    const std::string missing = missing_takes(r);
    if (!missing.empty()) {
      text += QStringLiteral("\n\n") + QCoreApplication::translate("lemtaro", "No take yet: %1")
                                           .arg(QString::fromStdString(missing));
    }
    QMessageBox::information(ui.window, QStringLiteral("The end"), text);
  }
}

}  // namespace lemtaro
