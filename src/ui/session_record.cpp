#include "ui/session_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <iostream>

#include "audio/take_keeping.h"
#include "core/run_state.h"
#include "stimuli/card_pool.h"
#include "ui/handler_guard.h"
#include "ui/main_window.h"
#include "ui/messages.h"

namespace lemtaro {
namespace {

run_state::logged_settings settings_of(const run_state& state) {
  return {state.subject,       state.list_file, state.take_seconds, state.sample_rate,
          state.sample_format, state.list_read, state.list_sha256};
}

/// Shows `text` after whatever the status line says already.
void add_to_status(main_window& ui, const QString& text) {
  if (!ui.status_line) return;
  const QString now = ui.status_line->text();
  show_status(ui, now.isEmpty() ? text : now + QStringLiteral("  ") + text);
}

void show_info(const run_state& state, main_window& ui) {
  if (ui.info_line) ui.info_line->setText(info_text(state));
}

}  // namespace

QString info_text(const run_state& state) {
  return QCoreApplication::translate("lemtaro", "Subject %1   %2 Hz, %3")
             .arg(QString::fromStdString(state.subject), QString::number(state.sample_rate),
                  QLatin1String(sample_type_name(state.sample_format))) +
         QStringLiteral("   第 %1 / %2 組").arg(state.pairs_shown).arg(state.list_pairs);
}

std::string rescue_folder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath(QStringLiteral("lemtaro/rescue"))
      .toStdString();
}

session_row in_context(const run_state& state, session_row row) {
  auto fill = [](std::string& field, const std::string& value) {
    if (field.empty()) field = value;
  };
  fill(row.subject, state.subject);
  fill(row.list, state.list_read);
  fill(row.list_sha256, state.list_sha256);
  fill(row.seed, std::to_string(pair_draw_seed()));
  fill(row.shown, std::to_string(state.pairs_shown));
  fill(row.rate, std::to_string(state.sample_rate));
  fill(row.sample_type, sample_type_name(state.sample_format));
  return row;
}

void report_log_failure(main_window& ui, const std::string& what) {
  std::cerr << "lemtaro: " << what << std::endl;
  add_to_status(ui,
                QCoreApplication::translate("lemtaro", "Session log: %1").arg(examiner_text(what)));
}

void log_event(run_state& state, main_window& ui, session_row row) {
  if (!state.log) return;
  try {
    state.log->write(in_context(state, std::move(row)));
  } catch (const std::exception& failure) {
    report_log_failure(ui, failure.what());
  }
}

void open_session_record(run_state& state, main_window& ui) {
  std::vector<moved_file> recovered;
  try {
    recovered = recover_temporary_takes(state.take_folder);
  } catch (const std::exception& failure) {
    std::cerr << "lemtaro: " << failure.what() << std::endl;
    add_to_status(ui, QStringLiteral("錯誤：") + examiner_text(failure.what()));
  }
  for (const moved_file& file : recovered) {
    const char* said =
        QT_TRANSLATE_NOOP("lemtaro", "Recovered a take left by an interrupted run: %1");
    const QString where = QString::fromStdString(file.to);
    std::cerr << "lemtaro: " << QString::fromUtf8(said).arg(where).toStdString() << std::endl;
    add_to_status(ui, QCoreApplication::translate("lemtaro", said).arg(where));
  }
  try {
    state.log = std::make_shared<session_log>(state.take_folder, std::chrono::system_clock::now());
  } catch (const std::exception& failure) {
    std::cerr << "lemtaro: " << failure.what() << std::endl;
    add_to_status(ui, QStringLiteral("錯誤：") + examiner_text(failure.what()));
  }
  session_row start;
  start.event = "start";
  start.seconds = std::to_string(state.take_seconds);
  start.detail = "working folder " + QDir::currentPath().toStdString() + "; " +
                 std::to_string(state.list_pairs) + " pairs in the list";
  log_event(state, ui, start);
  for (const moved_file& file : recovered) {
    session_row row;
    row.event = "recovered";
    row.file = file.to;
    row.detail = "left by an interrupted run as " + file.from;
    log_event(state, ui, row);
  }
  state.settings_logged = settings_of(state);
  show_info(state, ui);
}

void note_settings(run_state& state, main_window& ui) {
  const run_state::logged_settings now = settings_of(state);
  run_state::logged_settings& was = state.settings_logged;
  auto changed = [&](const char* name, const std::string& before, const std::string& after) {
    if (before == after) return;
    session_row row;
    row.event = "setting";
    row.detail = std::string(name) + ": " + before + " -> " + after;
    if (std::string(name) == "seconds") row.seconds = after;
    log_event(state, ui, row);
  };
  changed("subject", was.subject, now.subject);
  changed("rate", std::to_string(was.sample_rate), std::to_string(now.sample_rate));
  changed("sample_type", sample_type_name(was.sample_format), sample_type_name(now.sample_format));
  changed("seconds", std::to_string(was.take_seconds), std::to_string(now.take_seconds));
  changed("list_file", was.list_file, now.list_file);
  if (now.list_read != was.list_read || now.list_sha256 != was.list_sha256) {
    session_row row;
    row.event = "list";
    row.detail = std::to_string(state.list_pairs) + " pairs; the pool starts anew";
    log_event(state, ui, row);
  }
  was = now;
  show_info(state, ui);
}

std::string missing_takes(const run_state& state) {
  std::string missing;
  std::vector<std::string> listed;
  for (const std::string& item : state.items_shown) {
    if (std::find(listed.begin(), listed.end(), item) != listed.end()) continue;
    listed.push_back(item);
    const auto taken = state.items_taken.find(item);
    for (take_side side : BOTH_SIDES) {
      if (taken != state.items_taken.end() && taken->second[side]) continue;
      missing += (missing.empty() ? "" : ", ") + item + " " + side_letter(side);
    }
  }
  return missing;
}

void close_session_record(run_state& state, main_window& ui) {
  session_row row;
  row.event = "end";
  const std::string missing = missing_takes(state);
  row.detail =
      missing.empty() ? "every side of every pair shown has a take" : "no take for: " + missing;
  log_event(state, ui, row);
}

}  // namespace lemtaro
