// The main window on an 800x600 screen: every widget where it belongs, and
// what closing the window and a failing handler do.
#include <gtest/gtest.h>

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
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "core/message.h"
#include "support/ui_support.h"
#include "ui/support/handler_guard.h"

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
  main_window& ui() { return started->ui; }
  run& state() { return started->state; }

  // Top-left corner in the window's own area (below the menu bar).
  QPoint corner(QWidget* w) { return w->mapTo(ui().content, QPoint(0, 0)); }
  int zero_width(QWidget* w) { return QFontMetrics(w->font()).horizontalAdvance(QLatin1Char('0')); }

  temp_dir dir;
  std::unique_ptr<started_window> started;
};

TEST_F(MainWindow, ScreenGeometryAndWindow) {
  EXPECT_EQ(ui().window_width, 780);
  EXPECT_EQ(ui().window_height, 588);
  EXPECT_EQ(ui().window->windowTitle(), "Orvessa");
  EXPECT_FALSE(ui().window->windowIcon().isNull());
  EXPECT_EQ(ui().content->size(), QSize(780, 588));
  EXPECT_EQ(ui().content->palette().color(QPalette::Window), QColor("#B1DDC6"));
  // Resizable in both directions.
  EXPECT_LT(ui().window->minimumWidth(), 780);
  EXPECT_GT(ui().window->maximumHeight(), 588);
}

struct placed {
  const char* name;
  QWidget* widget;
  QPoint corner;  // in the window's own area, margin included
  QSize size;     // empty: sized in characters, checked separately
};

TEST_F(MainWindow, ControlsSitWhereTheLayoutPutsThem) {
  // Positions in the content area plus the 50-pixel margin. The control row's
  // described places overlap on a screen this narrow: the row is packed from
  // 10 pixels off the window's left edge, its buttons narrowed alike so that
  // all fit (tests/ui/control_row_ui_test.cpp checks it at other sizes).
  const int caption_end = 10 + ui().duration_caption->width();
  const int field_end = caption_end + 10 + ui().duration_field->width();
  const int narrowed = ui().record_button[take_side::left]->width();
  EXPECT_LT(narrowed, 160);
  EXPECT_NEAR(ui().enhanced_button[take_side::left]->width(), narrowed * 140.0 / 160, 1.0);
  const placed expected[] = {
      {"counter", ui().counter_label, {730, 30}, {}},
      {"left word", ui().word_label[take_side::left], {110, 30}, {}},
      {"right word", ui().word_label[take_side::right], {700, 30}, {}},
      {"caption", ui().duration_caption, {10, 442}, {}},
      {"duration", ui().duration_field, {caption_end + 10, 442}, {}},
      {"left record", ui().record_button[take_side::left], {field_end + 10, 442}, {}},
  };
  for (const placed& p : expected) {
    QWidget* w = p.widget;
    EXPECT_EQ(corner(w), p.corner) << p.name;
    if (!p.size.isEmpty()) {
      EXPECT_EQ(w->size(), p.size) << p.name;
    }
  }
}

TEST_F(MainWindow, CharacterSizedWidgetsAndTheirTexts) {
  struct sized {
    QWidget* widget;
    int chars;
    QString text;
  };
  const sized expected[] = {{ui().counter_label, 7, "0"},
                            {ui().word_label[take_side::left], 8, "0"},
                            {ui().word_label[take_side::right], 8, "0"},
                            {ui().duration_caption, 7, "錄音秒數:"}};
  for (const sized& s : expected) {
    auto* label = qobject_cast<QLabel*>(s.widget);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), s.text);
    // The characters plus two pixels of free space on each side.
    EXPECT_EQ(label->width(), s.chars * zero_width(label) + 4) << s.text.toStdString();
  }
  EXPECT_EQ(ui().duration_field->text(), "2");
  EXPECT_EQ(ui().duration_field->width(), 3 * zero_width(ui().duration_field) + 8);
}

TEST_F(MainWindow, ButtonFacesAndFonts) {
  EXPECT_FALSE(ui().record_button[take_side::left]->icon().isNull());
  EXPECT_FALSE(ui().record_button[take_side::right]->icon().isNull());
  EXPECT_TRUE(ui().record_button[take_side::left]->text().isEmpty());
  for (QPushButton* listen :
       {ui().enhanced_button[take_side::left], ui().enhanced_button[take_side::right]}) {
    EXPECT_EQ(listen->text(), "增強版錄音");
    EXPECT_EQ(listen->font().pointSize(), 14);
    EXPECT_NE(listen->styleSheet().indexOf("#9fede5"), -1);
  }
  EXPECT_EQ(ui().next_button->text(), "下一題");
  EXPECT_EQ(ui().next_button->font().pointSize(), 20);
  EXPECT_TRUE(ui().next_button->font().bold());
  EXPECT_NE(ui().next_button->styleSheet().indexOf("#edec9f"), -1);
  EXPECT_TRUE(ui().next_button->isEnabled());
}

TEST_F(MainWindow, PictureAreaHoldsTheIntroTextCentredAtTheTop) {
  EXPECT_EQ(ui().intro_label->text(),
            "請先設定受試者編號，之後按[下一題]看圖\n，再按[V]錄音，之後可按[增強版錄音]聽聽看。");
  EXPECT_EQ(ui().intro_label->font().pointSize(), 20);
  ui().window->show();
  QApplication::processEvents();
  QWidget* canvas = ui().picture_area;
  // 50 pixels of margin plus 50 of free space above it; centred across.
  EXPECT_EQ(corner(canvas).y(), 100);
  EXPECT_NEAR(corner(canvas).x() + canvas->width() / 2.0, 390, 1);
  // It has shrunk around the intro text.
  EXPECT_EQ(canvas->size(), ui().picture_grid->sizeHint());
  EXPECT_LT(canvas->height(), 368);
  EXPECT_EQ(ui().intro_label->mapTo(canvas, QPoint(0, 0)).y(), 0);
}

