// Takes in the real main window, through PortAudio and the file-backed ALSA
// device: input during a take is dropped, no take is replaced or lost
// without a trace, and the session log records the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>

#include "audio/take_keeping.h"
#include "audio/wav_bytes.h"
#include "session/session_record.h"
#include "stimuli/card_pool.h"
#include "stimuli/csv_table.h"
#include "support/csv_rows.h"
#include "support/fake_audio.h"
#include "support/slow_audio.h"
#include "support/small_disk.h"
#include "support/ui_support.h"
#include "ui/handlers/session_record.h"
#include "ui/support/handler_guard.h"
#include "ui/window/main_window.h"

namespace fs = std::filesystem;

namespace lemtaro {
namespace {

using testing::fake_audio;
using testing::raw_bytes;
using testing::read_file;
using testing::slow_audio;

// A two-second take at this rate is 16000 int16 samples, or 32000 bytes, which is where the 4 *
// RATE in the comparisons below comes from.
constexpr int RATE = 8000;

/// A click as the window system delivers it: a press and a release posted to
/// the widget's queue, handled whenever the event loop next turns.
void post_click(QWidget* widget) {
  // The middle of the widget, so that both press and release fall inside it; a button counts a
  // click only if the release lands on it too.
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  const QPointF global = widget->mapToGlobal(at);
  // postEvent takes ownership and deletes the event after delivery, so it must come from new and
  // must not be freed here. Nothing is handled yet when this function returns.
  QCoreApplication::postEvent(
      widget, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier));
  // The buttons argument gives the state after the event: the left button is still held in the
  // press above and no longer held here.
  QCoreApplication::postEvent(
      widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                              Qt::NoModifier));
}

// Queues a key press and its release in that order, like post_click. Space carries a blank as its
// text; any other key carries a carriage return, so add a case before posting a key that types
// something else.
void post_key(QWidget* widget, int key) {
  QCoreApplication::postEvent(widget,
                              new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier,
                                            QString(QChar(key == Qt::Key_Space ? ' ' : '\r'))));
  QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

/// Lets queued events run, as the main loop would after a handler.
void settle() {
  // Handling one event can post another, so a single pass might leave work behind. Each pass
  // returns once nothing is pending, so this does not wait for timers that are due later.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Gives each test its own folder with a kit of three pairs. The window is not opened until the
// test calls start(), so a test can first plant files, swap the kit or put a small disk under wav.
class TakesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rescue folder is under HOME, which fake_audio sets.
    unsetenv("XDG_DATA_HOME");
    testing::write_kit_with_pairs(dir.path, 3);
  }

  // Opens the window on the prepared folder; whatever start-up should find must be in place before
  // this call. Without a seed the run is left to choose one.
  void start(std::optional<std::uint64_t> seed = std::nullopt) {
    window = std::make_unique<testing::started_window>(dir.path, seed);
    ui().window->show();
    // Keyboard focus depends on an active window, which the key tests rely on.
    ui().window->activateWindow();
    settle();
  }

  run& state() { return window->state; }
  main_window& ui() { return window->ui; }
  std::string status() { return ui().status_line->text().toStdString(); }
  fs::path wav(const std::string& name) { return dir.path / "wav" / name; }

  // Makes one take through the widgets. click() runs the button's handler directly, so the take is
  // over when it returns; a timer that should fire in mid-take must therefore be started before
  // calling this. The field is free text, so a test can also pass a duration that is not a number.
  void record(take_side side, const std::string& field = "2") {
    ui().duration_field->setText(QString::fromStdString(field));
    ui().record_button[side]->click();
    settle();
  }

  /// The session log of this run, row by row.
  std::vector<std::map<std::string, std::string>> log_rows() {
    // Without an open log there are no rows, so a comparison of events fails plainly instead of
    // reading through an empty value.
    if (!state().record.log) return {};
    // Read from disk on every call, so the rows are those written so far and not a copy kept in
    // memory.
    return testing::csv_rows(read_file(state().record.log->path()));
  }
  // The event column alone, in the order written. Tests compare the whole list, so an extra row
  // fails them as surely as a lacking one.
  std::vector<std::string> events() {
    std::vector<std::string> seen;
    for (const auto& row : log_rows()) seen.push_back(row.at("event"));
    return seen;
  }

  testing::temp_dir dir;
  // Declared after dir, so it is destroyed first: the window closes while its folder still exists.
  std::unique_ptr<testing::started_window> window;
};

