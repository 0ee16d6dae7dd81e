// The enhanced-playback buttons in the real main window, through PortAudio
// and a file-backed ALSA device.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "audio/take_path.h"
#include "audio/wav_bytes.h"
#include "audio/wav_file.h"
#include "support/fake_audio.h"
#include "support/ui_support.h"

namespace fs = std::filesystem;

namespace lemtaro {
namespace {

using testing::devices;
using testing::fake_audio;
using testing::raw_bytes;
using testing::read_file;

/// Accepts every modal box that appears while it lives, noting its title and
/// texts, so a test can show that a box came or that none did.
struct modal_watch {
  // A modal box runs its own event loop inside the click that opened it, and the test's code waits
  // there. The timer still fires in that loop, so the box can be answered from here and the click
  // can return.
  modal_watch() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      // Noted before the box is answered, as title and texts joined by "|". Accepting hides the
      // box at once, so the next tick does not count it a second time.
      seen.push_back(testing::title_of(modal) + "|" + testing::label_texts(modal));
      // The cast gives null for a modal widget that is not a dialog and so has no accept(); such a
      // widget is closed.
      if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->accept();
      } else {
        modal->close();
      }
    });
    timer.start(5);
  }
  // The slot holds a pointer to this object. QTimer cannot be copied, so the watch cannot be
  // either, and the connection ends when the timer is destroyed.
  QTimer timer;
  std::vector<QString> seen;
};

// Tests act through real button clicks and read the result from the status line, the take folder
// and the bytes played. Three pairs are set up by default, and start() can be called again for
// another number.
class EnhancedTest : public ::testing::Test {
 protected:
  void SetUp() override { start(3); }

  void start(int pairs) {
    // The old window goes before the kit it was started from is rewritten.
    window.reset();
    testing::write_kit_with_pairs(dir.path, pairs);
    window = std::make_unique<testing::started_window>(dir.path);
  }

  run& state() { return window->state; }
  main_window& ui() { return window->ui; }
  std::string status() { return ui().status_line->text().toStdString(); }
  fs::path wav(const std::string& name) { return dir.path / "wav" / name; }

  // Makes a two-second take and checks that it was saved without complaint. A failed check leaves
  // this function but not the test that called it. The take is also played back, so tests that
  // compare later playback delete the played file first.
  void record(take_side side) {
    ui().duration_field->setText("2");
    ui().record_button[side]->click();
    ASSERT_EQ(testing::told_after_saving(status(), state().progress.last_take[side]), "");
  }
  void enhance(take_side side) { ui().enhanced_button[side]->click(); }
  /// Files in the take folder itself (its session log lives in a subfolder).
  std::size_t files_in_wav() {
    // Each regular file adds one and a folder adds zero. The take folder has to exist already,
    // because the iterator throws on a missing one.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path / "wav"))
      files += entry.is_regular_file();
    return files;
  }

  testing::temp_dir dir;
  std::unique_ptr<testing::started_window> window;
};

TEST_F(EnhancedTest, WithoutATakeNothingIsMadeOrPlayed) {
  fake_audio audio;
  enhance(take_side::left);
  EXPECT_NE(status().find("左側還沒有錄音"), std::string::npos) << status();
  enhance(take_side::right);
  EXPECT_NE(status().find("右側還沒有錄音"), std::string::npos) << status();

  // No such file was made in this test; naming it as the last take gives the same state as a
  // recording deleted afterwards.
  state().progress.last_take[take_side::right] = "wav/0_R_9.wav";  // recorded once, since deleted
  enhance(take_side::right);
  EXPECT_NE(status().find("右側最後一次的錄音「wav/0_R_9.wav」不見了"), std::string::npos)
      << status();
  EXPECT_EQ(files_in_wav(), 0u);
  EXPECT_EQ(audio.played_bytes(), "");
}

