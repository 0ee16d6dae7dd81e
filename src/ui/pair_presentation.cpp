#include "ui/pair_presentation.h"

#include <QGridLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <stdexcept>
#include <string>

#include "core/run_state.h"
#include "stimuli/card_pool.h"
#include "ui/main_window.h"
#include "ui/session_record.h"

namespace lemtaro {

namespace {

const cell& column(const card& pair, const std::string& name) {
  auto found = pair.find(name);
  if (found == pair.end()) {
    throw std::runtime_error("the stimulus list has no column \"" + name + "\"");
  }
  return found->second;
}

// An empty picture cell leaves the name empty; showing it then fails.
std::string picture_name(const cell& value) {
  return std::holds_alternative<std::monostate>(value) ? std::string() : value_text(value);
}

QString label_text(const cell& value) { return QString::fromStdString(value_text(value)); }

/// Decodes and scales the picture at picdir + `name` to the size of a picture
/// cell. Nothing is cached: the file is read anew at every press.
QPixmap scaled_picture(const run_state& state, const std::string& name,
                       const char* picture_column) {
  if (name.empty()) {
    throw std::runtime_error(std::string("no picture to show: the pair's ") + picture_column +
                             " cell is empty");
  }
  const std::string path = state.picture_folder + name;
  // Each quotient cut toward zero: 354x309 on an 800x600 screen.
  const QSize size(static_cast<int>(state.window_width / 2.2),
                   static_cast<int>(state.window_height / 1.9));
  QImageReader reader(QString::fromStdString(path));
  const QImage image = reader.read();
  if (image.isNull()) {
    throw std::runtime_error("cannot show the picture \"" + path +
                             "\": " + reader.errorString().toStdString());
  }
  // A full decode, then a smooth scale: the readers' own scaled decoding is
  // coarser for JPEG and slower for PNG.
  return QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

/// Shows `picture` centred in grid column `grid_column` of the picture area,
/// on top of the cell's earlier label, which is hidden so that none of it
/// shows around the picture.
void show_in_cell(main_window& ui, QLabel*& shown, int grid_column, QLabel* covered,
                  const QPixmap& picture) {
  if (!shown) {
    shown = new QLabel(ui.picture_area);
    ui.picture_grid->addWidget(shown, 0, grid_column, Qt::AlignCenter);
  }
  shown->setPixmap(picture);
  shown->setFixedSize(picture.size());
  shown->show();
  shown->raise();
  if (covered) covered->hide();
}

}  // namespace

void show_picture(run_state& state, main_window& ui, take_side side) {
  const bool left = side == take_side::left;
  show_in_cell(ui, ui.picture_label[side], left ? 0 : 1,
               left ? ui.blank_cell_label : ui.intro_label,
               scaled_picture(state, state.picture_name[side], left ? "picname1" : "picname2"));
}

void show_next_pair(run_state& state, main_window& ui) {
  state.pairs_shown += 1;
  ui.counter_label->setText(QString::number(state.pairs_shown));

  state.pair_on_screen = draw_card(state.pool, pair_draw_generator());
  const card& pair = *state.pair_on_screen;

  state.item = column(pair, "itemno");
  state.picture_name[take_side::left] = picture_name(column(pair, "picname1"));
  ui.word_label[take_side::left]->setText(label_text(column(pair, "showord1")));
  state.picture_name[take_side::right] = picture_name(column(pair, "picname2"));
  ui.word_label[take_side::right]->setText(label_text(column(pair, "showord2")));

  state.items_shown.push_back(value_text(state.item));
  session_row shown;
  shown.event = "next";
  shown.itemno = value_text(state.item);
  shown.detail =
      value_text(column(pair, "showord1")) + " / " + value_text(column(pair, "showord2"));
  log_event(state, ui, shown);

  for (take_side side : BOTH_SIDES) show_picture(state, ui, side);

  // The last pair stays in the pool; Next is what ends the test.
  if (state.pool.size() >= 2) {
    remove_first_equal(state.pool, pair);
  } else {
    ui.next_button->setEnabled(false);
  }
}

}  // namespace lemtaro
