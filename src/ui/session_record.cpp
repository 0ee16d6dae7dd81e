/*
 * Keeps the run's written record in step with the state and shows the examiner the same news on
 * screen. Callers build a partly filled session_row; log_event() completes it from run_state,
 * writes it through state.log and reports a failed write instead of throwing it on.
 * open_session_record() must come first, since it creates the log and takes the settings snapshot
 * that note_settings() later compares with and renews. close_session_record() ends the record from
 * the items shown and taken. Without a log, rows are dropped silently while the status and info
 * lines keep working.
 */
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

// The values are matched to the fields of logged_settings by position, so their order here must
// follow that struct's declaration.
run_state::logged_settings settings_of(const run_state& state) {
  return {state.subject,       state.list_file, state.take_seconds, state.sample_rate,
          state.sample_format, state.list_read, state.list_sha256};
}

/// Shows `text` after whatever the status line says already.
void add_to_status(main_window& ui, const QString& text) {
  if (!ui.status_line) return;
  const QString now = ui.status_line->text();
  // Appending keeps earlier messages readable when several arrive in a row, as the recovery at
  // start-up can produce.
  show_status(ui, now.isEmpty() ? text : now + QStringLiteral("  ") + text);
}

void show_info(const run_state& state, main_window& ui) {
  if (ui.info_line) ui.info_line->setText(info_text(state));
}

/// `source` (marked for translation where it is written) filled in with
/// `args`: in English on standard error, in the examiner's words after what
/// the status line says already.
template <typename... Args>
void tell(main_window& ui, const char* source, const Args&... args) {
  // The arguments go to one arg() call, which replaces all places in a single pass, so a file name
  // that itself contains "%1" is not filled in again.
  std::cerr << "lemtaro: " << QString::fromUtf8(source).arg(args...).toStdString() << std::endl;
  // The translation is looked up at run time by the English text, so each caller marks its literal
  // with the same "lemtaro" context.
  add_to_status(ui, QCoreApplication::translate("lemtaro", source).arg(args...));
}

void report_failure(main_window& ui, const std::string& what) {
  std::cerr << "lemtaro: " << what << std::endl;
  add_to_status(ui, QStringLiteral("錯誤：") + examiner_text(what));
}

/// Says that the session log went on in a new file, once for each file lost.
void tell_lost_logs(run_state& state, main_window& ui) {
  // The log is null until open_session_record() has made it, and stays so when that failed.
  if (!state.log) return;
  for (const auto& [lost, now] : state.log->take_lost_files()) {
    tell(ui,
         QT_TRANSLATE_NOOP("lemtaro", "The session log %1 was deleted or moved; it goes on in %2"),
         QString::fromStdString(lost), QString::fromStdString(now));
  }
}

/// Says what the recovery at start-up did and left alone, and what of
/// "earlier/" it cannot number; returns the log's rows for it.
std::vector<session_row> tell_recovery(const recovery_report& report,
                                       const std::vector<std::string>& unreadable_versions,
                                       main_window& ui) {
  // The rows are collected rather than written because the session log does not exist yet while
  // the recovery is being told.
  std::vector<session_row> rows;
  // Sets just what is particular to the event; the subject, list, rate and the rest stay empty for
  // in_context() to fill when the row is logged.
  auto row = [&](const char* event, const std::string& file, const std::string& detail) {
    session_row r;
    r.event = event;
    r.file = file;
    r.detail = detail;
    rows.push_back(r);
  };
  for (const std::string& failure : report.failures) {
    report_failure(ui, failure);
    row("error", "", failure);
  }
  for (const moved_file& file : report.recovered) {
    tell(ui, QT_TRANSLATE_NOOP("lemtaro", "Recovered a take left by an interrupted run: %1"),
         QString::fromStdString(file.to));
    // The file column holds the take's new place, and the detail keeps the name it was found
    // under.
    row("recovered", file.to, "left by an interrupted run as " + file.from);
  }
  for (const std::string& file : report.empty_takes) {
    tell(ui,
         QT_TRANSLATE_NOOP("lemtaro",
                           "Removed an empty take left by an interrupted run (no sound reached "
                           "it): %1"),
         QString::fromStdString(file));
    row("removed", file, "an empty take left by an interrupted run: no sound reached it");
  }
  for (const std::string& file : report.band_files) {
    tell(ui,
         QT_TRANSLATE_NOOP("lemtaro",
                           "Removed a band file left unfinished by an interrupted run (it is "
                           "made again from its take): %1"),
         QString::fromStdString(file));
    row("removed", file, "a band file left unfinished by an interrupted run");
  }
  for (const std::string& file : report.links) {
    tell(ui,
         QT_TRANSLATE_NOOP("lemtaro",
                           "Left alone %1: it is named like an unfinished take but is a symbolic "
                           "link"),
         QString::fromStdString(file));
    row("ignored", file, "named like an unfinished take but a symbolic link; left alone");
  }
  for (const std::string& file : report.not_regular) {
    tell(ui,
         QT_TRANSLATE_NOOP("lemtaro",
                           "Left alone %1: it is named like an unfinished take but is not a "
                           "regular file"),
         QString::fromStdString(file));
    row("ignored", file, "named like an unfinished take but not a regular file; left alone");
  }
  for (const std::string& file : unreadable_versions) {
    tell(ui,
         QT_TRANSLATE_NOOP("lemtaro",
                           "The version number of %1 is too large to count on from; it is left "
                           "out of the numbering"),
         QString::fromStdString(file));
    row("ignored", file, "version number too large to count on from; left out of the numbering");
  }
  return rows;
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

// Works on its own copy of the row and fills empty fields alone, so a value the caller set wins: a
// row with rate "44100" keeps it though the state now says 22050. Seconds, file and detail are not
// filled in here.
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
  // A failed write must not escape into the handler that logged the event, so it is turned into a
  // message.
  try {
    state.log->write(in_context(state, std::move(row)));
  } catch (const std::exception& failure) {
    report_log_failure(ui, failure.what());
  }
  // Asked after the write, and after a failed one too, because writing is when the log can find
  // its file gone.
  tell_lost_logs(state, ui);
}