TEST_F(EnhancedTest, MakesTheBandFileOfTheLastTakeAndPlaysIt) {
  fake_audio audio(raw_bytes(testing::test_signal_int16(2 * 22050, 22050)));
  record(take_side::left);
  // Recording has already played the take once; without this the comparison below could meet those
  // bytes instead of the enhanced ones.
  fs::remove(audio.played);

  enhance(take_side::left);
  EXPECT_EQ(status(), "");
  const std::string band = read_file(wav("0_L_0_band.wav"));
  const auto header = testing::parse_header(band);
  // Format tag 1 is plain PCM in a WAV header. The data length follows from two seconds: 2 × 22050
  // samples of two bytes, 88200 bytes.
  EXPECT_EQ(header.format_tag, 1);
  EXPECT_EQ(header.bits, 16);
  EXPECT_EQ(header.rate, 22050u);
  EXPECT_EQ(header.data_bytes, 2 * 22050u * 2);
  EXPECT_EQ(audio.played_bytes(), testing::data_bytes(band));
  // The band file must not become the last take, or the next press would enhance a sound that was
  // already enhanced.
  EXPECT_EQ(state().progress.last_take[take_side::left], "wav/0_L_0.wav");
  EXPECT_EQ(files_in_wav(), 2u);

  // Pressing again rebuilds the same band file from the same take.
  fs::remove(audio.played);
  enhance(take_side::left);
  EXPECT_EQ(read_file(wav("0_L_0_band.wav")), band);
  EXPECT_EQ(audio.played_bytes(), testing::data_bytes(band));
}

TEST_F(EnhancedTest, PlaysTheBandFileAsFloatsWhenFloat32IsSet) {
  // Set before the take is made, so the recording, the band file and the playback are all in float
  // samples.
  state().settings.sample_format = sample_type::float32;
  fake_audio audio(raw_bytes(testing::test_signal_float(2 * 22050, 22050)));
  record(take_side::right);
  fs::remove(audio.played);
  enhance(take_side::right);
  EXPECT_EQ(status(), "");
  // std::get throws if the band file came back with another sample type, so this also checks the
  // type that was read.
  const sound band = read_wav(wav("0_R_0_band.wav").string(), sample_type::float32);
  EXPECT_EQ(testing::samples_of<float>(audio.played_bytes()),
            std::get<std::vector<float>>(band.samples));
}

TEST_F(EnhancedTest, PlaysAtTheTakesRateAfterTheRateWasChanged) {
  fake_audio audio(raw_bytes(testing::test_signal_int16(2 * 16000, 16000)));
  // The take is made at 16000 Hz and the setting is changed afterwards, so the two rates differ
  // when the button is pressed.
  state().settings.sample_rate = 16000;
  record(take_side::left);
  state().settings.sample_rate = 44100;
  // The loudspeaker file gets a WAV header this time, which shows the rate.
  testing::write_file(audio.home.path / ".asoundrc",
                      "pcm.!default {\n  type asym\n  playback.pcm {\n    type file\n"
                      "    slave.pcm { type null }\n    file \"" +
                          audio.played.string() + "\"\n    format \"wav\"\n  }\n}\n");
  enhance(take_side::left);
  EXPECT_EQ(status(), "");
  // Playback has to follow the rate of the take. At 44100 Hz the same samples would run about 2.8
  // times too fast.
  EXPECT_EQ(testing::parse_header(read_file(audio.played)).rate, 16000u);
  EXPECT_EQ(state().settings.sample_rate, 44100);
}

TEST_F(EnhancedTest, UsesTheSidesLastTakeEvenFromAnEarlierPair) {
  fake_audio audio(raw_bytes(testing::test_signal_int16(2 * 22050, 22050)));
  ui().next_button->click();
  const std::string first_item = value_text(state().progress.item);
  // The take belongs to the second pair, and the next click moves on to the third. The band file
  // must be named after the pair of the take, not the one on the screen.
  record(take_side::right);
  ui().next_button->click();
  ASSERT_NE(value_text(state().progress.item), first_item);
  enhance(take_side::right);
  EXPECT_EQ(status(), "");
  EXPECT_TRUE(fs::exists(wav("0_R_" + first_item + "_band.wav")));
}