// ---- Input during a take ------------------------------------------------

TEST_F(TakesTest, ClicksAndKeysDuringATakeAreDroppedNotReplayed) {
  start();
  // Changing the rate through run_handler is what adds the "setting" row expected below; an
  // assignment straight to the state adds none.
  run_handler(ui(), [&] { state().settings.sample_rate = RATE; });
  // Sound at the pace of a microphone: the take lasts a while, and there is
  // enough for takes that replayed clicks would start.
  const auto said = testing::test_signal_int16(8 * RATE, RATE);
  slow_audio audio(raw_bytes(said), RATE * 2 / 2, std::chrono::milliseconds(400));
  // Started before record(), because that call blocks until the take ends. The timer fires from
  // the event processing done during the take, 300 ms in, and the clicks are then posted, so they
  // sit in the queue as real input would.
  QTimer::singleShot(300, [&] {
    post_click(ui().record_button[take_side::left]);  // a double click on the same button
    post_click(ui().record_button[take_side::left]);
    post_click(ui().next_button);  // two clicks on Next
    post_click(ui().next_button);
    post_key(ui().window, Qt::Key_Space);
  });
  record(take_side::left);

  // An empty rest means the status line reports the saved take and nothing more, such as an
  // earlier take having been moved.
  EXPECT_EQ(testing::told_after_saving(status(), "wav/0_L_0.wav"), "");
  // Eight seconds are on offer and two are asked for, so the file must hold the first 32000 of
  // 128000 bytes. Comparing inside EXPECT_TRUE keeps both byte strings out of the failure output.
  EXPECT_TRUE(testing::data_bytes(read_file(wav("0_L_0.wav"))) ==
              raw_bytes(said).substr(0, 4 * RATE))
      << "the take is not the first two seconds said";
  EXPECT_FALSE(fs::exists(wav("earlier"))) << "a second take replaced the first";
  EXPECT_EQ(ui().counter_label->text(), "0");
  EXPECT_EQ(state().progress.pairs_shown, 0);
  // The counter alone would not show a pair drawn and then passed over; the pool still holding all
  // three does.
  EXPECT_EQ(state().progress.pool.size(), 3u) << "a pair was drawn unseen";
  EXPECT_EQ(events(), (std::vector<std::string>{"start", "setting", "take"}));

  // The same clicks outside a take do reach their buttons.
  post_click(ui().next_button);
  // This is the control for the checks above: it shows that the posted clicks work, so their lack
  // of effect during the take comes from being dropped.
  settle();
  EXPECT_EQ(ui().counter_label->text(), "1");
}

// One shortcut key and the full list of events expected after it is pressed twice during a take
// and once afterwards.
struct key_during_take {
  const char* name;
  Qt::Key key;
  std::vector<std::string> events_after;  // once the key is pressed again after the take
};

// GoogleTest finds this by argument type and prints the case's name; otherwise it would dump the
// struct's bytes.
void PrintTo(const key_during_take& c, std::ostream* os) { *os << c.name; }

class KeysDuringATake : public TakesTest, public ::testing::WithParamInterface<key_during_take> {};

TEST_P(KeysDuringATake, AreDroppedNotReplayed) {
  const key_during_take& c = GetParam();
  start();
  QApplication::setActiveWindow(ui().window);
  // Until the window is active, focusWidget() may be null and shortcuts may not fire, so the test
  // stops here instead of passing on keys that went nowhere.
  ASSERT_TRUE(QTest::qWaitForWindowActive(ui().window));
  run_handler(ui(), [&] { state().settings.sample_rate = RATE; });
  const auto said = testing::test_signal_int16(8 * RATE, RATE);
  slow_audio audio(raw_bytes(said), RATE * 2 / 2, std::chrono::milliseconds(400));
  auto press = [&] {
    // Looked up at every press, since the focus can move between the presses during the take and
    // the one after it.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : ui().window;
    QTest::keyClick(target, c.key);
  };
  bool pressed_during_take = false;
  QTimer::singleShot(300, [&] {
    // Notes whether the status line says that recording is under way. If the timer fired too late,
    // the keys would prove nothing, so the test asserts this flag before its other checks.
    pressed_during_take = ui().status_line->text().startsWith(QStringLiteral("錄音中"));
    press();
    press();
  });
  record(take_side::left);
  ASSERT_TRUE(pressed_during_take);

  EXPECT_EQ(testing::told_after_saving(status(), "wav/0_L_0.wav"), "");
  EXPECT_TRUE(testing::data_bytes(read_file(wav("0_L_0.wav"))) ==
              raw_bytes(said).substr(0, 4 * RATE))
      << "the take is not the first two seconds said";
  EXPECT_FALSE(fs::exists(wav("earlier"))) << "a second take replaced the first";
  EXPECT_EQ(state().progress.pairs_shown, 0);
  EXPECT_EQ(events(), (std::vector<std::string>{"start", "setting", "take"}));

  // Outside a take the same key does reach its button.
  press();
  settle();
  // F1 makes a second left take, which first moves the existing one away, hence "replaced" before
  // "take". F5 only draws the next pair.
  EXPECT_EQ(events(), c.events_after);
}

