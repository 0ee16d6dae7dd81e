// The Help menu driven through its real entries and boxes on the started main
// window, quitting included.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QImage>
#include <QMainWindow>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include "support/ui_support.h"
#include "ui/handlers/help_menu.h"
#include "ui/menu_test_support.h"
#include "ui/support/messages.h"
#include "ui/window/main_window.h"

namespace fs = std::filesystem;

namespace lemtaro::testing {
namespace {

// Writes the kit and hands back the folder, so that it can be used in a member's initialiser. The
// result is a reference into dir and is valid as long as dir is.
const fs::path& with_kit(const temp_dir& dir) {
  write_kit_with_pairs(dir.path, 2);
  return dir.path;
}

// Each test gets a started window with two pairs. The window is a plain member, so it is built
// before the test body runs and destroyed after it.
class HelpMenu : public ::testing::Test {
 protected:
  /// Chooses the entry and returns the box it showed.
  box_seen box_of(const char* text) {
    box_seen box;
    // The script has to be ready before the entry is triggered, because the trigger returns after
    // the box has been closed. If the entry does not exist, no box comes and expect_done() is left
    // to report it.
    modal_script script({read_box(box)});
    QAction* action = entry(app.ui.help_menu, QString::fromUtf8(text));
    if (action) action->trigger();
    script.expect_done();
    return box;
  }

  temp_dir dir;
  // with_kit() runs first and puts the kit on disk before the window reads it. dir must stay
  // declared above, since it is used here.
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
  // Earlier takes are kept, never overwritten: nothing asks for the take
  // folder to be emptied.
  EXPECT_EQ(lines[0], QStringLiteral("1.預設資料檔為lemtaro."
                                     "csv，需先在此檔中設定選項圖片和顯示的詞語文字，並在pic檔案夾"
                                     "中放相應圖檔。重錄時先前的錄音會保留在wav/earlier/，"
                                     "不會被覆寫，音檔目錄不必清空。"));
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
  // Reading the instructions must leave no message in the main window.
  EXPECT_EQ(app.ui.status_line->text(), QString());
}

TEST_F(HelpMenu, NoticeNamesTheMakersTheContactAndTheVersion) {
  const box_seen box = box_of("關於");
  EXPECT_EQ(box.title, QStringLiteral("關於"));
  EXPECT_EQ(box.buttons, 1);
  const QStringList lines = box.text.split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 4) << box.text.toStdString();
  EXPECT_FALSE(lines[0].startsWith(QLatin1Char(' ')));
  // The names and the address are macros set for the build, so the test checks that they appear in
  // the notice without repeating their values.
  EXPECT_TRUE(lines[0].contains(QString::fromUtf8(LEMTARO_INSTITUTE))) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(QString::fromUtf8(LEMTARO_PROFESSOR))) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(QStringLiteral("教授")));
  EXPECT_TRUE(lines[0].contains(QStringLiteral("開發")));
  // The second line begins with exactly one space, like the later lines of the instructions; the
  // first line has none.
  EXPECT_TRUE(lines[1].startsWith(QLatin1Char(' ')));
  EXPECT_FALSE(lines[1].startsWith(QStringLiteral("  ")));
  EXPECT_TRUE(lines[1].contains(QStringLiteral("意見")));
  EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8(LEMTARO_EMAIL))) << lines[1].toStdString();
  EXPECT_EQ(lines[2], QString());
  // The version is joined to the text by the compiler, so the macro has to be a string literal.
  EXPECT_EQ(lines[3], QStringLiteral("版本 " LEMTARO_VERSION));
}

