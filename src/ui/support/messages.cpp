#include "ui/support/messages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <iostream>
#include <vector>

namespace lemtaro {
namespace {

constexpr const char* CONTEXT = "lemtaro";

}  // namespace

void install_translation() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  auto* own = new QTranslator(QCoreApplication::instance());
  if (own->load(QStringLiteral(":/i18n/lemtaro_zh_TW.qm"))) {
    QCoreApplication::installTranslator(own);
  } else {
    std::cerr << "lemtaro: the Chinese translation is missing; messages are shown in English"
              << std::endl;
    delete own;
  }
  // Qt's own texts (the standard buttons of boxes and dialogs, the folder
  // chooser) come from Qt's translations, installed apart from Qt itself.
  const QString qt_folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* qt = new QTranslator(QCoreApplication::instance());
  if (qt->load(QStringLiteral("qtbase_zh_TW"), qt_folder)) {
    QCoreApplication::installTranslator(qt);
  } else {
    std::cerr << "lemtaro: Qt's Chinese translation (qtbase_zh_TW.qm in " << qt_folder.toStdString()
              << ") is missing; the buttons of dialogs are shown in English" << std::endl;
    delete qt;
  }
}

QString examiner_text(const message& m) {
  if (m.id == message_id::verbatim) return QString::fromStdString(m.text);
  std::vector<std::string> args;
  for (const message& arg : m.args) args.push_back(examiner_text(arg).toStdString());
  return QString::fromStdString(
      fill_format(QCoreApplication::translate(CONTEXT, english_format(m.id)).toStdString(), args));
}

std::vector<message_id> untranslated_message_ids() {
  std::vector<message_id> left;
  for (message_id id : all_message_ids()) {
    const char* format = english_format(id);
    if (QCoreApplication::translate(CONTEXT, format) == QString::fromUtf8(format))
      left.push_back(id);
  }
  return left;
}

}  // namespace lemtaro
