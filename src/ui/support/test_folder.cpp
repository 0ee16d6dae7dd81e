#include "ui/support/test_folder.h"

#include <unistd.h>

#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace lemtaro {

std::optional<std::string> choose_test_folder(const std::optional<std::string>& start) {
  QSettings settings;
  const QString opening_at =
      start ? QString::fromStdString(*start)
            : settings.value(QLatin1String(LAST_FOLDER_KEY), QDir::homePath()).toString();
  const QString chosen = QFileDialog::getExistingDirectory(
      nullptr, QStringLiteral("選擇測驗資料夾"), opening_at, QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty()) return std::nullopt;
  settings.setValue(QLatin1String(LAST_FOLDER_KEY), chosen);
  return chosen.toStdString();
}

void enter_test_folder(const std::string& folder) {
  if (chdir(folder.c_str()) != 0) {
    throw std::runtime_error("cannot enter the folder \"" + folder + "\": " + std::strerror(errno));
  }
}

}  // namespace lemtaro
