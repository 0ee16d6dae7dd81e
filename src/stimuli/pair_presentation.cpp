#include "stimuli/pair_presentation.h"

#include <QGridLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <stdexcept>
#include <string>

#include "core/main_window.h"
#include "core/runstate.h"
#include "stimuli/card_pool.h"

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
QPixmap scaled_picture(const runstate& rs, const std::string& name, const char* picture_column) {
  if (name.empty()) {
    throw std::runtime_error(std::string("no picture to show: the pair's ") + picture_column +
                             " cell is empty");
  }
  const std::string path = rs.picdir + name;
  // Each quotient cut toward zero: 354x309 on an 800x600 screen.
  const QSize size(static_cast<int>(rs.swidth / 2.2), static_cast<int>(rs.sheight / 1.9));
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
void show_in_cell(mainwindow& mw, QLabel*& shown, int grid_column, QLabel* covered,
                  const QPixmap& picture) {
  if (!shown) {
    shown = new QLabel(mw.mycanvas);
    mw.canvas_grid->addWidget(shown, 0, grid_column, Qt::AlignCenter);
  }
  shown->setPixmap(picture);
  shown->setFixedSize(picture.size());
  shown->show();
  shown->raise();
  if (covered) covered->hide();
}

}  // namespace

void showcard_L(runstate& rs, mainwindow& mw) {
  show_in_cell(mw, mw.picture_L, 0, mw.left_cell_label,
               scaled_picture(rs, rs.picnameL, "picname1"));
}

void showcard_R(runstate& rs, mainwindow& mw) {
  show_in_cell(mw, mw.picture_R, 1, mw.intro_label, scaled_picture(rs, rs.picnameR, "picname2"));
}

void nextsti(runstate& rs, mainwindow& mw) {
  rs.showno += 1;
  mw.showno_text->setText(QString::number(rs.showno));

  rs.current_card = draw_card(rs.to_show, pair_draw_generator());
  const card& pair = *rs.current_card;

  rs.itemno = column(pair, "itemno");
  rs.picnameL = picture_name(column(pair, "picname1"));
  mw.card_wordq->setText(label_text(column(pair, "showord1")));
  rs.picnameR = picture_name(column(pair, "picname2"));
  mw.card_wordRq->setText(label_text(column(pair, "showord2")));

  showcard_L(rs, mw);
  showcard_R(rs, mw);

  // The last pair stays in the pool; Next is what ends the test.
  if (rs.to_show.size() >= 2) {
    remove_first_equal(rs.to_show, pair);
  } else {
    mw.next_button->setEnabled(false);
  }
}

}  // namespace lemtaro