// The last argument turns each case into a test name; GoogleTest accepts only letters, digits and
// underscores there, so keep to those in new names.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeysDuringATake,
    ::testing::Values(key_during_take{"record_left_F1",
                                      Qt::Key_F1,
                                      {"start", "setting", "take", "replaced", "take"}},
                      key_during_take{"next_F5", Qt::Key_F5, {"start", "setting", "take", "next"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TakesTest, AClickedButtonDoesNotKeepTheKeyboardAndTabStillReachesIt) {
  start();
  // A simulated mouse press, unlike click(), goes through the button's focus policy, which is what
  // this test is about.
  QTest::mouseClick(ui().next_button, Qt::LeftButton);
  settle();
  ASSERT_EQ(ui().counter_label->text(), "1");
  // Space and Return go to whatever has the focus; they must not press Next
  // again.
  QWidget* focused = ui().window->focusWidget() ? ui().window->focusWidget() : ui().window;
  QTest::keyClick(focused, Qt::Key_Space);
  QTest::keyClick(focused, Qt::Key_Return);
  settle();
  EXPECT_EQ(ui().counter_label->text(), "1");
  EXPECT_NE(ui().window->focusWidget(), ui().next_button);

  // Collects each widget that receives the focus over twenty Tab presses. The event can live on
  // the stack because sendEvent delivers it at once and does not take ownership.
  std::set<QWidget*> reached;
  for (int i = 0; i < 20; ++i) {
    QWidget* from = ui().window->focusWidget() ? ui().window->focusWidget() : ui().duration_field;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(from, &tab);
    reached.insert(ui().window->focusWidget());
  }
  // Three buttons stand for the rest: Next, one record button and one enhanced button. The casts
  // give the braced list a single element type.
  for (QWidget* button : {static_cast<QWidget*>(ui().next_button),
                          static_cast<QWidget*>(ui().record_button[take_side::left]),
                          static_cast<QWidget*>(ui().enhanced_button[take_side::right])}) {
    EXPECT_TRUE(reached.count(button)) << button->objectName().toStdString();
  }
}

// ---- No take lost ---------------------------------------------------------

TEST_F(TakesTest, RecordingAgainKeepsTheEarlierTakeAndItsBandFile) {
  start();
  fake_audio audio(raw_bytes(testing::test_signal_int16(2 * 22050, 22050)));
  record(take_side::right);
  // Makes the band file of the first take, so that there is a pair of files to keep when the side
  // is recorded again.
  ui().enhanced_button[take_side::right]->click();
  ASSERT_EQ(status(), "");
  // Read now, because the next take moves both files to wav/earlier under new names.
  const std::string first = read_file(wav("0_R_0.wav")),
                    first_band = read_file(wav("0_R_0_band.wav"));
  // Two more takes: the first turns the original into v1 together with its band file, the second
  // turns the middle take into v2. The status names only the latest move.
  record(take_side::right);
  record(take_side::right);
  EXPECT_EQ(testing::told_after_saving(status(), "wav/0_R_0.wav"),
            "先前的錄音已保留為 wav/earlier/0_R_0_v2.wav。");
  EXPECT_EQ(read_file(wav("earlier/0_R_0_v1.wav")), first);
  EXPECT_EQ(read_file(wav("earlier/0_R_0_v1_band.wav")), first_band);
  EXPECT_TRUE(fs::exists(wav("earlier/0_R_0_v2.wav")));
  EXPECT_TRUE(fs::exists(wav("0_R_0.wav")));
  // The band file belonged to the first take and left with it; one remaining here would be paired
  // with a recording it was not made from.
  EXPECT_FALSE(fs::exists(wav("0_R_0_band.wav")));
}

TEST_F(TakesTest, AFullDiskRefusesBeforeAnythingIsRecorded) {
  // A file system of 1 MiB under wav, set up before start() so that the session log is created on
  // it as well.
  testing::small_file_system disk(dir.path / "wav", 1 << 20);
  start();
  // Leaves 102400 bytes. Two seconds of int16 at 22050 Hz take 88200 bytes, so the take alone
  // would fit: the check being tested asks for more room than the bare samples.
  disk.fill_leaving(100 * 1024);
  fake_audio audio(raw_bytes(testing::test_signal_int16(2 * 22050, 22050)));
  record(take_side::left);
  EXPECT_NE(status().find("「wav」的磁碟空間不足，無法錄音"), std::string::npos) << status();
  EXPECT_FALSE(fs::exists(wav("0_L_0.wav")));
  EXPECT_EQ(audio.played_bytes(), "") << "something was captured and played";
  EXPECT_EQ(state().progress.last_take[take_side::left], "");
  const auto rows = log_rows();
  // The start row and the error row. The refusal is logged although no take was made.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].at("event"), "error");
  EXPECT_NE(rows[1].at("detail").find("not enough room"), std::string::npos);
}

TEST_F(TakesTest, ADiskFilledDuringTheTakeSendsTheCaptureToTheRescueFolder) {
  testing::small_file_system disk(dir.path / "wav", 1 << 20);
  start();
  // Set directly and not through run_handler; this test looks only for the take row, so the lack
  // of a "setting" row does not matter.
  state().settings.sample_rate = RATE;
  const auto said = testing::test_signal_int16(2 * RATE, RATE);
  slow_audio audio(raw_bytes(said), RATE * 2 / 2, std::chrono::milliseconds(400));
  // The room check at the start of the take has already passed by then, so the failure comes when
  // the capture is written.
  QTimer::singleShot(300, [&] { disk.fill_leaving(0); });  // someone else takes the room
  record(take_side::left);

  const fs::path rescue = audio.audio.home.path / ".local/share/lemtaro/rescue";
  ASSERT_TRUE(fs::is_directory(rescue)) << status();
  const fs::path rescued = fs::directory_iterator(rescue)->path();
  // All 32000 bytes must be there, including what was captured after the disk filled up.
  EXPECT_EQ(testing::data_bytes(read_file(rescued)), raw_bytes(said))
      << "the capture was not whole";
  EXPECT_NE(status().find("；錄音已改存到 " + rescued.string()), std::string::npos) << status();
  // The message is longer than the line: where the take went reads whole on
  // a second line, over the info line.
  const QStringList shown = status_line_shown(ui().status_line).split(QLatin1Char('\n'));
  ASSERT_EQ(shown.size(), 2) << shown.join('|').toStdString();
  EXPECT_TRUE(shown[0].startsWith(QStringLiteral("錯誤：無法寫入"))) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].endsWith(QStringLiteral("錄音已改存到"))) << shown[0].toStdString();
  EXPECT_EQ(shown[1].toStdString(), rescued.string());
  EXPECT_EQ(ui().status_line->height(), 2 * ui().info_line->height());
  EXPECT_TRUE(ui().content->rect().contains(ui().status_line->geometry()));
  // The loop checks only rows of one kind and would pass silently if there were none, so the flag
  // makes the row itself a requirement.
  bool logged = false;
  for (const auto& row : log_rows()) {
    if (row.at("event") == "take") {
      EXPECT_EQ(row.at("file"), rescued.string());
      logged = true;
    }
  }
  EXPECT_TRUE(logged) << "the session log does not say where the take went";
  EXPECT_FALSE(fs::exists(wav("0_L_0.wav")));
}

