// The record buttons in the real main window, through PortAudio and a
// file-backed ALSA device: what the microphone gives is saved and played.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <utility>

#include "audio/take_path.h"
#include "audio/wav_bytes.h"
#include "support/fake_audio.h"
#include "support/slow_audio.h"
#include "support/small_disk.h"
#include "support/ui_support.h"
#include "ui/menu_test_support.h"
#include "ui/window/level_meter.h"

namespace fs = std::filesystem;

namespace lemtaro {
namespace {

using testing::devices;
using testing::fake_audio;
using testing::raw_bytes;
using testing::read_file;
using testing::slow_audio;

/// Every file under `root` with its bytes, to show that nothing was written;
/// the session log, which records the refusals, is left out.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path().filename() == "sessions") {
      it.disable_recursion_pending();
      continue;
    }
    files[it->path().string()] = it->is_regular_file() ? read_file(it->path()) : "<folder>";
  }
  return files;
}

/// The files directly in `folder` (not its subfolders).
std::size_t files_in(const fs::path& folder) {
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file();
  return files;
}

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }

  void start(const std::string& csv = {}) {
    window.reset();
    if (csv.empty()) {
      testing::write_kit_with_pairs(dir.path, 3);
    } else {
      testing::write_kit(dir.path, csv);
    }
    window = std::make_unique<testing::started_window>(dir.path);
  }

  run& state() { return window->state; }
  main_window& ui() { return window->ui; }
  std::string status() { return ui().status_line->text().toStdString(); }
  fs::path wav(const std::string& name) { return dir.path / "wav" / name; }

  void record(take_side side, const std::string& field = "2") {
    ui().duration_field->setText(QString::fromStdString(field));
    ui().record_button[side]->click();
  }

  /// The enhanced button of the left side after its latest take of item 0
  /// could not be saved: it names the take's path and where the capture went,
  /// and leaves the earlier take at the path alone, its band file unmade.
  void expect_no_new_take(const std::string& earlier, const std::string& kept_in) {
    fake_audio audio;
    ui().enhanced_button[take_side::left]->click();
    EXPECT_NE(status().find("「wav/0_L_0.wav」沒有新的錄音：最後一次錄到的聲音無法存在那裡，"
                            "保留在 " +
                            kept_in),
              std::string::npos)
        << status();
    EXPECT_TRUE(read_file(wav("0_L_0.wav")) == earlier) << "the earlier take changed";
    EXPECT_FALSE(fs::exists(wav("0_L_0_band.wav")));
    EXPECT_TRUE(audio.played_bytes().empty()) << "the earlier take's band file was played";
  }

  /// Records item 0's left take again and enhances it: a take saved in its
  /// place ends the refusal.
  void expect_a_saved_take_enhanced() {
    fake_audio audio(raw_bytes(testing::test_signal_int16(8000, 8000)));
    record(take_side::left, "1");
    ASSERT_EQ(testing::told_after_saving(status(), "wav/0_L_0.wav"),
              "先前的錄音已保留為 wav/earlier/0_L_0_v1.wav。");
    ui().enhanced_button[take_side::left]->click();
    EXPECT_EQ(status(), "");
    EXPECT_TRUE(fs::exists(wav("0_L_0_band.wav")));
  }

  testing::temp_dir dir;
  std::unique_ptr<testing::started_window> window;
};

TEST_F(RecordTest, SavesInt16TakeSampleForSampleAndPlaysItBack) {
  const auto said = testing::test_signal_int16(2 * 22050, 22050);
  fake_audio audio(raw_bytes(said));
  record(take_side::left);
  EXPECT_EQ(testing::told_after_saving(status(), "wav/0_L_0.wav"), "");
  EXPECT_EQ(state().progress.last_take[take_side::left], "wav/0_L_0.wav");
  EXPECT_EQ(state().progress.last_take[take_side::right], "");

  const std::string bytes = read_file(wav("0_L_0.wav"));
  testing::expect_mono_wav(bytes, 1, 22050, said.size());
  EXPECT_EQ(testing::data_bytes(bytes), raw_bytes(said));
  EXPECT_EQ(audio.played_bytes(), raw_bytes(said));
}

