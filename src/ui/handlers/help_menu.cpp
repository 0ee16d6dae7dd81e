#include "ui/handlers/help_menu.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>
#include <vector>

#include "core/message.h"
#include "core/regular_file.h"
#include "ui/support/messages.h"
#include "ui/window/main_window.h"

namespace lemtaro {
namespace {

/// The size of a picture a text document loaded: a pixmap, an image, or the
/// bytes of its file.
QSize picture_size(const QVariant& resource) {
  switch (resource.typeId()) {
    case QMetaType::QPixmap:
      return resource.value<QPixmap>().size();
    case QMetaType::QImage:
      return resource.value<QImage>().size();
    default:
      return QImage::fromData(resource.toByteArray()).size();
  }
}

/// Scales the pictures of `page` that are wider than `width` pixels down to
/// that width: the manual's screenshots are wider than a window on a small
/// screen, and a text browser knows no max-width.
void fit_pictures(QTextDocument& page, int width) {
  struct picture_at {
    int position;
    QTextImageFormat format;
  };
  std::vector<picture_at> too_wide;
  for (QTextBlock block = page.begin(); block.isValid(); block = block.next()) {
    for (auto part = block.begin(); !part.atEnd(); ++part) {
      QTextImageFormat format = part.fragment().charFormat().toImageFormat();
      if (!format.isValid()) continue;
      const QSize size =
          picture_size(page.resource(QTextDocument::ImageResource, QUrl(format.name())));
      if (size.width() <= width) continue;
      format.setWidth(width);
      format.setHeight(static_cast<double>(size.height()) * width / size.width());
      too_wide.push_back({part.fragment().position(), format});
    }
  }
  for (const picture_at& picture : too_wide) {
    QTextCursor cursor(&page);
    cursor.setPosition(picture.position);
    cursor.setPosition(picture.position + 1, QTextCursor::KeepAnchor);
    cursor.setCharFormat(picture.format);
  }
}

/// `html` with its figures and their captions as blocks of their own: a text
/// browser knows neither element and would run a picture into the text
/// around it.
QString as_blocks(QString html) {
  static const QRegularExpression figure(QStringLiteral("<(/?)figure\\b"));
  static const QRegularExpression caption(QStringLiteral("<(/?)figcaption\\b"));
  return html.replace(figure, QStringLiteral("<\\1div")).replace(caption, QStringLiteral("<\\1p"));
}

}  // namespace

QString instructions_text() {
  return QStringList{
      // Takes are never overwritten: an earlier one is moved to wav/earlier/.
      QStringLiteral("1.預設資料檔為lemtaro.csv，需先在此檔中設定選項圖片和顯示的詞語文字，"
                     "並在pic檔案夾中放相應圖檔。重錄時先前的錄音會保留在wav/earlier/，"
                     "不會被覆寫，音檔目錄不必清空。"),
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
         QStringLiteral(" 歡迎提供意見與指教，聯絡信箱：") + QString::fromUtf8(LEMTARO_EMAIL) +
         QStringLiteral("\n\n版本 ") + QStringLiteral(LEMTARO_VERSION);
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
  throw failure(message_id::manual_missing, {installed.string(), build_manual});
}

void show_manual_window(QWidget* parent, const std::string& path) {
  // Read here rather than by the browser, which would show an empty page
  // for a file it cannot read.
  QFile file;
  file_descriptor opened = open_regular_file(path, message(message_id::cannot_read_file, {path}));
  if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    throw failure(message_id::cannot_read_file, {path, file.errorString().toStdString()});
  opened.release();
  const QByteArray page = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw failure(message_id::cannot_read_file, {path, file.errorString().toStdString()});

  QDialog window(parent);
  window.setWindowTitle(QStringLiteral("說明文件"));
  auto* browser = new QTextBrowser(&window);
  browser->setOpenExternalLinks(true);
  browser->setHtml(as_blocks(QString::fromUtf8(page)));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &window);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(browser);
  layout->addWidget(buttons);
  // Most of the screen: the manual is long and has pictures of the window.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize room = screen->availableSize();
    window.resize(room.width() * 3 / 4, room.height() * 9 / 10);
  }
  // Room for the page's margins and the scroll bar beside the pictures.
  fit_pictures(*browser->document(), window.width() - 80);
  window.exec();
}

void open_manual(const std::string& program_dir, const std::string& build_manual,
                 const page_opener& open_in_browser) {
  QWidget* over = QApplication::activeWindow();
  try {
    const std::string manual = manual_path(program_dir, build_manual);
    if (open_in_browser(QUrl::fromLocalFile(QString::fromStdString(manual)))) return;
    // No web browser on this desktop: the program shows the page itself.
    show_manual_window(over, manual);
  } catch (const failure& not_shown) {
    // The examiner asked for help: a line in the status line is too easily
    // missed. The handler's report follows.
    QMessageBox::warning(over, QStringLiteral("說明文件"), examiner_text(not_shown.said()));
    throw;
  }
}

void open_manual() {
  open_manual(QCoreApplication::applicationDirPath().toStdString(), LEMTARO_BUILD_MANUAL,
              [](const QUrl& page) { return QDesktopServices::openUrl(page); });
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