TEST_F(MainWindow, MenuBarHasSetupReviewThenHelpNotTornOff) {
  QList<QAction*> cascades = ui().menu_bar->actions();
  ASSERT_EQ(cascades.size(), 3);
  EXPECT_EQ(cascades[0]->text(), "Setup");
  EXPECT_EQ(cascades[1]->text(), QStringLiteral("檢閱"));
  EXPECT_EQ(cascades[2]->text(), "Help");
  EXPECT_FALSE(ui().setup_menu->isTearOffEnabled());
  EXPECT_FALSE(ui().review_menu->isTearOffEnabled());
  EXPECT_FALSE(ui().help_menu->isTearOffEnabled());
}

TEST_F(MainWindow, StatusLineCoversNoOtherWidget) {
  const QRect status = ui().status_line->geometry();
  EXPECT_TRUE(ui().content->rect().contains(status));
  for (QWidget* w : std::initializer_list<QWidget*>{
           ui().counter_label, ui().word_label[take_side::left], ui().word_label[take_side::right],
           ui().duration_caption, ui().duration_field, ui().record_button[take_side::left],
           ui().enhanced_button[take_side::left], ui().record_button[take_side::right],
           ui().enhanced_button[take_side::right], ui().next_button}) {
    EXPECT_FALSE(status.intersects(QRect(corner(w), w->size()))) << w->objectName().toStdString();
  }
}

TEST_F(MainWindow, FailingHandlerIsReportedAndTheNextSuccessClearsIt) {
  std::ostringstream err;
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  run_handler(ui(), [] { throw failure(message_id::cannot_read_file, {"x.wav", "gone"}); });
  std::cerr.rdbuf(old);
  EXPECT_EQ(err.str(), "lemtaro: cannot read \"x.wav\": gone\n");
  // The examiner reads the message in Chinese; the system's reason stays.
  EXPECT_EQ(ui().status_line->text(), QStringLiteral("錯誤：無法讀取「x.wav」：gone"));
  run_handler(ui(), [] {});
  EXPECT_TRUE(ui().status_line->text().isEmpty());
}

TEST_F(MainWindow, ALibraryCheckIsToldAsTheProgramsFaultNotAFunctionName) {
  std::ostringstream err;
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  run_handler(ui(), [] { throw std::out_of_range("stoul"); });
  std::cerr.rdbuf(old);
  EXPECT_EQ(err.str(), "lemtaro: the program failed unexpectedly (stoul); please report this\n");
  EXPECT_EQ(ui().status_line->text(),
            QStringLiteral("錯誤：程式發生未預期的錯誤（stoul）；請回報此問題"));
  // The program's own messages of that kind stand.
  run_handler(ui(), [] {
    throw argument_failure(message_id::deepen_refused,
                           {message(message_id::enhancement_below_zero)});
  });
  EXPECT_EQ(ui().status_line->text(), QStringLiteral("錯誤：增強處理失敗：增強量必須是 0 dB 以上"));
  // Words that only read like one of them are no message of the program's.
  run_handler(ui(), [] { throw std::invalid_argument("enhancement must be 0 dB or more"); });
  EXPECT_EQ(ui().status_line->text(),
            QStringLiteral(
                "錯誤：程式發生未預期的錯誤（enhancement must be 0 dB or more）；請回報此問題"));
}

TEST(StatusLine, AMessageTooLongForOneLineGivesItsLastFileNameALineOfItsOwn) {
  const QFontMetrics metrics(ariel_font(12));
  const QString path = QStringLiteral("/home/examiner/.local/share/lemtaro/rescue/S01_L_7.wav");
  const QString message =
      QStringLiteral("錯誤：無法寫入「wav/S01_L_7.wav」：No space left on device；錄音已改存到 ") +
      path;
  const int width = metrics.horizontalAdvance(path) + 20;
  EXPECT_EQ(status_lines(message, metrics, 10000), message);
  EXPECT_EQ(status_lines(message, metrics, width).split(QLatin1Char('\n')),
            (QStringList{metrics.elidedText(message.left(message.size() - path.size() - 1),
                                            Qt::ElideMiddle, width),
                         path}));
  // A file name too long even for a line keeps its end; text without one is
  // wrapped at a blank.
  const QStringList narrow = status_lines(message, metrics, 200).split(QLatin1Char('\n'));
  ASSERT_EQ(narrow.size(), 2);
  EXPECT_LE(metrics.horizontalAdvance(narrow[1]), 200);
  EXPECT_TRUE(narrow[1].endsWith(QStringLiteral("S01_L_7.wav"))) << narrow[1].toStdString();
  const QString words = QStringLiteral("the take has a gap: the device dropped input twice");
  const QStringList wrapped =
      status_lines(words, metrics, metrics.horizontalAdvance(words) * 2 / 3).split('\n');
  ASSERT_EQ(wrapped.size(), 2);
  EXPECT_EQ(wrapped.join(QLatin1Char(' ')), words);
}

TEST_F(MainWindow, ClosingTheWindowEndsTheEventLoopWithStatusZero) {
  ui().window->show();
  QTimer::singleShot(0, [this] { ui().window->close(); });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(10000);
  EXPECT_EQ(QApplication::exec(), 0);
}

}  // namespace