TEST_F(TakesTest, StartUpRecoversATakeLeftByACrash) {
  // What a kill during capture leaves: a whole WAV file under a temporary name.
  const auto samples = testing::test_signal_int16(RATE, RATE);
  // The temporary name is a dot, the final name, another dot and six characters. It has to exist
  // before start(), since recovery happens at start-up.
  write_wav((dir.path / "wav" / ".S01_L_7.wav.Ab12Cd").string(), {RATE, samples});
  start();
  ASSERT_TRUE(fs::is_directory(wav("recovered")));
  const fs::path recovered = fs::directory_iterator(wav("recovered"))->path();
  // rfind with position 0 tests for a prefix: the recovered name keeps the take's own name and
  // adds a suffix, which is not pinned here.
  EXPECT_EQ(recovered.filename().string().rfind("S01_L_7_", 0), 0u) << recovered;
  EXPECT_EQ(testing::data_bytes(read_file(recovered)), raw_bytes(samples));
  EXPECT_FALSE(fs::exists(wav(".S01_L_7.wav.Ab12Cd")));
  EXPECT_NE(
      status().find("找回上次中斷時留下的錄音：wav/recovered/" + recovered.filename().string()),
      std::string::npos)
      << status();
  const auto rows = log_rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].at("event"), "recovered");
  EXPECT_EQ(rows[1].at("file"), "wav/recovered/" + recovered.filename().string());
}

