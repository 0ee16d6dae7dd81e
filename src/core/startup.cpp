#include "core/startup.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include <cmath>
#include <iostream>

#include "audio/enhanced_playback.h"
#include "audio/side_recording.h"
#include "core/handler_guard.h"
#include "core/main_window.h"
#include "core/runstate.h"
#include "menus/help_menu.h"
#include "menus/setup_menu.h"
#include "stimuli/csv_table.h"
#include "stimuli/pair_presentation.h"

namespace lemtaro {
namespace {

// Free space that a label or field keeps around its characters, per side.
constexpr int LABEL_PADDING = 2;
constexpr int ENTRY_PADDING = 3;

int rounded(double pixels) { return static_cast<int>(std::lround(pixels)); }

QImage load_image(const QString& path, const char* what) {
  QImageReader reader(path);
  QImage image = reader.read();
  if (image.isNull()) {
    throw std::runtime_error(std::string("cannot load ") + what + " \"" + path.toStdString() +
                             "\": " + reader.errorString().toStdString());
  }
  return image;
}

QLabel* make_char_label(QWidget* parent, const QString& text, int chars) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setFixedSize(char_width(label, chars) + 2 * LABEL_PADDING, label->sizeHint().height());
  return label;
}

QPushButton* make_button(QWidget* parent, int x, int y, QSize size) {
  auto* button = new QPushButton(parent);
  button->setFixedSize(size);
  place_at(button, x, y);
  return button;
}

void style_text_button(QPushButton* button, const QString& text, const QFont& font,
                       const char* background, int focus_ring) {
  button->setText(text);
  button->setFont(font);
  button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #6b6b6b; }"
                                       "QPushButton:pressed { background-color: #d0d0d0; }"
                                       "QPushButton:disabled { color: #8a8a8a; }"
                                       "QPushButton:focus { border: %2px solid #303030; }")
                            .arg(QLatin1String(background))
                            .arg(std::max(focus_ring, 1)));
}

// Closing the main window ends the run even while a secondary window is open.
struct quit_on_close : QObject {
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) QCoreApplication::quit();
    return false;
  }
};

}  // namespace

