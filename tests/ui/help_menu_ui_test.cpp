// The Help menu driven through its real entries and boxes on the started main
// window, quitting included.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include "support/ui_support.h"
#include "ui/handlers/help_menu.h"
#include "ui/menu_test_support.h"
#include "ui/window/main_window.h"

namespace fs = std::filesystem;

namespace lemtaro::testing {
namespace {

const fs::path& with_kit(const temp_dir& dir) {
  write_kit_with_pairs(dir.path, 2);
  return dir.path;
}

class HelpMenu : public ::testing::Test {
 protected:
  /// Chooses the entry and returns the box it showed.
  box_seen box_of(const char* text) {
    box_seen box;
    modal_script script({read_box(box)});
    QAction* action = entry(app.ui.help_menu, QString::fromUtf8(text));
    if (action) action->trigger();
    script.expect_done();
    return box;
  }

  temp_dir dir;
  started_window app{with_kit(dir)};
};

TEST_F(HelpMenu, HasTheFourEntriesInOrder) {
  EXPECT_EQ(entry_texts(app.ui.help_menu), (QStringList{"使用說明", "關於", "說明文件", "退出"}));
  EXPECT_FALSE(app.ui.help_menu->isTearOffEnabled());
}

TEST_F(HelpMenu, InstructionsShowTheFourNumberedLines) {
  const box_seen box = box_of("使用說明");
  EXPECT_EQ(box.title, QStringLiteral("注意事項"));
  EXPECT_EQ(box.buttons, 1);
  const QStringList lines = box.text.split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 4) << box.text.toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("1.預設資料檔為lemtaro."
                                     "csv，需先在此檔中設定選項圖片和顯示的詞語文字，並在pic檔案夾"
                                     "中放相應圖檔，並檢查或清空音檔目錄(將覆寫檔案)。"));
  EXPECT_EQ(
      lines[1],
      QStringLiteral(" 2.csv檔可在notepad++可直接更改與儲存，若欲在notepad編寫，則用[另存為]"
                     "，編碼選UTF8，再存檔。若欲在Excel中編寫，則程序較複雜，請另見說明文件。"));
  EXPECT_EQ(
      lines[2],
      QStringLiteral(" 3.測試開始之前需先設定受試者編號，設定後會依照受試者編號設定音檔名稱。"));
  EXPECT_EQ(
      lines[3],
      QStringLiteral(
          " 4.增強版錄音是使用Praat的Deepen_band_modulation功能增強3000-8000Hz的信號噪音成分"));
  EXPECT_EQ(app.ui.status_line->text(), QString());
}

TEST_F(HelpMenu, NoticeNamesTheMakersAndTheContact) {
  const box_seen box = box_of("關於");
  EXPECT_EQ(box.title, QStringLiteral("關於"));
  EXPECT_EQ(box.buttons, 1);
  const QStringList lines = box.text.split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2) << box.text.toStdString();
  EXPECT_FALSE(lines[0].startsWith(QLatin1Char(' ')));
  EXPECT_TRUE(lines[0].contains(QString::fromUtf8(LEMTARO_INSTITUTE))) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(QString::fromUtf8(LEMTARO_PROFESSOR))) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(QStringLiteral("教授")));
  EXPECT_TRUE(lines[0].contains(QStringLiteral("開發")));
  EXPECT_TRUE(lines[1].startsWith(QLatin1Char(' ')));
  EXPECT_FALSE(lines[1].startsWith(QStringLiteral("  ")));
  EXPECT_TRUE(lines[1].contains(QStringLiteral("意見")));
  EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8(LEMTARO_EMAIL))) << lines[1].toStdString();
}

TEST_F(HelpMenu, QuitWithTheAudioFormatWindowOpenEndsTheLoopWithBothWindowsGone) {
  app.ui.window->show();
  entry(app.ui.setup_menu, QStringLiteral("設定音檔格式"))->trigger();
  int visible_before = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) visible_before += widget->isVisible();
  ASSERT_EQ(visible_before, 2) << "the main window and the audio-format window";

  QAction* quit = entry(app.ui.help_menu, QStringLiteral("退出"));
  ASSERT_NE(quit, nullptr);
  QTimer::singleShot(0, quit, &QAction::trigger);
  // Should the entry not end the loop, end it anyway so that the test fails
  // instead of hanging.
  bool stuck = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&stuck] {
    stuck = true;
    QApplication::exit(1);
  });
  watchdog.start(10000);

  const int status = QApplication::exec();
  watchdog.stop();

  EXPECT_FALSE(stuck) << "the event loop went on after 退出";
  EXPECT_EQ(status, 0);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(widget->isVisible()) << widget->windowTitle().toStdString() << " is still open";
  }
}

// Where 說明文件 finds the manual: installed beside the program, else the
// build's copy.
TEST(ManualPath, InstalledCopyFirstThenTheBuildsCopy) {
  temp_dir dir;
  const fs::path program_dir = dir.path / "usr" / "bin";
  const fs::path installed = dir.path / "usr" / "share" / "doc" / "lemtaro" / "manual.html";
  const fs::path built = dir.path / "build" / "docs" / "manual.html";
  fs::create_directories(program_dir);
  write_file(built, "<html></html>");

  // Nothing installed: the build's copy.
  EXPECT_EQ(manual_path(program_dir.string(), built.string()), built.string());
  // A folder of that name is no manual.
  fs::create_directories(installed);
  EXPECT_EQ(manual_path(program_dir.string(), built.string()), built.string());
  fs::remove(installed);
  // Installed: that one, even with the build's copy present.
  write_file(installed, "<html></html>");
  EXPECT_EQ(manual_path(program_dir.string(), built.string()), installed.string());
  EXPECT_EQ(manual_path(program_dir.string() + "/", built.string()), installed.string());
}

TEST(ManualPath, NeitherCopyIsAFailureNamingBoth) {
  temp_dir dir;
  const fs::path program_dir = dir.path / "opt" / "bin";
  fs::create_directories(program_dir);
  const std::string built = (dir.path / "build" / "docs" / "manual.html").string();
  const std::string installed =
      (dir.path / "opt" / "share" / "doc" / "lemtaro" / "manual.html").string();
  try {
    manual_path(program_dir.string(), built);
    FAIL() << "a manual was found";
  } catch (const std::runtime_error& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "the manual is missing: neither \"" + installed + "\" nor \"" + built + "\" exists");
  }
}

}  // namespace
}  // namespace lemtaro::testing
