// Audio devices on the real window, through PortAudio and file-backed ALSA
// devices: the choice in "音訊裝置" used by the next take and remembered after
// a restart, the fallback for a device that is gone, the microphone test,
// the live level while recording, and the examiner's words for a missing
// microphone.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "audio/wav_bytes.h"
#include "support/fake_audio.h"
#include "support/ui_support.h"
#include "ui/handlers/audio_devices.h"
#include "ui/menu_test_support.h"
#include "ui/window/level_meter.h"

namespace fs = std::filesystem;

namespace lemtaro::testing {
namespace {

/// ALSA's default device plus a USB microphone and headphones of their own,
/// each reading from or writing to its own file.
struct two_device_audio {
  // HOME is redirected before a test opens audio, because ALSA reads the user's .asoundrc from the
  // home folder. The old value is copied into a string first, since the pointer from getenv may no
  // longer be valid after setenv.
  two_device_audio() {
    if (const char* old = std::getenv("HOME")) previous_home = old;
    setenv("HOME", home.path.c_str(), 1);
    write_config(true);
  }
  // HOME goes back to what it was. A variable that was not set is removed again rather than set to
  // "", because programs tell the two apart.
  ~two_device_audio() {
    if (previous_home) {
      setenv("HOME", previous_home->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }
  /// Rewrites .asoundrc, with or without the USB microphone.
  void write_config(bool with_usb_microphone) {
    std::ostringstream conf;
    // The default device is two devices in one: playback goes to a file over a null sink, and
    // capture takes its samples from the infile. The capture side also needs a file to write to,
    // and /dev/null discards that copy. The raw format adds no header, so the files can be
    // compared with sample bytes directly.
    conf << "pcm.!default {\n  type asym\n"
         << "  playback.pcm { type file slave.pcm { type null } file \"" << default_played.string()
         << "\" format \"raw\" }\n"
         << "  capture.pcm { type file slave.pcm { type null } file \"/dev/null\" infile \""
         << default_said.string() << "\" format \"raw\" }\n}\n";
    // Leaving this block out is how a test unplugs the microphone: the name usbmic is then not
    // defined for ALSA, while its sample file stays on disk for a later reconnection.
    if (with_usb_microphone) {
      conf << "pcm.usbmic { type file slave.pcm { type null } file \"/dev/null\" infile \""
           << usb_said.string() << "\" format \"raw\" }\n";
    }
    conf << "pcm.headphones { type file slave.pcm { type null } file \""
         << headphones_played.string() << "\" format \"raw\" }\n";
    write_file(home.path / ".asoundrc", conf.str());
  }
  // A device that was not played to may have no file, so a missing file reads as "". Tests can
  // then compare with "" to show that nothing was played.
  static std::string bytes_of(const fs::path& file) {
    return fs::exists(file) ? read_file(file) : std::string();
  }

  temp_dir home;
  // These paths are built from home.path, so home must stay declared above them: members are
  // initialised in the order of their declaration.
  fs::path default_said = home.path / "default_said.raw";
  fs::path default_played = home.path / "default_played.raw";
  fs::path usb_said = home.path / "usb_said.raw";
  fs::path headphones_played = home.path / "headphones_played.raw";
  // Without a value when HOME was not set at all, which differs from HOME set to an empty string.
  std::optional<std::string> previous_home;
};

/// A step that picks the named devices ("" for the default) in the dialog
/// "音訊裝置" and confirms with a click, recording what it offered.
modal_script::step choose_devices(QString input, QString output, QStringList& offered_inputs,
                                  QStringList* preselected = nullptr) {
  // The step runs later, while the dialog is open, so the names and the preselected pointer are
  // copied into it. offered_inputs stays a reference to the caller's list, which therefore has to
  // outlive the script, as does the list behind preselected.
  return [=, &offered_inputs](QWidget* modal) {
    EXPECT_EQ(modal->windowTitle(), QStringLiteral("音訊裝置"));
    auto* in = modal->findChild<QComboBox*>(QStringLiteral("input_device_choice"));
    auto* out = modal->findChild<QComboBox*>(QStringLiteral("output_device_choice"));
    // A failed ASSERT here leaves this step alone, not the test that runs it; the test goes on
    // after the step and has to check the outcome itself.
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    // The entries are appended, so a list passed to a second dialog holds the entries of both.
    for (int i = 0; i < in->count(); ++i) offered_inputs << in->itemText(i);
    // Read before the indexes are changed below; afterwards it would give the new choice instead
    // of what the dialog opened with.
    if (preselected) *preselected = {in->currentData().toString(), out->currentData().toString()};
    // The search goes by the data behind an entry, not its visible text: the default is shown as
    // 系統預設 but carries "". An unknown device gives -1, which the checks below turn into a failure
    // that names it.
    const int in_at = in->findData(input);
    const int out_at = out->findData(output);
    ASSERT_GE(in_at, 0) << "no input device " << input.toStdString();
    ASSERT_GE(out_at, 0) << "no output device " << output.toStdString();
    in->setCurrentIndex(in_at);
    out->setCurrentIndex(out_at);
    // Confirmed with the mouse: pressing 確定 does not give it the keyboard.
    QPushButton* ok = modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // Press and release are separate so that the focus can be looked at in between. The button
    // counts as clicked at the release, and the dialog is still open until then.
    QTest::mousePress(ok, Qt::LeftButton);
    EXPECT_NE(modal->focusWidget(), ok);
    QTest::mouseRelease(ok, Qt::LeftButton);
  };
}

// Each test begins with no remembered device and a kit of two pairs. A test calls start() itself,
// after its audio devices are set up, and may call it again to act out a restart; the folder and
// the saved settings survive that, the window does not.
class AudioDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings(QString::fromLatin1(SETTINGS_ORGANISATION), QString::fromLatin1(SETTINGS_PROGRAM))
        .clear();
    write_kit_with_pairs(dir.path, 2);
  }
  // The window is destroyed before the settings are cleared, so the clearing comes last and the
  // next test finds no device left over from this one.
  void TearDown() override {
    app.reset();
    QSettings(QString::fromLatin1(SETTINGS_ORGANISATION), QString::fromLatin1(SETTINGS_PROGRAM))
        .clear();
  }
  void start() {
    // The old window must be gone before the new one is built. Assigning the new one directly
    // would construct it while the old one still existed, which is no restart.
    app.reset();
    // Collects what the program writes to std::cerr while it starts; err keeps the text for the
    // test after the capture ends with this function.
    stream_capture err_capture(std::cerr);
    app = std::make_unique<started_window>(dir.path);
    err = err_capture.str();
  }
  // The take lasts one second, which is 22050 samples at 22050 Hz, the length of the signals the
  // tests prepare. Tests look at the status and the files as soon as this returns, so they depend
  // on click() coming back after the take is finished.
  void record(take_side side) {
    app->ui.duration_field->setText(QStringLiteral("1"));
    app->ui.record_button[side]->click();
  }
  QString status() const { return app->ui.status_line->text(); }
  fs::path wav(const std::string& name) const { return dir.path / "wav" / name; }