void open_session_record(run_state& state, main_window& ui) {
  // The recovery runs before the log is opened, so its rows wait in `found` until the "start" row
  // has been written.
  const std::vector<session_row> found = tell_recovery(
      recover_temporary_takes(state.take_folder), unreadable_version_names(state.take_folder), ui);
  // If the constructor throws, state.log is not assigned, and the log_event() calls below return
  // at once.
  try {
    state.log = std::make_shared<session_log>(state.take_folder, std::chrono::system_clock::now());
  } catch (const std::exception& failure) {
    report_failure(ui, failure.what());
  }
  session_row start;
  start.event = "start";
  start.seconds = std::to_string(state.take_seconds);
  start.detail = "working folder " + QDir::currentPath().toStdString() + "; " +
                 std::to_string(state.list_pairs) + " pairs in the list";
  log_event(state, ui, start);
  for (const session_row& row : found) log_event(state, ui, row);
  // The starting point for note_settings(): without it, the first handler would log the start-up
  // values as changes.
  state.settings_logged = settings_of(state);
  show_info(state, ui);
}

void note_settings(run_state& state, main_window& ui) {
  const run_state::logged_settings now = settings_of(state);
  // A reference into the state, so the assignment near the end renews the snapshot itself.
  run_state::logged_settings& was = state.settings_logged;
  // Writes a row such as "rate: 22050 -> 44100", and nothing when both texts are equal.
  auto changed = [&](const char* name, const std::string& before, const std::string& after) {
    if (before == after) return;
    session_row row;
    row.event = "setting";
    row.detail = std::string(name) + ": " + before + " -> " + after;
    // in_context() leaves the seconds column alone, so the new duration is put there here.
    if (std::string(name) == "seconds") row.seconds = after;
    log_event(state, ui, row);
  };
  changed("subject", was.subject, now.subject);
  changed("rate", std::to_string(was.sample_rate), std::to_string(now.sample_rate));
  changed("sample_type", sample_type_name(was.sample_format), sample_type_name(now.sample_format));
  changed("seconds", std::to_string(was.take_seconds), std::to_string(now.take_seconds));
  changed("list_file", was.list_file, now.list_file);
  // The path and hash of the file actually read decide this, not the name asked for, so the same
  // path read again with changed contents also gets a "list" row.
  if (now.list_read != was.list_read || now.list_sha256 != was.list_sha256) {
    session_row row;
    row.event = "list";
    row.detail = std::to_string(state.list_pairs) + " pairs; the pool starts anew";
    log_event(state, ui, row);
  }
  // Must follow every comparison above, which read the old values through `was`. It happens
  // whether or not the rows could be written, so a change is not logged again after the next
  // handler.
  was = now;
  // Rows written on another thread (a take's, while it plays back) may
  // have found the log's file gone.
  tell_lost_logs(state, ui);
  show_info(state, ui);
}

// Goes through the items in the order first shown. With 7, 3, 7 shown and just the left side of 3
// taken, the result is "7 L, 7 R, 3 R". Nothing shown gives an empty text.
std::string missing_takes(const run_state& state) {
  std::string missing;
  std::vector<std::string> listed;
  for (const std::string& item : state.items_shown) {
    // An item shown more than once is named at its first showing alone.
    if (std::find(listed.begin(), listed.end(), item) != listed.end()) continue;
    listed.push_back(item);
    const auto taken = state.items_taken.find(item);
    for (take_side side : BOTH_SIDES) {
      // An item absent from items_taken has no take on either side, so the end() test both guards
      // the dereference and lets both sides be listed.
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