TEST_F(RecordTest, SavesFloat32TakeAtTheChosenRate) {
  state().settings.sample_format = sample_type::float32;
  state().settings.sample_rate = 16000;
  const auto said = testing::test_signal_float(3 * 16000, 16000);
  fake_audio audio(raw_bytes(said));
  record(take_side::right, "3");
  EXPECT_EQ(testing::told_after_saving(status(), "wav/0_R_0.wav"), "");
  EXPECT_EQ(state().progress.last_take[take_side::right], "wav/0_R_0.wav");

  const std::string bytes = read_file(wav("0_R_0.wav"));
  testing::expect_mono_wav(bytes, 3, 16000, said.size());
  const auto saved = testing::samples_of<float>(testing::data_bytes(bytes));
  ASSERT_EQ(saved.size(), said.size());
  for (std::size_t i = 0; i < said.size(); ++i)
    ASSERT_FLOAT_EQ(saved[i], said[i]) << "sample " << i;
  EXPECT_EQ(testing::samples_of<float>(audio.played_bytes()), saved);
}

TEST_F(RecordTest, NamesTakesBySubjectSideAndItemOnScreen) {
  const auto said = testing::test_signal_int16(2 * 22050, 22050);
  fake_audio audio(raw_bytes(said));
  record(take_side::right);
  EXPECT_TRUE(fs::exists(wav("0_R_0.wav")));  // before the first Next

  state().settings.subject = "S01";
  ui().next_button->click();
  ASSERT_EQ(status(), "");
  const std::string item = value_text(state().progress.item);
  record(take_side::left);
  EXPECT_EQ(state().progress.last_take[take_side::left], "wav/S01_L_" + item + ".wav");
  EXPECT_TRUE(fs::exists(wav("S01_L_" + item + ".wav")));
}

TEST_F(RecordTest, NamesTakesOfRealItemNumbersByTheirValueText) {
  start("itemno,picname1,showord1,picname2,showord2\n3.0,a.png,apple,b.png,pear\n");
  testing::write_picture(dir.path / "pic" / "a.png", 30, 20);
  testing::write_picture(dir.path / "pic" / "b.png", 30, 20);
  ui().next_button->click();
  ASSERT_EQ(status(), "");
  fake_audio audio(raw_bytes(testing::test_signal_int16(2 * 22050, 22050)));
  record(take_side::left);
  EXPECT_EQ(state().progress.last_take[take_side::left], "wav/0_L_3.0.wav");
  EXPECT_TRUE(fs::exists(wav("0_L_3.0.wav")));
}

TEST_F(RecordTest, RecordingAgainReplacesOnlyThatSidesTake) {
  const auto first = testing::test_signal_int16(2 * 22050, 22050);
  std::vector<std::int16_t> second(first.rbegin(), first.rend());
  fake_audio audio(raw_bytes(first));
  state().settings.subject = "S02";
  record(take_side::left);
  record(take_side::right);
  testing::write_file(wav("S01_L_0.wav"), "another subject's take");
  const std::string right_take = read_file(wav("S02_R_0.wav"));

  const std::string left_take = read_file(wav("S02_L_0.wav"));
  testing::write_file(audio.said, raw_bytes(second));
  record(take_side::left);
  EXPECT_EQ(testing::told_after_saving(status(), "wav/S02_L_0.wav"),
            "先前的錄音已保留為 wav/earlier/S02_L_0_v1.wav。");
  EXPECT_EQ(testing::data_bytes(read_file(wav("S02_L_0.wav"))), raw_bytes(second));
  EXPECT_EQ(read_file(wav("earlier/S02_L_0_v1.wav")), left_take) << "kept byte for byte";
  EXPECT_EQ(read_file(wav("S02_R_0.wav")), right_take);
  EXPECT_EQ(read_file(wav("S01_L_0.wav")), "another subject's take");
  EXPECT_EQ(files_in(dir.path / "wav"), 3u);
  EXPECT_EQ(files_in(dir.path / "wav" / "earlier"), 1u);
}

struct duration_case {
  std::string field;
  int seconds;          // what `seconds` holds afterwards (it was 2)
  bool takes;           // whether a take is captured
  std::string failure;  // a piece of the status line's failure
};