void start_up(runstate& rs, mainwindow& mw) {
  // The window and its icon.
  QApplication::setFont(interface_font());
  mw.window = new QMainWindow;
  mw.window->setWindowTitle(QStringLiteral("Orvessa"));
  mw.window->setWindowIcon(QIcon(QPixmap::fromImage(load_image(QStringLiteral("r.ico"), "the window icon"))));
  mw.window->installEventFilter(new quit_on_close(mw.window));

  // Screen geometry.
  const QSize screen = QGuiApplication::primaryScreen()->size();
  rs.swidth = screen.width() - 20;
  rs.sheight = screen.height() - 12;
  std::cout << "Screen width: " << rs.swidth << "\nScreen height: " << rs.sheight << std::endl;

  // The window's own area, with the 50-pixel margin and the background.
  mw.content = new QWidget;
  mw.content->setObjectName(QStringLiteral("content"));
  mw.content->setAutoFillBackground(true);
  QPalette palette = mw.content->palette();
  palette.setColor(QPalette::Window, QColor(QLatin1String(BACKGROUND_COLOR)));
  mw.content->setPalette(palette);
  mw.content->setMinimumSize(1, 1);
  mw.window->setCentralWidget(mw.content);
  mw.window->resize(rs.swidth, rs.sheight);

  // The picture area: centred at the top with 50 pixels of free space around
  // it; its grid decides its size once anything is in a cell.
  auto* canvas_strip = new QWidget(mw.content);
  canvas_strip->setAttribute(Qt::WA_TransparentForMouseEvents);
  canvas_strip->setGeometry(0, 2 * WINDOW_MARGIN, rs.swidth, rs.sheight - 2 * WINDOW_MARGIN);
  auto* strip_layout = new QHBoxLayout(canvas_strip);
  strip_layout->setContentsMargins(0, 0, 0, 0);
  mw.mycanvas = new QWidget;
  mw.mycanvas->setObjectName(QStringLiteral("mycanvas"));
  mw.mycanvas->resize(rounded(rs.swidth / 1.2), rounded(rs.sheight / 1.6));
  strip_layout->addWidget(mw.mycanvas, 0, Qt::AlignHCenter | Qt::AlignTop);
  mw.canvas_grid = new QGridLayout(mw.mycanvas);
  mw.canvas_grid->setContentsMargins(0, 0, 0, 0);
  mw.canvas_grid->setSpacing(0);
  mw.canvas_grid->setSizeConstraint(QLayout::SetFixedSize);

  // The counter.
  mw.showno_text = make_char_label(mw.content, QStringLiteral("0"), 7);
  place_at(mw.showno_text, rs.swidth - 100, -20);

  // The cells: an empty label on the left, the intro text on the right.
  mw.left_cell_label = new QLabel(mw.mycanvas);
  mw.canvas_grid->addWidget(mw.left_cell_label, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  mw.intro_label = new QLabel(QStringLiteral("請先設定受試者編號，之後按[下一題]看圖\n"
                                             "，再按[V]錄音，之後可按[增強版錄音]聽聽看。"),
                              mw.mycanvas);
  mw.intro_label->setFont(ariel_font(20));
  mw.canvas_grid->addWidget(mw.intro_label, 0, 1, Qt::AlignLeft | Qt::AlignTop);

  // The word labels.
  mw.card_wordq = make_char_label(mw.content, QStringLiteral("0"), 8);
  place_at(mw.card_wordq, 60, -20);
  mw.card_wordRq = make_char_label(mw.content, QStringLiteral("0"), 8);
  place_at(mw.card_wordRq, rounded(rs.swidth - rs.swidth / 6.0), -20);

  // The control row: the duration caption and field.
  const int row_y = rounded(rs.sheight - rs.sheight / 3.0);
  mw.label_text = make_char_label(mw.content, QStringLiteral("錄音秒數:"), 7);
  place_at(mw.label_text, 0, row_y);
  mw.myentry = new QLineEdit(QStringLiteral("2"), mw.content);
  mw.myentry->setObjectName(QStringLiteral("myentry"));
  mw.myentry->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #555555; background: white; padding: 0px %1px; }")
                                .arg(ENTRY_PADDING - 1));
  mw.myentry->setFixedWidth(char_width(mw.myentry, 3) + 2 * ENTRY_PADDING + 2);
  place_at(mw.myentry, 64, row_y);

  // The stimulus list.
  readcsv(rs);

  // The buttons of the control row.
  const QPixmap ok_face = QPixmap::fromImage(
      load_image(QString::fromStdString(rs.picdir + "ok.png"), "the button picture"));
  auto picture_button = [&](int x) {
    QPushButton* button = make_button(mw.content, x, row_y, QSize(160, 100));
    button->setIcon(QIcon(ok_face));
    button->setIconSize(ok_face.size());
    button->setStyleSheet(QStringLiteral("QPushButton:focus { outline: none; }"));
    return button;
  };
  const QFont listen_font = ariel_font(14);
  mw.ok_buttonL = picture_button(150);
  mw.ok_buttonL->setObjectName(QStringLiteral("ok_buttonL"));
  mw.listen1_button = make_button(mw.content, 360, row_y, QSize(140, 90));
  mw.listen1_button->setObjectName(QStringLiteral("listen1_button"));
  style_text_button(mw.listen1_button, QStringLiteral("增強版錄音"), listen_font, "#9fede5", 0);
  mw.ok_button = picture_button(rounded(rs.swidth / 2.0 + 100));
  mw.ok_button->setObjectName(QStringLiteral("ok_button"));
  mw.listen2_button = make_button(mw.content, rounded(rs.swidth / 2.0 + 300), row_y, QSize(140, 90));
  mw.listen2_button->setObjectName(QStringLiteral("listen2_button"));
  style_text_button(mw.listen2_button, QStringLiteral("增強版錄音"), listen_font, "#9fede5", 0);
  mw.next_button = make_button(mw.content, rs.swidth - 250, row_y, QSize(160, 100));
  mw.next_button->setObjectName(QStringLiteral("next_button"));
  style_text_button(mw.next_button, QStringLiteral("下一題"), ariel_font(20, true), "#edec9f", 4);

  // The status line, just below the control row's tallest buttons, where it
  // stays on screen even when the menu bar and the frame push the window's
  // bottom edge off it.
  mw.status_text = new QLabel(mw.content);
  mw.status_text->setObjectName(QStringLiteral("status_text"));
  mw.status_text->setGeometry(WINDOW_MARGIN, WINDOW_MARGIN + row_y + 100 + 8,
                              rs.swidth - 2 * WINDOW_MARGIN, 28);
  mw.status_text->setStyleSheet(QStringLiteral("QLabel { color: #7a1010; }"));
  mw.status_text->setFont(ariel_font(12));

  connect_handler(mw, mw.ok_buttonL, [&rs, &mw] { recL(rs, mw); });
  connect_handler(mw, mw.listen1_button, [&rs, &mw] { playrecL(rs, mw); });
  connect_handler(mw, mw.ok_button, [&rs, &mw] { rec(rs, mw); });
  connect_handler(mw, mw.listen2_button, [&rs, &mw] { playrec(rs, mw); });
  connect_handler(mw, mw.next_button, [&rs, &mw] { nextsti(rs, mw); });

  // The menu bar: "Setup" then "Help", neither torn off.
  mw.menubar = mw.window->menuBar();
  mw.setup_menu = mw.menubar->addMenu(QStringLiteral("Setup"));
  mw.help_menu = mw.menubar->addMenu(QStringLiteral("Help"));
  mw.setup_menu->setTearOffEnabled(false);
  mw.help_menu->setTearOffEnabled(false);
  build_setup_menu(rs, mw);
  build_help_menu(rs, mw);

  // The window's own area is swidth x sheight; the menu bar sits above it.
  mw.window->resize(rs.swidth, rs.sheight + mw.menubar->sizeHint().height());
  mw.window->layout()->activate();
}

}  // namespace lemtaro
