#include "ui/enhanced_playback.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <stdexcept>

#include "audio/audio_device.h"
#include "audio/band_file.h"
#include "audio/take_path.h"
#include "core/run_state.h"
#include "ui/blocking_task.h"
#include "ui/handler_guard.h"
#include "ui/main_window.h"
#include "ui/session_record.h"

namespace lemtaro {
namespace {

/// The item of the list whose take, for the subject now set and either side,
/// would be named `path`; "" when none is. A refusal to write a band file
/// there names it.
std::string list_item_taking(const run_state& state, const std::string& path) {
  if (!state.pool.table) return {};
  const card_table& table = *state.pool.table;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    const card pair = table.card_at(row);
    const auto item = pair.find("itemno");
    if (item == pair.end()) return {};
    const std::string text = value_text(item->second);
    for (take_side side : BOTH_SIDES) {
      if (take_path(state.take_folder, state.subject, text, side) == path) return text;
    }
  }
  return {};
}

void play_band_file(run_state& state, main_window& ui, take_side side) {
  // The file at the path, if any, is an earlier take, not the one just made.
  if (const auto& unsaved = state.capture_not_saved[side]) {
    throw std::runtime_error("no new take at \"" + unsaved->take_path +
                             "\": the last capture could not be saved there and is kept in " +
                             unsaved->kept_in);
  }
  const std::string take = state.last_take[side];
  const std::string list_item = take.empty() ? "" : list_item_taking(state, band_path(take));
  const sample_type as = state.sample_format;
  band_file band;
  // The enhancement of a long take takes a moment; the window keeps painting.
  run_blocking(
      [&band, take, side, as, list_item] { band = make_band_file(take, side, as, list_item); });
  session_row row;
  row.event = "enhanced";
  row.side = side_letter(side);
  row.file = band.path;
  row.rate = std::to_string(band.read_back.rate);
  row.detail = "band file of " + take;
  log_event(state, ui, row);
  show_status(ui, QStringLiteral("播放中"));
  run_blocking([&] { play_sound(band.read_back, state.output_device); });
  show_status(ui, QString());
}

}  // namespace

void play_enhanced(run_state& state, main_window& ui, take_side side) {
  play_band_file(state, ui, side);
  // Only the right side tells the examiner that the test is over.
  if (side == take_side::right && !ui.next_button->isEnabled()) {
    QString text = QStringLiteral("作業結束，請檢視錄音音檔!");
    const std::string missing = missing_takes(state);
    if (!missing.empty()) {
      text += QStringLiteral("\n\n") + QCoreApplication::translate("lemtaro", "No take yet: %1")
                                           .arg(QString::fromStdString(missing));
    }
    QMessageBox::information(ui.window, QStringLiteral("The end"), text);
  }
}

}  // namespace lemtaro