TEST_F(EnhancedTest, EndBoxComesOnTheRightOnceNextIsDisabled) {
  // With a single pair, one press of the next button reaches the end and disables it, which is the
  // condition for the box.
  start(1);
  ui().next_button->click();
  ASSERT_FALSE(ui().next_button->isEnabled());
  fake_audio audio(raw_bytes(testing::test_signal_int16(2 * 22050, 22050)));
  record(take_side::left);
  record(take_side::right);

  modal_watch watch;
  enhance(take_side::left);
  EXPECT_EQ(status(), "");
  EXPECT_TRUE(watch.seen.empty()) << "a box on the left";

  enhance(take_side::right);
  EXPECT_EQ(status(), "");
  ASSERT_EQ(watch.seen.size(), 1u);
  EXPECT_EQ(watch.seen[0], QStringLiteral("The end|作業結束，請檢視錄音音檔!"));

  enhance(take_side::right);  // and at every later press
  EXPECT_EQ(watch.seen.size(), 2u);
}

TEST_F(EnhancedTest, NoEndBoxWhileNextIsEnabledOrAfterAFailedPlayback) {
  fake_audio audio(raw_bytes(testing::test_signal_int16(2 * 22050, 22050)));
  record(take_side::right);
  {
    modal_watch watch;
    enhance(take_side::right);
    EXPECT_EQ(status(), "");
    EXPECT_TRUE(watch.seen.empty());
  }
  // Sets the condition for the end box directly, so the failed playback below is what has to hold
  // it back.
  ui().next_button->setEnabled(false);  // as after the last pair
  {
    // Takes the place of the outer devices within this block and offers an input but no output, so
    // that playing must fail.
    fake_audio no_speaker(raw_bytes(testing::test_signal_int16(100, 22050)), devices::input_only);
    modal_watch watch;
    enhance(take_side::right);
    EXPECT_NE(status().find("沒有預設的輸出裝置"), std::string::npos) << status();
    EXPECT_TRUE(fs::exists(wav("0_R_0_band.wav")));
    EXPECT_TRUE(watch.seen.empty());
  }
}

TEST_F(EnhancedTest, NeverWritesTheBandFileOverTheTakeOfAnotherItem) {
  // Item 7's band file would have the name of item 7_band's take.
  window.reset();
  // The left take of item 7 is 0_L_7.wav and its band file 0_L_7_band.wav, which is also the name
  // of the left take of item 7_band.
  testing::write_kit(dir.path,
                     "itemno,picname1,showord1,picname2,showord2\n"
                     "7,a.png,甲,b.png,乙\n7_band,b.png,丙,a.png,丁\n");
  for (const char* picture : {"pic/a.png", "pic/b.png"})
    testing::write_picture(dir.path / picture, 40, 30);
  window = std::make_unique<testing::started_window>(dir.path);
  fake_audio audio;
  // Both takes are written directly, with different lengths, 22050 and 44100 samples, so an
  // overwritten file would not go unnoticed.
  write_wav(wav("0_L_7_band.wav").string(), sound{22050, testing::test_signal_int16(22050, 22050)});
  write_wav(wav("0_L_7.wav").string(), sound{22050, testing::test_signal_int16(44100, 22050)});
  const std::string other_take = read_file(wav("0_L_7_band.wav"));
  // The files were not recorded through the window, so the last take has to be named by hand.
  state().progress.last_take[take_side::left] = "wav/0_L_7.wav";

  enhance(take_side::left);
  EXPECT_NE(status().find("「wav/0_L_7.wav」的增強版音檔會取代題號「7_band」的錄音"
                          "「wav/0_L_7_band.wav」"),
            std::string::npos)
      << status();
  // The refusal must come before anything is written: the other take keeps its bytes, no third
  // file appears and nothing is played.
  EXPECT_EQ(read_file(wav("0_L_7_band.wav")), other_take);
  EXPECT_EQ(files_in_wav(), 2u);
  EXPECT_EQ(audio.played_bytes(), "");
}

}  // namespace
}  // namespace lemtaro