  // Declared before app so that the folder outlives the window that works in it, since members are
  // destroyed in reverse order.
  temp_dir dir;
  std::unique_ptr<started_window> app;
  std::string err;
};

TEST_F(AudioDevices, ChosenDevicesServeTheNextTakeAndAreRememberedAfterARestart) {
  two_device_audio audio;
  // The two inputs carry different samples, so the content of a take shows which device it was
  // read from.
  const auto usb = test_signal_int16(22050, 22050);
  const std::vector<std::int16_t> default_input(22050, 1000);
  write_file(audio.usb_said, raw_bytes(usb));
  write_file(audio.default_said, raw_bytes(default_input));
  start();
  // An empty name stands for the system's default device.
  EXPECT_EQ(app->state.settings.input_device, "");
  EXPECT_EQ(app->state.settings.output_device, "");

  QStringList offered;
  {
    modal_script script({choose_devices("usbmic", "headphones", offered)});
    app->ui.audio_devices_entry->trigger();
    script.expect_done();
  }
  EXPECT_EQ(offered.front(), QStringLiteral("系統預設"));
  EXPECT_TRUE(offered.contains(QStringLiteral("usbmic"))) << offered.join(", ").toStdString();
  EXPECT_EQ(app->state.settings.input_device, "usbmic");
  EXPECT_EQ(app->state.settings.output_device, "headphones");
  EXPECT_EQ(status(), QStringLiteral("輸入裝置：usbmic；輸出裝置：headphones"));

  record(take_side::left);
  ASSERT_EQ(testing::told_after_saving(status(), "wav/0_L_0.wav"), "");
  // The samples are compared without the WAV header: 22050 samples of two bytes, so 44100 bytes,
  // must arrive unchanged. The take is played back after recording, which is why the same bytes
  // are expected at the headphones and none at the default output.
  EXPECT_TRUE(data_bytes(read_file(wav("0_L_0.wav"))) == raw_bytes(usb));
  EXPECT_TRUE(two_device_audio::bytes_of(audio.headphones_played) == raw_bytes(usb));
  EXPECT_TRUE(two_device_audio::bytes_of(audio.default_played) == "");

  // A restart finds both devices again.
  start();
  EXPECT_EQ(err, "");
  EXPECT_EQ(app->state.settings.input_device, "usbmic");
  EXPECT_EQ(app->state.settings.output_device, "headphones");
  EXPECT_EQ(status(), QString());
  // Removed so that the bytes compared below can come from this take's playback alone.
  fs::remove(audio.headphones_played);
  record(take_side::right);
  ASSERT_EQ(testing::told_after_saving(status(), "wav/0_R_0.wav"), "");
  EXPECT_TRUE(data_bytes(read_file(wav("0_R_0.wav"))) == raw_bytes(usb));
  EXPECT_TRUE(two_device_audio::bytes_of(audio.headphones_played) == raw_bytes(usb));

  // Back to the system's defaults; the dialog opens on the devices in use.
  QStringList preselected;
  modal_script back({choose_devices("", "", offered, &preselected)});
  app->ui.audio_devices_entry->trigger();
  back.expect_done();
  EXPECT_EQ(preselected, (QStringList{"usbmic", "headphones"}));
  // This second left take of the pair gets the name 0_L_0.wav again, so the file must now hold the
  // default device's samples and no longer those of the USB microphone.
  record(take_side::left);
  EXPECT_TRUE(data_bytes(read_file(wav("0_L_0.wav"))) == raw_bytes(default_input));
  EXPECT_TRUE(two_device_audio::bytes_of(audio.default_played) == raw_bytes(default_input));
}

TEST_F(AudioDevices, ARememberedDeviceThatIsGoneFallsBackToTheDefaultWithAMessage) {
  two_device_audio audio;
  write_file(audio.usb_said, raw_bytes(test_signal_int16(22050, 22050)));
  const std::vector<std::int16_t> default_input(22050, -2000);
  write_file(audio.default_said, raw_bytes(default_input));
  start();
  QStringList offered;
  modal_script script({choose_devices("usbmic", "headphones", offered)});
  app->ui.audio_devices_entry->trigger();
  script.expect_done();

  audio.write_config(false);  // the USB microphone is unplugged
  start();
  // The fallback works for each direction by itself: the missing input becomes the default while
  // the output keeps its remembered device.
  EXPECT_EQ(app->state.settings.input_device, "");
  EXPECT_EQ(app->state.settings.output_device, "headphones");
  EXPECT_EQ(status(), QStringLiteral("上次選的輸入裝置「usbmic」沒有連接，改用系統預設的輸入裝置"));
  // The whole text is compared, so a second message at the start would fail the test as well.
  EXPECT_EQ(err,
            "lemtaro: the remembered input device \"usbmic\" is not connected; the system's "
            "default input device is used\n");
  record(take_side::left);
  EXPECT_TRUE(data_bytes(read_file(wav("0_L_0.wav"))) == raw_bytes(default_input));

  // Still remembered: plugged in again, it is used again.
  audio.write_config(true);
  // The input setting was empty during the fallback and a take was made with it, yet neither may
  // replace the saved name; otherwise this start would come up with the default.
  start();
  EXPECT_EQ(app->state.settings.input_device, "usbmic");
  EXPECT_EQ(status(), QString());
}

TEST_F(AudioDevices, ADeviceChosenThenUnpluggedFailsTheTakeByName) {
  two_device_audio audio;
  write_file(audio.usb_said, raw_bytes(test_signal_int16(22050, 22050)));
  start();
  QStringList offered;
  modal_script script({choose_devices("usbmic", "", offered)});
  app->ui.audio_devices_entry->trigger();
  script.expect_done();
  // There is no restart between the choice and the unplugging, so the fallback at the start does
  // not apply. The take must fail and name the device instead of silently recording from another
  // one.
  audio.write_config(false);
  stream_capture err_capture(std::cerr);
  record(take_side::left);
  EXPECT_EQ(status(), QStringLiteral("錯誤：輸入裝置「usbmic」沒有連接"));
  EXPECT_EQ(err_capture.str(), "lemtaro: the input device \"usbmic\" is not connected\n");
  // A device that cannot be opened must not leave an empty take behind.
  EXPECT_FALSE(fs::exists(wav("0_L_0.wav")));
}

// ---- Microphone test ------------------------------------------------------------

struct microphone_case {
  // Also the suffix of the test's name, where googletest accepts letters, digits and underscores.
  const char* name;
  std::vector<std::int16_t> said;
  const char* meter;   // the level meter's last reading
  bool clip_marked;    // the full-scale mark lit
  const char* status;  // the verdict
};

// googletest finds this by its name and argument type and uses it in failure messages; without it
// the struct would be printed as raw bytes.
void PrintTo(const microphone_case& c, std::ostream* out) { *out << c.name; }

// Fills the microphone test's whole length at 22050 Hz with samples of one size and alternating
// sign: 8000 gives 8000, -8000, 8000 and so on, so the peak is the same throughout. The value must
// not be -32768, whose negation does not fit in 16 bits.
std::vector<std::int16_t> constant(std::int16_t value) {
  std::vector<std::int16_t> samples(MICROPHONE_TEST_SECONDS * 22050, value);
  for (std::size_t i = 1; i < samples.size(); i += 2)
    samples[i] = static_cast<std::int16_t>(-value);
  return samples;
}

std::vector<std::int16_t> clipped_once() {
  std::vector<std::int16_t> samples = constant(8000);
  // Sample 100 comes about 4.5 ms after the start. The single full-scale sample is long past when
  // the meter takes its last reading, so the mark and the verdict have to remember it.
  samples[100] = 32767;
  return samples;
}

class MicrophoneTest : public AudioDevices,
                       public ::testing::WithParamInterface<microphone_case> {};

TEST_P(MicrophoneTest, ShowsTheLevelPlaysItBackAndSavesNothing) {
  const microphone_case& c = GetParam();
  fake_audio audio(raw_bytes(c.said));
  start();
  app->ui.microphone_test_entry->trigger();
  EXPECT_EQ(status(), QString::fromUtf8(c.status));
  // The meter is hidden again by now, but its last reading and its mark can still be asked for.
  EXPECT_EQ(app->ui.input_level->level_text(), QString::fromUtf8(c.meter));
  EXPECT_EQ(app->ui.input_level->clip_marked(), c.clip_marked);
  EXPECT_TRUE(app->ui.input_level->isHidden());
  EXPECT_TRUE(audio.played_bytes() == raw_bytes(c.said));
  // Only the session log lives in the take folder.
  for (const auto& entry : fs::directory_iterator(dir.path / "wav")) {
    EXPECT_EQ(entry.path().filename(), "sessions") << "the test saves no take";
  }
  // The enhanced buttons work from last_take, so the microphone test must not appear there as a
  // take.
  EXPECT_EQ(app->state.progress.last_take[take_side::left], "");
}

// Levels are relative to 32768: 16384 is half, 20·log10(0.5) = -6.0 dBFS; 33 gives -59.9, and 0
// has no logarithm and reads -∞. In the clipped case the meter ends on the samples of 8000, which
// is -12.2 dBFS, while the verdict still reports the one sample at 32767.
INSTANTIATE_TEST_SUITE_P(
    Inputs, MicrophoneTest,
    ::testing::Values(
        microphone_case{"half_scale", constant(16384), "-6.0 dBFS", false,
                        "麥克風測試：峰值 -6.0 dBFS，音量正常"},
        microphone_case{"muted", constant(0), "-∞ dBFS", false,
                        "麥克風測試：完全無聲，麥克風可能已靜音或未接上"},
        microphone_case{"very_quiet", constant(33), "-59.9 dBFS", false,
                        "麥克風測試：音量極低（峰值 -59.9 dBFS），麥克風可能已靜音或未接上"},
        microphone_case{"clipped", clipped_once(), "-12.2 dBFS", true,
                        "麥克風測試：音量過大，已達滿刻度（削峰），請降低音量或離麥克風遠一些"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- While recording ---------------------------------------------------------------

TEST_F(AudioDevices, TheLevelMeterShowsTheInputAboveTheRecordingSide) {
  // 8192 is a quarter of full scale, and 20·log10(0.25) gives the -12.0 dBFS expected below.
  fake_audio audio(raw_bytes(constant(8192)));
  start();
  EXPECT_TRUE(app->ui.input_level->isHidden());
  for (take_side side : BOTH_SIDES) {
    record(side);
    // A steady level is no answer, and the examiner is told so.
    ASSERT_TRUE(status().endsWith(QStringLiteral("沒有偵測到說話聲；錄音已儲存。")))
        << status().toStdString();
    EXPECT_EQ(app->ui.input_level->level_text(), QStringLiteral("-12.0 dBFS"));
    // The countdown beside it: a take of one second shows "1 秒" until its
    // last frame is in, and a tick on a slow machine may come after that.
    const QString caption = app->ui.input_level->caption_text();
    EXPECT_TRUE(caption == QStringLiteral("1 秒") || caption == QStringLiteral("0 秒"))
        << caption.toStdString();
    // Right of the red recording mark, within the button's width.
    EXPECT_EQ(app->ui.recording_mark->x(), app->ui.record_button[side]->x());
    // QRect::right() is x + width - 1, the last pixel inside. A mark at x 200 that is 20 wide ends
    // at 219, so the meter beside it starts at 220.
    EXPECT_EQ(app->ui.input_level->x(), app->ui.recording_mark->geometry().right() + 1);
    EXPECT_EQ(app->ui.input_level->geometry().right(),
              app->ui.record_button[side]->geometry().right());
    EXPECT_LT(app->ui.input_level->y(), app->ui.record_button[side]->y());
    EXPECT_TRUE(app->ui.input_level->isHidden()) << "hidden once the take is in";
  }
}

TEST_F(AudioDevices, MissingMicrophoneIsReportedInChineseWithEnglishOnStandardError) {
  fake_audio audio({}, devices::output_only);
  start();
  stream_capture err_capture(std::cerr);
  record(take_side::left);
  EXPECT_EQ(status(), QStringLiteral("錯誤：無法錄音：找不到麥克風（沒有預設的輸入裝置）"));
  // Compared before the microphone test is started below, so the text holds the message of the
  // take alone.
  EXPECT_EQ(err_capture.str(),
            "lemtaro: cannot record: no microphone found (no default input device)\n");
  app->ui.microphone_test_entry->trigger();
  EXPECT_EQ(status(), QStringLiteral("錯誤：無法錄音：找不到麥克風（沒有預設的輸入裝置）"));
}

}  // namespace
}  // namespace lemtaro::testing
