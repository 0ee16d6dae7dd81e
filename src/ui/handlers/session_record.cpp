#include "ui/handlers/session_record.h"

#include <QCoreApplication>
#include <QLabel>
#include <iostream>

#include "session/session_record.h"
#include "ui/support/handler_guard.h"
#include "ui/support/messages.h"
#include "ui/window/main_window.h"

namespace lemtaro {
namespace {

/// Shows `text` after whatever the status line says already.
void add_to_status(main_window& ui, const QString& text) {
  if (!ui.status_line) return;
  const QString now = ui.status_line->text();
  show_status(ui, now.isEmpty() ? text : now + QStringLiteral("  ") + text);
}

}  // namespace

void tell(main_window& ui, const message& said) {
  std::cerr << "lemtaro: " << english(said) << std::endl;
  add_to_status(ui, examiner_text(said));
}

void tell_failure(main_window& ui, const message& said) {
  std::cerr << "lemtaro: " << english(said) << std::endl;
  add_to_status(ui, QStringLiteral("錯誤：") + examiner_text(said));
}

void tell_start_report(main_window& ui, const start_report& report) {
  for (const message& failure : report.failures) tell_failure(ui, failure);
  for (const message& note : report.notes) tell(ui, note);
}

QString info_text(const run& r) {
  return QCoreApplication::translate("lemtaro", "Subject %1   %2 Hz, %3")
             .arg(QString::fromStdString(r.settings.subject),
                  QString::number(r.settings.sample_rate),
                  QLatin1String(sample_type_name(r.settings.sample_format))) +
         QStringLiteral("   第 %1 / %2 組").arg(r.progress.pairs_shown).arg(r.record.list_pairs);
}

void show_info(const run& r, main_window& ui) {
  if (ui.info_line) ui.info_line->setText(info_text(r));
}

void note_settings(run& r, main_window& ui) {
  log_setting_changes(r);
  for (const message& note : take_log_notes(r)) tell(ui, note);
  show_info(r, ui);
}

}  // namespace lemtaro
