#include "ui/handlers/help_menu.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <stdexcept>

#include "ui/window/main_window.h"

namespace lemtaro {

QString instructions_text() {
  return QStringList{
      QStringLiteral("1.預設資料檔為lemtaro.csv，需先在此檔中設定選項圖片和顯示的詞語文字，"
                     "並在pic檔案夾中放相應圖檔，並檢查或清空音檔目錄(將覆寫檔案)。"),
      QStringLiteral(" 2.csv檔可在notepad++可直接更改與儲存，若欲在notepad編寫，則用[另存為]，"
                     "編碼選UTF8，再存檔。若欲在Excel中編寫，則程序較複雜，請另見說明文件。"),
      QStringLiteral(" 3.測試開始之前需先設定受試者編號，設定後會依照受試者編號設定音檔名稱。"),
      QStringLiteral(" 4.增強版錄音是使用Praat的Deepen_band_modulation功能增強3000-8000Hz的"
                     "信號噪音成分"),
  }
      .join(QLatin1Char('\n'));
}

QString about_text() {
  return QStringLiteral("本程式由") + QString::fromUtf8(LEMTARO_INSTITUTE) +
         QStringLiteral("（指導教授：") + QString::fromUtf8(LEMTARO_PROFESSOR) +
         QStringLiteral("）開發。") + QLatin1Char('\n') +
         QStringLiteral(" 歡迎提供意見與指教，聯絡信箱：") + QString::fromUtf8(LEMTARO_EMAIL);
}

void show_instructions(main_window& ui) {
  QMessageBox::information(ui.window, QStringLiteral("注意事項"), instructions_text());
}

void show_about(main_window& ui) {
  QMessageBox::information(ui.window, QStringLiteral("關於"), about_text());
}

std::string manual_path(const std::string& program_dir, const std::string& build_manual) {
  namespace fs = std::filesystem;
  const fs::path installed =
      (fs::path(program_dir) / ".." / "share" / "doc" / "lemtaro" / "manual.html")
          .lexically_normal();
  std::error_code error;
  if (fs::is_regular_file(installed, error)) return installed.string();
  if (fs::is_regular_file(build_manual, error)) return build_manual;
  throw std::runtime_error("the manual is missing: neither \"" + installed.string() + "\" nor \"" +
                           build_manual + "\" exists");
}

void open_manual() {
  const std::string manual =
      manual_path(QCoreApplication::applicationDirPath().toStdString(), LEMTARO_BUILD_MANUAL);
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(manual)))) {
    throw std::runtime_error("cannot open the manual \"" + manual +
                             "\": the desktop has no program to show it (xdg-open)");
  }
}

void build_help_menu(main_window& ui) {
  ui.instructions_entry = ui.help_menu->addAction(QStringLiteral("使用說明"));
  ui.about_entry = ui.help_menu->addAction(QStringLiteral("關於"));
  ui.manual_entry = ui.help_menu->addAction(QStringLiteral("說明文件"));
  ui.quit_entry = ui.help_menu->addAction(QStringLiteral("退出"));
}

void quit_program() {
  // Closing every window first takes the audio-format window along with the
  // main window; quit then ends the event loop even if start-up is not
  // listening for the last window to close.
  QApplication::closeAllWindows();
  QApplication::quit();
}

}  // namespace lemtaro