TEST_F(TakesTest, StartUpLeavesLinksAloneAndRemovesWhatIsMadeAgain) {
  // Left by kills: a band file written part way, a take killed before its
  // first frame; a link named like a take; a stray version number.
  const fs::path outside = dir.path / "outside.wav";
  testing::write_file(outside, "RIFF not to be touched");
  // The name matches an unfinished take, but following the link would move or delete a file
  // outside wav.
  fs::create_symlink(outside, wav(".0_L_1.wav.AAAAAA"));
  // Band files have a tilde before the random part where takes have a dot. They can be made again
  // from the take, so a partial one is removed and not recovered.
  testing::write_file(wav(".0_L_1_band.wav~BBBBBB"), "RIFF part of a band file");
  // A valid WAV file with no samples: there is nothing to recover, so it is removed too.
  write_wav(wav(".0_L_2.wav.CCCCCC").string(), {RATE, std::vector<std::int16_t>{}});
  // The number is beyond the largest 64-bit value, 18446744073709551615, so reading it as a
  // version overflows.
  testing::write_file(wav("earlier/0_L_0_v99999999999999999999999.wav"), "stray");
  start();
  EXPECT_EQ(read_file(outside), "RIFF not to be touched");
  EXPECT_TRUE(fs::is_symlink(wav(".0_L_1.wav.AAAAAA")));
  EXPECT_FALSE(fs::exists(wav(".0_L_1_band.wav~BBBBBB")));
  EXPECT_FALSE(fs::exists(wav(".0_L_2.wav.CCCCCC")));
  EXPECT_FALSE(fs::exists(wav("recovered")));
  for (const std::string said :
       {"刪除上次中斷時留下的空白錄音（沒有錄到聲音）：wav/.0_L_2.wav.CCCCCC",
        "刪除上次中斷時沒寫完的增強版錄音（會從原錄音重新產生）：wav/.0_L_1_band.wav~BBBBBB",
        "未處理 wav/.0_L_1.wav.AAAAAA：名稱像是沒寫完的錄音，但它是符號連結",
        "wav/earlier/0_L_0_v99999999999999999999999.wav 的版本號碼太大，無法接著編號"})
    EXPECT_NE(status().find(said), std::string::npos) << said << "\n" << status();
  // Two files removed, then two left alone: the link and the stray version. Each gets its own row
  // after "start".
  EXPECT_EQ(events(),
            (std::vector<std::string>{"start", "removed", "removed", "ignored", "ignored"}));

  // The stray version number fails no take.
  fake_audio audio(raw_bytes(testing::test_signal_int16(2 * 22050, 22050)));
  record(take_side::left);
  record(take_side::left);
  // The stray file does not count as a version, so numbering begins at v1.
  EXPECT_EQ(testing::told_after_saving(status(), "wav/0_L_0.wav"),
            "先前的錄音已保留為 wav/earlier/0_L_0_v1.wav。");
  EXPECT_EQ(read_file(wav("earlier/0_L_0_v99999999999999999999999.wav")), "stray");
}