TEST_F(RecordTest, DurationFieldSetsTheLengthOfTakesOnBothSides) {
  state().settings.sample_rate = 8000;
  fake_audio audio(raw_bytes(testing::test_signal_int16(8000 * 4, 8000)));
  const duration_case cases[] = {
      {"3", 3, true, ""},
      {" 3 ", 3, true, ""},
      {"", 2, true, ""},
      {"x", 2, false, "錄音秒數「x」不是整數"},
      {"2.5", 2, false, "錄音秒數「2.5」不是整數"},
      {"0", 2, false, "錄音秒數「0」超出範圍"},
      {"601", 2, false, "錄音秒數「601」超出範圍"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("field \"" + c.field + "\"");
    state().settings.take_seconds = 2;
    fs::remove(wav("0_L_0.wav"));
    fs::remove(audio.played);
    record(take_side::left, c.field);
    EXPECT_EQ(state().settings.take_seconds, c.seconds);
    if (c.takes) {
      EXPECT_EQ(testing::told_after_saving(status(), "wav/0_L_0.wav"), "");
      EXPECT_EQ(testing::parse_header(read_file(wav("0_L_0.wav"))).data_bytes,
                c.seconds * 8000u * 2);
      EXPECT_EQ(audio.played_bytes().size(), c.seconds * 8000u * 2);
    } else {
      EXPECT_NE(status().find(c.failure), std::string::npos) << status();
      EXPECT_FALSE(fs::exists(wav("0_L_0.wav")));
      EXPECT_EQ(audio.played_bytes(), "");
    }
  }
  // A length set on one side stays for the other side and for an empty field.
  record(take_side::left, "3");
  record(take_side::right, "");
  EXPECT_EQ(state().settings.take_seconds, 3);
  EXPECT_EQ(testing::parse_header(read_file(wav("0_R_0.wav"))).data_bytes, 3 * 8000u * 2);
}

TEST_F(RecordTest, EachSideIsMarkedOnceItHasATakeOfThePairUntilNext) {
  const auto marked = [&](take_side side) { return !ui().saved_mark[side]->isHidden(); };
  {
    fake_audio audio(raw_bytes(testing::test_signal_int16(22050, 22050)));
    record(take_side::left, "1");
  }
  EXPECT_TRUE(marked(take_side::left));
  EXPECT_EQ(ui().saved_mark[take_side::left]->text(), QStringLiteral("✓"));
  EXPECT_EQ(ui().saved_mark[take_side::left]->toolTip(), QStringLiteral("wav/0_L_0.wav"));
  EXPECT_FALSE(marked(take_side::right));
  {
    // A take that fails leaves the side's mark as it was: its take stands.
    fake_audio audio({}, devices::output_only);
    record(take_side::left, "1");
    ASSERT_NE(status().find("沒有預設的輸入裝置"), std::string::npos) << status();
    record(take_side::right, "1");
  }
  EXPECT_TRUE(marked(take_side::left));
  EXPECT_FALSE(marked(take_side::right));
  // The mark sits above its own record button, clear of the button itself.
  const QRect mark = ui().saved_mark[take_side::left]->geometry();
  const QRect button = ui().record_button[take_side::left]->geometry();
  EXPECT_LT(mark.bottom(), button.top());
  EXPECT_GE(mark.left(), button.left());
  EXPECT_LE(mark.right(), button.right());

  ui().next_button->click();
  EXPECT_FALSE(marked(take_side::left));
  EXPECT_FALSE(marked(take_side::right));
}

TEST_F(RecordTest, WithoutMicrophoneNothingIsSavedAndTheLastTakeStays) {
  state().progress.last_take[take_side::left] = "wav/earlier_L_1.wav";
  fake_audio audio({}, devices::output_only);
  record(take_side::left);
  EXPECT_NE(status().find("沒有預設的輸入裝置"), std::string::npos) << status();
  EXPECT_EQ(state().progress.last_take[take_side::left], "wav/earlier_L_1.wav");
  EXPECT_EQ(files_in(dir.path / "wav"), 0u) << "a temporary take was left behind";
  EXPECT_EQ(audio.played_bytes(), "");
}

TEST_F(RecordTest, WithoutLoudspeakerTheTakeIsSavedAndOnlyPlaybackFails) {
  const auto said = testing::test_signal_int16(2 * 22050, 22050);
  fake_audio audio(raw_bytes(said), devices::input_only);
  record(take_side::right);
  EXPECT_NE(status().find("沒有預設的輸出裝置"), std::string::npos) << status();
  EXPECT_EQ(state().progress.last_take[take_side::right], "wav/0_R_0.wav");
  EXPECT_EQ(testing::data_bytes(read_file(wav("0_R_0.wav"))), raw_bytes(said));

  // Recorded again: the failure says too where the earlier take went, in
  // Chinese on screen and in English on standard error.
  testing::stream_capture err(std::cerr);
  record(take_side::right);
  const std::string failed = "錯誤：無法播放：找不到喇叭或耳機（沒有預設的輸出裝置）（";
  ASSERT_EQ(status().rfind(failed, 0), 0u) << status();
  EXPECT_EQ(testing::told_after_saving(status().substr(failed.size()), "wav/0_R_0.wav"),
            "先前的錄音已保留為 wav/earlier/0_R_0_v1.wav。）");
  EXPECT_NE(err.str().find("lemtaro: cannot play back: no loudspeaker or headphones found (no "
                           "default output device) (Saved wav/0_R_0.wav ("),
            std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("dBFS).  Earlier take kept as wav/earlier/0_R_0_v1.wav.)"),
            std::string::npos)
      << err.str();
}

TEST_F(RecordTest, MissingTakeFolderIsCreated) {
  fs::remove_all(dir.path / "wav");
  const auto said = testing::test_signal_int16(2 * 22050, 22050);
  fake_audio audio(raw_bytes(said));
  record(take_side::left);
  // The session log went with the folder: that is said after the take.
  EXPECT_EQ(testing::told_after_saving(status(), "wav/0_L_0.wav").rfind("測驗紀錄檔 ", 0), 0u)
      << status();
  EXPECT_NE(status().find("被刪除或移走了"), std::string::npos) << status();
  EXPECT_EQ(testing::data_bytes(read_file(wav("0_L_0.wav"))), raw_bytes(said));
}

TEST_F(RecordTest, UnsafeSubjectNumbersWriteNothingAndCaptureNothing) {
  // Without a microphone a capture would fail with "no default input device":
  // the name's failure shows that the name is checked first.
  fake_audio audio({}, devices::output_only);
  const std::pair<std::string, std::string> cases[] = {
      {"../x", "它含有路徑分隔字元"}, {"a/b", "它含有路徑分隔字元"},   {"..", "它含有「..」"},
      {"S\x01", "它含有控制字元"},    {std::string(300, 's'), "太長"},
  };
  for (const auto& [subject, failure] : cases) {
    SCOPED_TRACE("subject \"" + subject.substr(0, 20) + "\"");
    const auto before = tree_of(dir.path);
    state().settings.subject = subject;
    record(take_side::left);
    EXPECT_NE(status().find(failure), std::string::npos) << status();
    EXPECT_EQ(status().find("輸入裝置"), std::string::npos) << status();
    EXPECT_EQ(tree_of(dir.path), before);
    EXPECT_EQ(state().progress.last_take[take_side::left], "");
    EXPECT_EQ(audio.played_bytes(), "");
  }
}

TEST_F(RecordTest, FailedWriteKeepsTheEarlierTake) {
  // Tests run as root, whom a read-only folder does not stop; a limit on file
  // size makes the write fail for anyone.
  fake_audio audio(raw_bytes(testing::test_signal_int16(4 * 22050, 22050)));
  record(take_side::left, "1");
  ASSERT_EQ(testing::told_after_saving(status(), "wav/0_L_0.wav"), "");
  const std::string earlier = read_file(wav("0_L_0.wav"));
  fs::remove(audio.played);
  {
    testing::file_size_limit limit(64 * 1024);
    record(take_side::left, "2");
  }
  EXPECT_NE(status().find("無法寫入「wav/0_L_0.wav」"), std::string::npos) << status();
  EXPECT_EQ(read_file(wav("0_L_0.wav")), earlier);
  // The limit holds for the rescue folder too: what reached the disk stays
  // where the next start recovers it, and the status line says where.
  EXPECT_NE(status().find("錄到的聲音也無法另存到救援資料夾"), std::string::npos) << status();
  std::vector<fs::path> partial;
  for (const auto& entry : fs::directory_iterator(dir.path / "wav")) {
    if (entry.path().filename().string().rfind(".0_L_0.wav.", 0) == 0) partial.push_back(entry);
  }
  ASSERT_EQ(partial.size(), 1u);
  EXPECT_NE(status().find("已寫入磁碟的部分留在 wav/" + partial[0].filename().string()),
            std::string::npos);
  EXPECT_EQ(state().progress.last_take[take_side::left], "wav/0_L_0.wav");
  EXPECT_EQ(audio.played_bytes(), "");
}

// ---- After a take that could not be saved --------------------------------------

TEST_F(RecordTest, AfterATakeWentToTheRescueFolderTheEnhancedButtonSaysThereIsNoNewTake) {
  // The rescue folder is under HOME, which fake_audio sets.
  unsetenv("XDG_DATA_HOME");
  testing::small_file_system disk(dir.path / "wav", 1 << 20);
  start();
  state().settings.sample_rate = 8000;
  {
    fake_audio audio(raw_bytes(testing::test_signal_int16(8000, 8000)));
    record(take_side::left, "1");
    ASSERT_EQ(testing::told_after_saving(status(), "wav/0_L_0.wav"), "");
  }
  const std::string earlier = read_file(wav("0_L_0.wav"));
  std::string rescued;
  {
    slow_audio audio(raw_bytes(testing::test_signal_int16(2 * 8000, 8000)), 8000,
                     std::chrono::milliseconds(400));
    QTimer::singleShot(300, [&] { disk.fill_leaving(0); });  // someone else takes the room
    record(take_side::left, "2");
    const fs::path rescue = audio.audio.home.path / ".local/share/lemtaro/rescue";
    ASSERT_TRUE(fs::is_directory(rescue)) << status();
    rescued = fs::directory_iterator(rescue)->path().string();
  }
  EXPECT_EQ(state().progress.last_take[take_side::left], "wav/0_L_0.wav");
  fs::remove(wav("filler"));  // room for a band file again
  expect_no_new_take(earlier, rescued);
  expect_a_saved_take_enhanced();
}

TEST_F(RecordTest, AfterATakeThatNoFolderCouldHoldTheEnhancedButtonSaysThereIsNoNewTake) {
  state().settings.sample_rate = 8000;
  {
    fake_audio audio(raw_bytes(testing::test_signal_int16(8000, 8000)));
    record(take_side::left, "1");
    ASSERT_EQ(testing::told_after_saving(status(), "wav/0_L_0.wav"), "");
  }
  const std::string earlier = read_file(wav("0_L_0.wav"));
  {
    // The limit holds for the rescue folder too: what reached the disk stays
    // under a temporary name in the take folder.
    fake_audio audio(raw_bytes(testing::test_signal_int16(8 * 8000, 8000)));
    testing::file_size_limit limit(64 * 1024);
    record(take_side::left, "8");
  }
  ASSERT_NE(status().find("錄到的聲音也無法另存到救援資料夾"), std::string::npos) << status();
  expect_no_new_take(earlier, "wav/.0_L_0.wav.");
  expect_a_saved_take_enhanced();
}

TEST_F(RecordTest, WarnsAboutSilentAndClippedTakesButKeepsThem) {
  fake_audio audio(raw_bytes(std::vector<std::int16_t>(2 * 22050, 0)));
  record(take_side::left);
  EXPECT_NE(status().find("完全無聲"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(wav("0_L_0.wav")));

  std::vector<std::int16_t> loud = testing::test_signal_int16(2 * 22050, 22050);
  loud[100] = 32767;
  testing::write_file(audio.said, raw_bytes(loud));
  record(take_side::right);
  EXPECT_NE(status().find("削峰"), std::string::npos) << status();
  EXPECT_EQ(testing::data_bytes(read_file(wav("0_R_0.wav"))), raw_bytes(loud));
}

TEST_F(RecordTest, StatusLineCountsTheSecondsLeftThenSaysPlayingThenWhatWasSaved) {
  state().settings.sample_rate = 8000;
  // Half a second of sound every 0.4 s: the take arrives in about 1.6 s, and
  // the countdown's ticks at 0.5 s and 1 s find one second left.
  slow_audio audio(raw_bytes(testing::test_signal_int16(2 * 8000, 8000)), 8000,
                   std::chrono::milliseconds(400));
  std::vector<std::string> shown;
  std::set<QString> levels_while_recording;  // the meter's readings seen live
  bool marked_while_recording = false, mark_seen_otherwise = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (shown.empty() || shown.back() != status()) shown.push_back(status());
    const bool recording = status().rfind("錄音中", 0) == 0;
    if (!ui().input_level->isHidden() && recording)
      levels_while_recording.insert(ui().input_level->level_text());
    (recording ? marked_while_recording : mark_seen_otherwise) |= !ui().recording_mark->isHidden();
  });
  watch.start(10);
  record(take_side::left, "2");
  watch.stop();

  // The signal's peak is 80 % of full scale.
  EXPECT_EQ(status(), "已儲存 wav/0_L_0.wav（2.0 秒，峰值 −2 dBFS）");
  EXPECT_TRUE(marked_while_recording) << "no red mark while the take recorded";
  EXPECT_FALSE(mark_seen_otherwise) << "the red mark showed while nothing recorded";
  EXPECT_TRUE(ui().recording_mark->isHidden());
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0], "錄音中，剩 2 秒");
  EXPECT_NE(std::find(shown.begin(), shown.end(), "錄音中，剩 1 秒"), shown.end());
  EXPECT_EQ(shown.back(), "播放中");
  EXPECT_EQ(shown.size(), 3u) << "the countdown went back or skipped";
  // The level was on screen while the subject spoke: the signal's peak of
  // each tenth of a second, 80 % of full scale.
  EXPECT_TRUE(levels_while_recording.count(QStringLiteral("-1.9 dBFS")))
      << levels_while_recording.size() << " readings";
  EXPECT_TRUE(ui().input_level->isHidden());
  EXPECT_EQ(testing::data_bytes(read_file(wav("0_L_0.wav"))), audio.said);
}

}  // namespace
}  // namespace lemtaro