TEST_F(HelpMenu, QuitWithTheAudioFormatWindowOpenEndsTheLoopWithBothWindowsGone) {
  // The main window has to be visible for the count below, which is taken over the visible
  // top-level widgets; hidden ones are in Qt's list too and add zero.
  app.ui.window->show();
  entry(app.ui.setup_menu, QStringLiteral("設定音檔格式"))->trigger();
  int visible_before = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) visible_before += widget->isVisible();
  ASSERT_EQ(visible_before, 2) << "the main window and the audio-format window";

  QAction* quit = entry(app.ui.help_menu, QStringLiteral("退出"));
  ASSERT_NE(quit, nullptr);
  // The trigger is queued and runs once exec() below has started. Triggered right here, it would
  // ask a loop to end that is not running yet, and exec() would then go on.
  QTimer::singleShot(0, quit, &QAction::trigger);
  // Should the entry not end the loop, end it anyway so that the test fails
  // instead of hanging.
  bool stuck = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  // The watchdog leaves the loop with 1 and sets the flag, so a stuck loop can be told from a
  // proper quit, which gives 0. It has ten seconds.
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
  // The installed manual is looked for relative to the program's folder: from usr/bin up one
  // level, then into share/doc/lemtaro.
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
  // The folder has to go before a file can be written under the same name.
  fs::remove(installed);
  // Installed: that one, even with the build's copy present.
  write_file(installed, "<html></html>");
  EXPECT_EQ(manual_path(program_dir.string(), built.string()), installed.string());
  // A trailing slash must not change the result. In std::filesystem the parent of "usr/bin/" is
  // "usr/bin", not "usr", so one simple step up would end in the wrong folder.
  EXPECT_EQ(manual_path(program_dir.string() + "/", built.string()), installed.string());
}

TEST(ManualPath, NeitherCopyIsAFailureNamingBoth) {
  temp_dir dir;
  const fs::path program_dir = dir.path / "opt" / "bin";
  fs::create_directories(program_dir);
  const std::string built = (dir.path / "build" / "docs" / "manual.html").string();
  // The message is expected to name the folder opt/share itself, not a path that goes through
  // opt/bin/.. to reach it.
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

// 說明文件 with a web browser on the desktop, without one, and with no manual
// to show at all.
class Manual : public ::testing::Test {
 protected:
  // The translation is installed because the window's close button is checked by its Chinese text.
  // The page goes to the build's place and nothing is installed, so the tests find this copy.
  Manual() {
    install_translation();
    fs::create_directories(program_dir);
    // A screenshot inside the page, as the build makes the manual, far wider
    // than any window.
    QImage wide(3000, 300, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a memory buffer has no file extension to take it from. The bytes
    // go into the page as base64, so the page needs no second file.
    wide.save(&buffer, "PNG");
    write_file(built,
               "<html><head><meta charset=\"utf-8\"><title>手冊</title></head>"
               "<body><h1>施測說明</h1><p>先設定受測者編號。</p>"
               "<figure><img src=\"data:image/png;base64," +
                   png.toBase64().toStdString() +
                   "\" alt=\"視窗\"/><figcaption>視窗</figcaption></figure>"
                   "<p>之後</p></body></html>");
  }

  // Stands in for the desktop's web browser: it notes the address and gives the answer the test
  // wants, true for opened and false for no browser. No real browser is started.
  void open(bool browser_opens) {
    open_manual(program_dir.string(), built.string(), [this, browser_opens](const QUrl& page) {
      asked << page;
      return browser_opens;
    });
  }

  temp_dir dir;
  fs::path program_dir = dir.path / "usr" / "bin";
  fs::path built = dir.path / "build" / "docs" / "manual.html";
  QList<QUrl> asked;  // what the web browser was asked to open
};

TEST_F(Manual, OpensInTheWebBrowserWhenTheDesktopHasOne) {
  // An empty script expects no window, so the program must not show its own when the browser has
  // taken the page.
  modal_script no_window({});
  open(true);
  no_window.expect_done();
  EXPECT_EQ(asked, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(built.string()))});
}