TEST_F(TakesTest, ADeletedTakeFolderIsToldAndTheLogGoesOnInANewOne) {
  start();
  fake_audio audio(raw_bytes(testing::test_signal_int16(2 * 22050, 22050)));
  ui().next_button->click();
  // Kept before the folder goes, because the run switches to a new log and this path is then gone
  // from the state.
  const std::string lost = state().record.log->path();
  // Removes the takes and also the open session log, which lives in wav/sessions.
  fs::remove_all(dir.path / "wav");
  record(take_side::left);  // the take's rows are written while it plays back

  EXPECT_TRUE(fs::exists(wav("0_L_" + value_text(state().progress.item) + ".wav")));
  const std::string now = state().record.log->path();
  EXPECT_EQ(fs::path(now).parent_path(), fs::path("wav") / "sessions") << now;
  EXPECT_NE(status().find("測驗紀錄檔 " + lost + " 被刪除或移走了；接著記在 " + now),
            std::string::npos)
      << status();
  // The new log begins with "continued" in place of "start"; the earlier "start" and "next" rows
  // went with the deleted file.
  EXPECT_EQ(events(), (std::vector<std::string>{"continued", "take"}));
  EXPECT_EQ(log_rows()[0].at("file"), lost);
  ui().next_button->click();
  // The notice belongs to the handler that found the loss; the next click clears it and adds its
  // row to the same new log.
  EXPECT_EQ(status(), "") << "told twice";
  EXPECT_EQ(events(), (std::vector<std::string>{"continued", "take", "next"}));
}

// ---- The record of the run ------------------------------------------------

TEST_F(TakesTest, TheSessionLogRecordsAShortSessionRowByRow) {
  // A fixed seed, so that the logged value can be compared and the draw repeated at the end.
  start(20260101);
  fake_audio audio(raw_bytes(testing::test_signal_int16(2 * 22050, 22050)));
  run_handler(ui(), [&] { state().settings.subject = "S01"; });  // what the Setup dialog does
  ui().next_button->click();
  const std::string item = value_text(state().progress.item);
  record(take_side::left);
  record(take_side::left);
  ui().enhanced_button[take_side::left]->click();
  // A duration that is not a number makes the handler fail, which gives the "error" row without a
  // take.
  record(take_side::left, "x");
  // Writes the closing row, so it has to come before the log is read.
  end_run(state());

  const auto rows = log_rows();
  ASSERT_EQ(events(), (std::vector<std::string>{"start", "setting", "next", "take", "replaced",
                                                "take", "enhanced", "error", "end"}));
  QFile list(QString::fromStdString((dir.path / "lemtaro.csv").string()));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  const std::string sha =
      QCryptographicHash::hash(list.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
  // Seed, list name and list hash are repeated in every row, so each row can be traced to its run
  // and list on its own.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.at("event"));
    EXPECT_EQ(row.size(), SESSION_LOG_COLUMNS.size());
    EXPECT_EQ(row.at("seed"), "20260101");
    EXPECT_EQ(row.at("list"), "lemtaro.csv");
    EXPECT_EQ(row.at("list_sha256"), sha);
  }
  // Rows hold the state at the time of writing: the subject is still "0" here and "S01" from the
  // setting on, and shown goes from 0 to 1 with Next.
  EXPECT_EQ(rows[0].at("subject"), "0");
  EXPECT_EQ(rows[0].at("shown"), "0");
  EXPECT_EQ(rows[1].at("detail"), "subject: 0 -> S01");
  EXPECT_EQ(rows[2].at("itemno"), item);
  EXPECT_EQ(rows[2].at("shown"), "1");
  const auto& take = rows[3];
  EXPECT_EQ(take.at("subject"), "S01");
  EXPECT_EQ(take.at("itemno"), item);
  EXPECT_EQ(take.at("side"), "L");
  EXPECT_EQ(take.at("file"), "wav/S01_L_" + item + ".wav");
  EXPECT_EQ(take.at("rate"), "22050");
  EXPECT_EQ(take.at("sample_type"), "int16");
  EXPECT_EQ(take.at("seconds"), "2.000");
  // The signal peaks at 0.8 of 32767, measured against 32768: 20 * log10(0.8) is about -1.94 dBFS,
  // with 0.1 dB allowed.
  EXPECT_NEAR(std::stod(take.at("peak_dbfs")), 20 * std::log10(0.8 * 32767 / 32768), 0.1);
  EXPECT_EQ(rows[4].at("file"), "wav/earlier/S01_L_" + item + "_v1.wav");
  EXPECT_EQ(rows[6].at("file"), "wav/S01_L_" + item + "_band.wav");
  EXPECT_NE(rows[7].at("detail").find("duration \"x\""), std::string::npos);
  // Only the left side was recorded for the one pair shown, so the right side is the one listed.
  EXPECT_EQ(rows[8].at("detail"), "no take for: " + item + " R");

  // The logged seed repeats the draw.
  std::mt19937_64 generator(std::stoull(rows[0].at("seed")));
  const card_pool pool =
      card_pool::of(read_stimulus_list((dir.path / "lemtaro.csv").string()).table);
  // Holds only for the first draw, from a fresh generator and the full pool. Changing how the pool
  // is built or how many numbers a draw consumes breaks the repeatability of logged seeds.
  EXPECT_EQ(value_text(draw_card(pool, generator).at("itemno")), item);
}

