// The control row on every screen from 800x600 up: each button whole,
// clickable and apart from its neighbours, in its described order and, where
// the screen is wide enough, at its described place. CTest runs this program
// on several screen sizes (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "support/ui_support.h"
#include "ui/window/control_row.h"

namespace lemtaro {
namespace {

struct fit_case {
  const char* name;
  std::vector<row_slot> given;
  int left, right;
  std::vector<row_slot> placed;
};

TEST(FitControlRow, KeepsWhatFitsAndOtherwiseMovesOrNarrowsInOrder) {
  const fit_case cases[] = {
      {"room enough: the given places stay",
       {{0, 50, false}, {100, 60, true}, {300, 60, true}},
       -40,
       500,
       {{0, 50, false}, {100, 60, true}, {300, 60, true}}},
      {"an overlap pushes the later control right",
       {{0, 50, false}, {40, 60, true}, {300, 60, true}},
       -40,
       500,
       {{0, 50, false}, {60, 60, true}, {300, 60, true}}},
      {"past the right edge: pulled back left, its neighbours with it",
       {{0, 50, false}, {380, 60, true}, {420, 60, true}},
       -40,
       500,
       {{0, 50, false}, {370, 60, true}, {440, 60, true}}},
      {"too wide even side by side: buttons narrow alike, packed from the left",
       {{0, 50, false}, {100, 100, true}, {300, 100, true}},
       0,
       200,
       {{0, 50, false}, {60, 65, true}, {135, 65, true}}},
  };
  for (const fit_case& c : cases) {
    const std::vector<row_slot> placed = fit_control_row(c.given, c.left, c.right, 10);
    ASSERT_EQ(placed.size(), c.placed.size()) << c.name;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      EXPECT_EQ(placed[i].x, c.placed[i].x) << c.name << ", control " << i;
      EXPECT_EQ(placed[i].width, c.placed[i].width) << c.name << ", control " << i;
    }
  }
}

class ControlRowOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::write_kit_with_pairs(dir.path, 2);
    window = std::make_unique<testing::started_window>(dir.path);
    ui().window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ui().window));
  }
  main_window& ui() { return window->ui; }

  testing::temp_dir dir;
  std::unique_ptr<testing::started_window> window;
};

TEST_F(ControlRowOnScreen, EveryControlIsWholeApartAndInOrder) {
  const QSize screen = QGuiApplication::primaryScreen()->size();
  SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
  const int w = ui().window_width;
  struct described {
    const char* name;
    QWidget* widget;
    int x;  // in the window's own area
  };
  const described row[] = {
      {"caption", ui().duration_caption, 50},
      {"duration", ui().duration_field, 114},
      {"left record", ui().record_button[take_side::left], 200},
      {"left enhanced", ui().enhanced_button[take_side::left], 410},
      {"right record", ui().record_button[take_side::right], 50 + (w + 1) / 2 + 100},
      {"right enhanced", ui().enhanced_button[take_side::right], 50 + (w + 1) / 2 + 300},
      {"next", ui().next_button, 50 + w - 250},
  };
  // Wide screens leave the row where it is described; narrower ones move it.
  const bool described_places_fit = w / 2 + 440 + 10 <= w - 250;
  QRect before;
  for (const described& control : row) {
    SCOPED_TRACE(control.name);
    const QRect box = control.widget->geometry();
    EXPECT_TRUE(ui().content->rect().contains(box)) << "not whole in the window";
    EXPECT_FALSE(control.widget->isHidden());
    if (!before.isNull()) {
      EXPECT_GE(box.left(), before.right() + 1 + 10) << "too close to, or over, its left neighbour";
    }
    if (described_places_fit) {
      EXPECT_EQ(box.left(), control.x);
    }
    // Whatever is at the button's centre is the button: nothing lies over it.
    EXPECT_EQ(ui().content->childAt(box.center()), control.widget);
    before = box;
  }
  // The lines below the row and the words above it keep clear of it.
  for (QWidget* other :
       std::vector<QWidget*>{ui().status_line, ui().info_line, ui().word_label[take_side::left],
                             ui().word_label[take_side::right]}) {
    for (const described& control : row) {
      EXPECT_FALSE(other->geometry().intersects(control.widget->geometry()))
          << control.name << " and " << other->objectName().toStdString();
    }
  }
}

}  // namespace
}  // namespace lemtaro
