#include "ui/startup.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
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

#include "core/regular_file.h"
#include "core/run_state.h"
#include "stimuli/csv_table.h"
#include "stimuli/list_check.h"
#include "ui/audio_devices.h"
#include "ui/connections.h"
#include "ui/help_menu.h"
#include "ui/level_meter.h"
#include "ui/list_check_box.h"
#include "ui/main_window.h"
#include "ui/messages.h"
#include "ui/pair_presentation.h"
#include "ui/session_record.h"
#include "ui/setup_menu.h"

namespace lemtaro {
namespace {

// Free space that a label or field keeps around its characters, per side.
constexpr int LABEL_PADDING = 2;
constexpr int ENTRY_PADDING = 3;

int rounded(double pixels) { return static_cast<int>(std::lround(pixels)); }

QImage load_image(const std::string& path, const char* what) {
  return read_picture_file(path, std::string("cannot load ") + what + " \"" + path + "\"");
}

QLabel* make_char_label(QWidget* parent, const QString& text, int chars) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setFixedSize(char_width(label, chars) + 2 * LABEL_PADDING, label->sizeHint().height());
  return label;
}

QPushButton* make_button(QWidget* parent, int x, int y, QSize size) {
  auto* button = new QPushButton(parent);
  // A click leaves the keyboard focus where it was, so Space or Return cannot
  // repeat the last button; Tab still reaches every button.
  button->setFocusPolicy(Qt::TabFocus);
  button->setFixedSize(size);
  place_at(button, x, y);
  return button;
}

void style_text_button(QPushButton* button, const QString& text, const QFont& font,
                       const char* background, int focus_ring) {
  button->setText(text);
  button->setFont(font);
  button->setStyleSheet(
      QStringLiteral("QPushButton { background-color: %1; border: 1px solid #6b6b6b; }"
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

/// The SHA-256 of the file at `path` in hex; empty when it cannot be read or
/// is no longer a regular file.
std::string file_sha256(const std::string& path) {
  QFile file;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  try {
    file_descriptor opened = open_regular_file(path, path);
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return {};
    opened.release();
  } catch (const std::exception&) {
    return {};
  }
  if (!hash.addData(&file)) return {};
  return hash.result().toHex().toStdString();
}

}  // namespace

loaded_list load_list(run_state& state) {
  stimulus_list list = read_stimulus_list(state.list_file);
  loaded_list loaded{list.path_read, {}};
  for (const list_problem& problem : check_stimulus_list(list, state.picture_folder)) {
    loaded.problems.push_back(problem_text(list.path_read, problem));
    std::cerr << "lemtaro: list check: " << loaded.problems.back() << '\n';
  }
  std::cerr << std::flush;
  state.pool = card_pool::of(list.table);
  state.list_read = list.path_read;
  state.list_sha256 = file_sha256(list.path_read);
  state.list_pairs = state.pool.size();
  return loaded;
}

void show_startup_notices(main_window& ui) {
  show_list_check(ui, ui.loaded_list_file, ui.startup_list_problems);
  ui.startup_list_problems.clear();
}

void start_up(run_state& state, main_window& ui) {
  // The window and its icon.
  install_translation();
  QImageReader::setAllocationLimit(PICTURE_DECODE_LIMIT_MIB);
  QApplication::setFont(interface_font());
  ui.window = new QMainWindow;
  ui.window->setWindowTitle(QStringLiteral("Orvessa"));
  ui.window->setWindowIcon(QIcon(QPixmap::fromImage(load_image("r.ico", "the window icon"))));
  ui.window->installEventFilter(new quit_on_close(ui.window));

  // Screen geometry.
  const QSize screen = QGuiApplication::primaryScreen()->size();
  state.window_width = screen.width() - 20;
  state.window_height = screen.height() - 12;
  std::cout << "Screen width: " << state.window_width << "\nScreen height: " << state.window_height
            << std::endl;

  // The window's own area, with the 50-pixel margin and the background.
  ui.content = new QWidget;
  ui.content->setObjectName(QStringLiteral("content"));
  ui.content->setAutoFillBackground(true);
  QPalette palette = ui.content->palette();
  palette.setColor(QPalette::Window, QColor(QLatin1String(BACKGROUND_COLOUR)));
  ui.content->setPalette(palette);
  ui.content->setMinimumSize(1, 1);
  ui.window->setCentralWidget(ui.content);
  ui.window->resize(state.window_width, state.window_height);

  // The picture area: centred at the top with 50 pixels of free space around
  // it; its grid decides its size once anything is in a cell.
  auto* canvas_strip = new QWidget(ui.content);
  canvas_strip->setAttribute(Qt::WA_TransparentForMouseEvents);
  canvas_strip->setGeometry(0, 2 * WINDOW_MARGIN, state.window_width,
                            state.window_height - 2 * WINDOW_MARGIN);
  auto* strip_layout = new QHBoxLayout(canvas_strip);
  strip_layout->setContentsMargins(0, 0, 0, 0);
  ui.picture_area = new QWidget;
  ui.picture_area->setObjectName(QStringLiteral("picture_area"));
  ui.picture_area->resize(rounded(state.window_width / 1.2), rounded(state.window_height / 1.6));
  strip_layout->addWidget(ui.picture_area, 0, Qt::AlignHCenter | Qt::AlignTop);
  ui.picture_grid = new QGridLayout(ui.picture_area);
  ui.picture_grid->setContentsMargins(0, 0, 0, 0);
  ui.picture_grid->setSpacing(0);
  ui.picture_grid->setSizeConstraint(QLayout::SetFixedSize);

  // The counter.
  ui.counter_label = make_char_label(ui.content, QStringLiteral("0"), 7);
  place_at(ui.counter_label, state.window_width - 100, -20);

  // The cells: an empty label on the left, the intro text on the right.
  ui.blank_cell_label = new QLabel(ui.picture_area);
  ui.picture_grid->addWidget(ui.blank_cell_label, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  ui.intro_label = new QLabel(QStringLiteral("請先設定受試者編號，之後按[下一題]看圖\n"
                                             "，再按[V]錄音，之後可按[增強版錄音]聽聽看。"),
                              ui.picture_area);
  ui.intro_label->setFont(ariel_font(20));
  ui.picture_grid->addWidget(ui.intro_label, 0, 1, Qt::AlignLeft | Qt::AlignTop);

  // The word labels.
  ui.word_label[take_side::left] = make_char_label(ui.content, QStringLiteral("0"), 8);
  place_at(ui.word_label[take_side::left], 60, -20);
  ui.word_label[take_side::right] = make_char_label(ui.content, QStringLiteral("0"), 8);
  place_at(ui.word_label[take_side::right], rounded(state.window_width - state.window_width / 6.0),
           -20);

  // The control row: the duration caption and field.
  const int row_y = rounded(state.window_height - state.window_height / 3.0);
  ui.duration_caption = make_char_label(ui.content, QStringLiteral("錄音秒數:"), 7);
  place_at(ui.duration_caption, 0, row_y);
  ui.duration_field = new QLineEdit(QStringLiteral("2"), ui.content);
  ui.duration_field->setObjectName(QStringLiteral("duration_field"));
  ui.duration_field->setStyleSheet(
      QStringLiteral(
          "QLineEdit { border: 1px solid #555555; background: white; padding: 0px %1px; }")
          .arg(ENTRY_PADDING - 1));
  ui.duration_field->setFixedWidth(char_width(ui.duration_field, 3) + 2 * ENTRY_PADDING + 2);
  place_at(ui.duration_field, 64, row_y);

  // The stimulus list; its check's problems are shown once the window is.
  loaded_list loaded = load_list(state);
  ui.loaded_list_file = loaded.path_read;
  ui.startup_list_problems = std::move(loaded.problems);

  // The buttons of the control row.
  const QPixmap ok_face =
      QPixmap::fromImage(load_image(state.picture_folder + "ok.png", "the button picture"));
  auto picture_button = [&](int x) {
    QPushButton* button = make_button(ui.content, x, row_y, QSize(160, 100));
    button->setIcon(QIcon(ok_face));
    button->setIconSize(ok_face.size());
    button->setStyleSheet(QStringLiteral("QPushButton:focus { outline: none; }"));
    return button;
  };
  const QFont listen_font = ariel_font(14);
  ui.record_button[take_side::left] = picture_button(150);
  ui.record_button[take_side::left]->setObjectName(QStringLiteral("record_button_left"));
  ui.enhanced_button[take_side::left] = make_button(ui.content, 360, row_y, QSize(140, 90));
  ui.enhanced_button[take_side::left]->setObjectName(QStringLiteral("enhanced_button_left"));
  style_text_button(ui.enhanced_button[take_side::left], QStringLiteral("增強版錄音"), listen_font,
                    "#9fede5", 0);
  ui.record_button[take_side::right] = picture_button(rounded(state.window_width / 2.0 + 100));
  ui.record_button[take_side::right]->setObjectName(QStringLiteral("record_button_right"));
  ui.enhanced_button[take_side::right] =
      make_button(ui.content, rounded(state.window_width / 2.0 + 300), row_y, QSize(140, 90));
  ui.enhanced_button[take_side::right]->setObjectName(QStringLiteral("enhanced_button_right"));
  style_text_button(ui.enhanced_button[take_side::right], QStringLiteral("增強版錄音"), listen_font,
                    "#9fede5", 0);
  ui.next_button = make_button(ui.content, state.window_width - 250, row_y, QSize(160, 100));
  ui.next_button->setObjectName(QStringLiteral("next_button"));
  style_text_button(ui.next_button, QStringLiteral("下一題"), ariel_font(20, true), "#edec9f", 4);

  // The status line, just below the control row's tallest buttons, and the
  // info line below it, each one line high: the window is as tall as the
  // screen, and the title bar and the menu bar push its bottom edge off it,
  // so the lines keep close to the buttons (both stay on a 1366x768 screen).
  const int below_row = WINDOW_MARGIN + row_y + 100 + 2;
  const int line_height = 22;
  ui.status_line = make_status_line(
      ui.content,
      QRect(WINDOW_MARGIN, below_row, state.window_width - 2 * WINDOW_MARGIN, line_height));
  ui.status_line->setObjectName(QStringLiteral("status_line"));
  ui.status_line->setStyleSheet(QStringLiteral("QLabel { color: #7a1010; }"));
  ui.status_line->setFont(ariel_font(12));
  ui.info_line = new QLabel(ui.content);
  ui.info_line->setObjectName(QStringLiteral("info_line"));
  ui.info_line->setGeometry(WINDOW_MARGIN, below_row + line_height,
                            state.window_width - 2 * WINDOW_MARGIN, line_height);
  ui.info_line->setFont(ariel_font(11));

  // The input level, shown above a record button while the microphone is open.
  ui.input_level = new level_meter(ui.content);
  ui.input_level->resize(160, 24);

  // The menu bar: "Setup" then "Help", neither torn off.
  ui.menu_bar = ui.window->menuBar();
  ui.setup_menu = ui.menu_bar->addMenu(QStringLiteral("Setup"));
  ui.help_menu = ui.menu_bar->addMenu(QStringLiteral("Help"));
  ui.setup_menu->setTearOffEnabled(false);
  ui.help_menu->setTearOffEnabled(false);
  build_setup_menu(ui);
  build_help_menu(ui);
  connect_window(state, ui);

  // The devices chosen in an earlier run, or the defaults where they are gone.
  restore_audio_devices(state, ui);

  // The window's own area is window_width x window_height; the menu bar sits
  // above it.
  ui.window->resize(state.window_width, state.window_height + ui.menu_bar->sizeHint().height());
  ui.window->layout()->activate();

  // Last, once everything that can stop start-up has passed: takes left by a
  // crash, and the session log.
  open_session_record(state, ui);

  // So that the first press shows its photos at once as well.
  decode_next_pair_ahead(state, ui);
}

}  // namespace lemtaro