TEST_F(TakesTest, InfoLineShowsSubjectFormatAndPairsShown) {
  start();
  EXPECT_EQ(ui().info_line->text(), "受測者 0   22050 Hz, int16   第 0 / 3 組");
  ui().next_button->click();
  EXPECT_EQ(ui().info_line->text(), "受測者 0   22050 Hz, int16   第 1 / 3 組");
  // Three settings change in one handler, and the line must be up to date when it returns, with no
  // further click.
  run_handler(ui(), [&] {  // what the Setup entries do
    state().settings.subject = "S07";
    state().settings.sample_rate = 16000;
    state().settings.sample_format = sample_type::float32;
  });
  EXPECT_EQ(ui().info_line->text(), "受測者 S07   16000 Hz, float32   第 1 / 3 組");
  EXPECT_TRUE(ui().content->rect().contains(ui().info_line->geometry()));
  EXPECT_GE(ui().info_line->y(), ui().status_line->y() + ui().status_line->height());
}

TEST_F(TakesTest, TheEndBoxNamesTheSidesWithoutATake) {
  // Replaces the three-pair kit from SetUp, so that two clicks on Next use up the pool and disable
  // the button.
  testing::write_kit_with_pairs(dir.path, 2);
  start();
  fake_audio audio(raw_bytes(testing::test_signal_int16(2 * 22050, 22050)));
  ui().next_button->click();
  const std::string first = value_text(state().progress.item);
  record(take_side::right);
  ui().next_button->click();
  const std::string second = value_text(state().progress.item);
  ASSERT_FALSE(ui().next_button->isEnabled());
  record(take_side::right);

  QString seen;
  QTimer watch;
  // The end box is modal and blocks the click that opens it, so it has to be read and closed from
  // a timer running in its own event loop. The timer repeats because the moment the box appears is
  // not known; without accept() the click would never return.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      seen = testing::label_texts(modal);
      qobject_cast<QDialog*>(modal)->accept();
    }
  });
  watch.start(5);
  // With the pool empty, asking for the enhanced sound of the last pair is what brings up the end
  // box.
  ui().enhanced_button[take_side::right]->click();
  EXPECT_EQ(seen.toStdString(),
            "作業結束，請檢視錄音音檔!\n\n還沒有錄音的：" + first + " L, " + second + " L");
}

// Runs the built program as a separate process, so the command line is really parsed; the session
// logs left in the folder are the only evidence used.
TEST(SeedOption, TheStartRowNamesTheSeedGivenOnTheCommandLine) {
  testing::temp_dir dir;
  testing::write_kit_with_pairs(dir.path, 3);
  const std::map<std::string, std::string> env{{"QT_QPA_PLATFORM",
                                                "offscreen:configfile=" LEMTARO_SOURCE_DIR
                                                "/tests/offscreen-800x600.json"}};
  // The program runs until it is stopped; a few seconds are enough to start.
  testing::run_process({LEMTARO_BINARY, "--seed", "4242"}, dir.path, env, 4);
  testing::run_process({LEMTARO_BINARY}, dir.path, env, 4);
  std::vector<std::string> seeds;
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(dir.path / "wav" / "sessions"))
    logs.push_back(entry.path());
  // Directory order is unspecified, so the paths are sorted. Even then the checks below do not
  // assume which log belongs to which run.
  std::sort(logs.begin(), logs.end());
  ASSERT_EQ(logs.size(), 2u);
  for (const fs::path& log : logs) {
    const auto rows = testing::csv_rows(read_file(log));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].at("event"), "start");
    seeds.push_back(rows[0].at("seed"));
  }
  EXPECT_TRUE(seeds[0] == "4242" || seeds[1] == "4242");
  EXPECT_NE(seeds[0], seeds[1]) << "a run without --seed did not draw its own seed";
}

}  // namespace
}  // namespace lemtaro
