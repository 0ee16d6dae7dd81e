#include "audio/enhanced_playback.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "audio/audio_device.h"
#include "audio/band_file.h"
#include "core/blocking_task.h"
#include "core/handler_guard.h"
#include "core/main_window.h"
#include "core/runstate.h"

namespace lemtaro {
namespace {

void play_band_file(runstate& rs, mainwindow& mw, take_side side, const std::string& last_take) {
  const sample_type as = parse_sample_type(rs.dtypeq);
  band_file band;
  // The enhancement of a long take takes a moment; the window keeps painting.
  run_blocking([&] { band = make_band_file(last_take, side, as); });
  show_status(mw, QStringLiteral("播放中"));
  run_blocking([&] { play_sound(band.read_back); });
  show_status(mw, QString());
}

}  // namespace

void playrecL(runstate& rs, mainwindow& mw) {
  play_band_file(rs, mw, take_side::left, rs.filename1);
}

void playrec(runstate& rs, mainwindow& mw) {
  play_band_file(rs, mw, take_side::right, rs.filename2);
  if (!mw.next_button->isEnabled()) {
    QMessageBox::information(mw.window, QStringLiteral("The end"),
                             QStringLiteral("作業結束，請檢視錄音音檔!"));
  }
}

}  // namespace lemtaro