TEST_F(Manual, WithoutAWebBrowserItIsShownInAWindowOfTheProgramsOwn) {
  QString title, page, close;
  QTextImageFormat picture;
  QString picture_line;  // the picture's paragraph, the picture an object character in it
  int window_width = 0;
  // The window exists only while this step runs, so what the checks need is copied out here and
  // compared after it is closed.
  modal_script script({[&](QWidget* window) {
    title = window->windowTitle();
    auto* browser = window->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr) << "no page in the window";
    page = browser->toPlainText();
    // In a text document a picture is a fragment whose character format is an image format.
    // Walking through the blocks and their fragments finds it, together with the text of its
    // paragraph.
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
      for (auto part = block.begin(); !part.atEnd(); ++part)
        if (part.fragment().charFormat().isImageFormat()) {
          picture = part.fragment().charFormat().toImageFormat();
          picture_line = block.text();
        }
    window_width = window->width();
    auto* buttons = window->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* button = buttons->button(QDialogButtonBox::Close);
    ASSERT_NE(button, nullptr);
    // The ampersand marks the keyboard shortcut and is not part of the visible word.
    close = button->text().remove(QLatin1Char('&'));
    // Closes the window, which lets the open(false) call below return.
    button->click();
  }});
  open(false);
  script.expect_done();
  EXPECT_EQ(asked.size(), 1) << "the web browser is asked first";
  EXPECT_EQ(title, QStringLiteral("說明文件"));
  EXPECT_TRUE(page.contains(QStringLiteral("施測說明"))) << page.toStdString();
  EXPECT_TRUE(page.contains(QStringLiteral("先設定受測者編號。"))) << page.toStdString();
  EXPECT_FALSE(page.contains(QStringLiteral("<h1>"))) << "shown as a page, not as its source";
  EXPECT_TRUE(close.startsWith(QStringLiteral("關閉"))) << close.toStdString();
  // The screenshot is shown whole, scaled down to the window's width.
  ASSERT_TRUE(picture.isValid()) << "no picture on the page";
  EXPECT_GT(picture.width(), 0);
  EXPECT_LT(picture.width(), window_width);
  // The 3000x300 picture must keep its shape: shown 600 wide it would be 60 high. One pixel is
  // allowed for rounding.
  EXPECT_NEAR(picture.height(), picture.width() / 10, 1);
  // A figure is a paragraph of its own, its caption beneath it.
  EXPECT_EQ(picture_line, QString(QChar::ObjectReplacementCharacter));
  EXPECT_TRUE(page.contains(QStringLiteral("\n視窗\n"))) << page.toStdString();
}

TEST_F(Manual, AMissingManualIsToldInABoxNamingTheFileAndFailsTheHandler) {
  fs::remove(built);
  box_seen box;
  modal_script script({read_box(box, QMessageBox::Warning)});
  const std::string installed =
      (dir.path / "usr" / "share" / "doc" / "lemtaro" / "manual.html").string();
  try {
    // The browser would accept the page here, so the failure can come from the missing file alone.
    open(true);
    ADD_FAILURE() << "no failure for a missing manual";
  } catch (const failure& missing) {
    // The handler does both: it shows the box and then still throws, so its caller learns that
    // nothing was opened.
    EXPECT_EQ(missing.said().id, message_id::manual_missing);
  }
  script.expect_done();
  // The files are looked for before the browser is asked, so it gets no address that leads
  // nowhere.
  EXPECT_TRUE(asked.isEmpty()) << "nothing to open";
  EXPECT_EQ(box.title, QStringLiteral("說明文件"));
  EXPECT_EQ(box.text.toStdString(),
            "找不到說明文件：「" + installed + "」和「" + built.string() + "」都不存在");
}

TEST_F(Manual, APageThatCannotBeReadIsAFailureNamingIt) {
  // A folder stands for any file that cannot be read (file modes do not stop
  // the root user the tests may run as).
  modal_script no_window({});
  try {
    // The window is called directly, because the search for the manual skips folders and would not
    // pass this one on.
    show_manual_window(nullptr, dir.path.string());
    ADD_FAILURE() << "a folder was shown as the manual";
  } catch (const failure& unreadable) {
    EXPECT_EQ(english(unreadable.said()), "cannot read \"" + dir.path.string() +
                                              "\": it is not a regular file (it is a folder)");
  }
  // The failure has to come before a window is shown, so the reader does not get an empty page.
  no_window.expect_done();
}

}  // namespace
}  // namespace lemtaro::testing
