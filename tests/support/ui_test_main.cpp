// Entry of the widget tests: one QApplication for the whole program, on the
// offscreen platform with an 800x600 screen unless the caller chose another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM",
            "offscreen:configfile=" LEMTARO_SOURCE_DIR "/tests/offscreen-800x600.json");
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // Remembered settings (the audio devices) go to a folder of this run, never
  // to the tester's own.
  std::string settings_dir =
      (std::filesystem::temp_directory_path() / "lemtaro-settings-XXXXXX").string();
  if (mkdtemp(settings_dir.data())) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(settings_dir));
  }
  const int result = RUN_ALL_TESTS();
  std::filesystem::remove_all(settings_dir);
  return result;
}
