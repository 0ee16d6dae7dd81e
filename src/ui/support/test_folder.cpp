#include "ui/support/test_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QStringList>
#include <cerrno>
#include <iostream>

#include "core/message.h"
#include "ui/support/messages.h"

namespace lemtaro {

std::vector<std::string> missing_test_files(const std::string& folder) {
  std::vector<std::string> missing;
  for (const std::string& file : TEST_FOLDER_FILES) {
    // Only looked at, never opened: a named pipe in its place must not block
    // the chooser. Something there that is not a file is left to start-up,
    // which says what it is.
    struct stat status {};
    const std::string path = folder + "/" + file;
    if (lstat(path.c_str(), &status) != 0 && errno == ENOENT) missing.push_back(file);
  }
  return missing;
}

QString not_a_test_folder_text(const std::vector<std::string>& missing) {
  QStringList names;
  for (const std::string& file : missing) names << QString::fromStdString(file);
  return examiner_text(message(message_id::not_a_test_folder))
      .arg(names.join(examiner_text(message(message_id::list_separator))));
}

folder_asking folder_dialogs() {
  return {[](const QString& opening_at) {
            return QFileDialog::getExistingDirectory(nullptr, QStringLiteral("選擇測驗資料夾"),
                                                     opening_at, QFileDialog::ShowDirsOnly);
          },
          [](const QString& refusal) {
            QMessageBox::warning(nullptr, QStringLiteral("選擇測驗資料夾"), refusal);
          }};
}

std::optional<std::string> choose_test_folder(const std::optional<std::string>& start,
                                              const folder_asking& asking) {
  QSettings settings;
  QString opening_at =
      start ? QString::fromStdString(*start)
            : settings.value(QLatin1String(LAST_FOLDER_KEY), QDir::homePath()).toString();
  for (;;) {
    const QString chosen = asking.ask(opening_at);
    if (chosen.isEmpty()) return std::nullopt;
    const std::vector<std::string> missing = missing_test_files(chosen.toStdString());
    if (missing.empty()) {
      settings.setValue(QLatin1String(LAST_FOLDER_KEY), chosen);
      return chosen.toStdString();
    }
    std::cerr << "lemtaro: " << chosen.toStdString() << " is not a test folder\n";
    asking.refuse(not_a_test_folder_text(missing));
    opening_at = chosen;
  }
}

void enter_test_folder(const std::string& folder) {
  if (chdir(folder.c_str()) != 0) {
    fail_on_file(message_id::cannot_enter_folder, folder, errno);
  }
}

}  // namespace lemtaro
