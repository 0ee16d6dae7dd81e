// The main window and every widget the examiner uses. Built once at start-up;
// handlers reach the widgets through this struct.
#pragma once

#include <QFont>

class QGridLayout;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QWidget;

namespace lemtaro {

struct runstate;

struct mainwindow {
  QMainWindow* window = nullptr;
  // The window's own area (below the menu bar), swidth x sheight. Widget
  // positions are given relative to it, inside a 50-pixel margin.
  QWidget* content = nullptr;

  QWidget* mycanvas = nullptr;        // picture area: one row, two cells
  QGridLayout* canvas_grid = nullptr;
  QLabel* left_cell_label = nullptr;  // the left cell's empty label
  QLabel* intro_label = nullptr;      // the right cell's intro text
  QLabel* picture_L = nullptr;        // created by the first picture shown
  QLabel* picture_R = nullptr;

  QLabel* showno_text = nullptr;      // counter
  QLabel* card_wordq = nullptr;       // left word
  QLabel* card_wordRq = nullptr;      // right word
  QLabel* label_text = nullptr;       // caption of the duration field
  QLineEdit* myentry = nullptr;       // duration field

  QPushButton* ok_buttonL = nullptr;  // left record
  QPushButton* listen1_button = nullptr;
  QPushButton* ok_button = nullptr;   // right record
  QPushButton* listen2_button = nullptr;
  QPushButton* next_button = nullptr;

  QMenuBar* menubar = nullptr;
  QMenu* setup_menu = nullptr;
  QMenu* help_menu = nullptr;

  // One line of plain words below the control row: failures, warnings and
  // what a running take is doing.
  QLabel* status_text = nullptr;
};

/// The main window's inner margin on every side, in pixels.
inline constexpr int WINDOW_MARGIN = 50;

/// ("Ariel", points[, bold]), or a common sans-serif family where the system
/// has no "Ariel".
QFont ariel_font(int points, bool bold = false);

/// The font of the window's other texts: the desktop's size in a sans-serif
/// family that covers traditional Chinese.
QFont interface_font();

/// Places `widget` at (x, y) of the content area inside the margin; y may be
/// negative, reaching into the margin.
void place_at(QWidget* widget, int x, int y);

/// Width in pixels of `chars` average characters of `widget`'s font, as a
/// character-sized field or label requests, without padding.
int char_width(const QWidget* widget, int chars);

}  // namespace lemtaro
