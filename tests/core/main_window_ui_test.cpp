// The main window on an 800x600 screen: every widget where it belongs, and
// what closing the window and a failing handler do.
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "core/handler_guard.h"
#include "support/ui_support.h"

using namespace lemtaro;
using namespace lemtaro::testing;

namespace {

const char* const ONE_PAIR = "itemno,picname1,showord1,picname2,showord2\n1,a.png,貓,b.png,帽\n";

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    write_kit(dir.path, ONE_PAIR);
    started = std::make_unique<started_window>(dir.path);
  }
  mainwindow& mw() { return started->mw; }
  runstate& rs() { return started->rs; }

  // Top-left corner in the window's own area (below the menu bar).
  QPoint corner(QWidget* w) { return w->mapTo(mw().content, QPoint(0, 0)); }
  int zero_width(QWidget* w) { return QFontMetrics(w->font()).horizontalAdvance(QLatin1Char('0')); }

  temp_dir dir;
  std::unique_ptr<started_window> started;
};

TEST_F(MainWindow, ScreenGeometryAndWindow) {
  EXPECT_EQ(rs().swidth, 780);
  EXPECT_EQ(rs().sheight, 588);
  EXPECT_EQ(mw().window->windowTitle(), "Orvessa");
  EXPECT_FALSE(mw().window->windowIcon().isNull());
  EXPECT_EQ(mw().content->size(), QSize(780, 588));
  EXPECT_EQ(mw().content->palette().color(QPalette::Window), QColor("#B1DDC6"));
  // Resizable in both directions.
  EXPECT_LT(mw().window->minimumWidth(), 780);
  EXPECT_GT(mw().window->maximumHeight(), 588);
}

struct placed {
  const char* name;
  QWidget* widget;
  QPoint corner;   // in the window's own area, margin included
  QSize size;      // empty: sized in characters, checked separately
};

TEST_F(MainWindow, ControlsSitWhereTheLayoutPutsThem) {
  // Positions in the content area plus the 50-pixel margin.
  const placed expected[] = {
      {"counter", mw().showno_text, {730, 30}, {}},
      {"left word", mw().card_wordq, {110, 30}, {}},
      {"right word", mw().card_wordRq, {700, 30}, {}},
      {"caption", mw().label_text, {50, 442}, {}},
      {"duration", mw().myentry, {114, 442}, {}},
      {"left record", mw().ok_buttonL, {200, 442}, {160, 100}},
      {"left enhanced", mw().listen1_button, {410, 442}, {140, 90}},
      {"right record", mw().ok_button, {540, 442}, {160, 100}},
      {"right enhanced", mw().listen2_button, {740, 442}, {140, 90}},
      {"next", mw().next_button, {580, 442}, {160, 100}},
  };
  for (const placed& p : expected) {
    QWidget* w = p.widget;
    EXPECT_EQ(corner(w), p.corner) << p.name;
    if (!p.size.isEmpty()) EXPECT_EQ(w->size(), p.size) << p.name;
  }
}

TEST_F(MainWindow, CharacterSizedWidgetsAndTheirTexts) {
  struct sized {
    QWidget* widget;
    int chars;
    QString text;
  };
  const sized expected[] = {{mw().showno_text, 7, "0"},
                            {mw().card_wordq, 8, "0"},
                            {mw().card_wordRq, 8, "0"},
                            {mw().label_text, 7, "錄音秒數:"}};
  for (const sized& s : expected) {
    auto* label = qobject_cast<QLabel*>(s.widget);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), s.text);
    // The characters plus two pixels of free space on each side.
    EXPECT_EQ(label->width(), s.chars * zero_width(label) + 4) << s.text.toStdString();
  }
  EXPECT_EQ(mw().myentry->text(), "2");
  EXPECT_EQ(mw().myentry->width(), 3 * zero_width(mw().myentry) + 8);
}

TEST_F(MainWindow, ButtonFacesAndFonts) {
  EXPECT_FALSE(mw().ok_buttonL->icon().isNull());
  EXPECT_FALSE(mw().ok_button->icon().isNull());
  EXPECT_TRUE(mw().ok_buttonL->text().isEmpty());
  for (QPushButton* listen : {mw().listen1_button, mw().listen2_button}) {
    EXPECT_EQ(listen->text(), "增強版錄音");
    EXPECT_EQ(listen->font().pointSize(), 14);
    EXPECT_NE(listen->styleSheet().indexOf("#9fede5"), -1);
  }
  EXPECT_EQ(mw().next_button->text(), "下一題");
  EXPECT_EQ(mw().next_button->font().pointSize(), 20);
  EXPECT_TRUE(mw().next_button->font().bold());
  EXPECT_NE(mw().next_button->styleSheet().indexOf("#edec9f"), -1);
  EXPECT_TRUE(mw().next_button->isEnabled());
}

TEST_F(MainWindow, PictureAreaHoldsTheIntroTextCentredAtTheTop) {
  EXPECT_EQ(mw().intro_label->text(),
            "請先設定受試者編號，之後按[下一題]看圖\n，再按[V]錄音，之後可按[增強版錄音]聽聽看。");
  EXPECT_EQ(mw().intro_label->font().pointSize(), 20);
  mw().window->show();
  QApplication::processEvents();
  QWidget* canvas = mw().mycanvas;
  // 50 pixels of margin plus 50 of free space above it; centred across.
  EXPECT_EQ(corner(canvas).y(), 100);
  EXPECT_NEAR(corner(canvas).x() + canvas->width() / 2.0, 390, 1);
  // It has shrunk around the intro text.
  EXPECT_EQ(canvas->size(), mw().canvas_grid->sizeHint());
  EXPECT_LT(canvas->height(), 368);
  EXPECT_EQ(mw().intro_label->mapTo(canvas, QPoint(0, 0)).y(), 0);
}

TEST_F(MainWindow, MenuBarHasSetupThenHelpNotTornOff) {
  QList<QAction*> cascades = mw().menubar->actions();
  ASSERT_EQ(cascades.size(), 2);
  EXPECT_EQ(cascades[0]->text(), "Setup");
  EXPECT_EQ(cascades[1]->text(), "Help");
  EXPECT_FALSE(mw().setup_menu->isTearOffEnabled());
  EXPECT_FALSE(mw().help_menu->isTearOffEnabled());
}

TEST_F(MainWindow, StatusLineCoversNoOtherWidget) {
  const QRect status = mw().status_text->geometry();
  EXPECT_TRUE(mw().content->rect().contains(status));
  for (QWidget* w : std::initializer_list<QWidget*>{
           mw().showno_text, mw().card_wordq, mw().card_wordRq, mw().label_text, mw().myentry,
           mw().ok_buttonL, mw().listen1_button, mw().ok_button, mw().listen2_button,
           mw().next_button}) {
    EXPECT_FALSE(status.intersects(QRect(corner(w), w->size()))) << w->objectName().toStdString();
  }
}

TEST_F(MainWindow, FailingHandlerIsReportedAndTheNextSuccessClearsIt) {
  std::ostringstream err;
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  run_handler(mw(), [] { throw std::runtime_error("cannot read \"x.wav\": gone"); });
  std::cerr.rdbuf(old);
  EXPECT_EQ(err.str(), "lemtaro: cannot read \"x.wav\": gone\n");
  EXPECT_NE(mw().status_text->text().indexOf("cannot read \"x.wav\": gone"), -1);
  run_handler(mw(), [] {});
  EXPECT_TRUE(mw().status_text->text().isEmpty());
}

TEST_F(MainWindow, ClosingTheWindowEndsTheEventLoopWithStatusZero) {
  mw().window->show();
  QTimer::singleShot(0, [this] { mw().window->close(); });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(10000);
  EXPECT_EQ(QApplication::exec(), 0);
}

}  // namespace
