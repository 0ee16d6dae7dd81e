// The run's record: the session log's rows, the recovery of takes left by a
// crash, and the info line that always shows the subject, the audio format
// and the progress through the list.
#pragma once

#include <QString>
#include <string>

#include "core/session_log.h"

namespace lemtaro {

struct run_state;
struct main_window;

/// The last step of start-up: temporary takes left by a crash are moved to
/// "<take folder>/recovered/", empty ones and unfinished band files removed,
/// links and other files so named left alone, and names in "earlier/" whose
/// version cannot be counted on from pointed out, each said in the status
/// line and on standard error; the session log is created with its "start"
/// row and a row for each of those ("recovered", "removed", "ignored",
/// "error"), and the info line is filled. A failure here is reported the same
/// way and the run goes on without a log.
void open_session_record(run_state& state, main_window& ui);

/// Writes `row` to the session log, filling in the run's context where the
/// row leaves it empty: subject, list, its SHA-256, seed, pairs shown, rate
/// and sample type. A row that cannot be written is reported on standard
/// error and in the status line; the run goes on. So is a log that went on
/// in a new file because its own was deleted.
void log_event(run_state& state, main_window& ui, session_row row);

/// `row` with the run's context filled in as log_event() does, for writing
/// the row later or on another thread (state.log->write()).
session_row in_context(const run_state& state, session_row row);

/// Reports a row that could not be written, as log_event() does.
void report_log_failure(main_window& ui, const std::string& what);

/// Run after every handler: a "setting" row for each setting changed since
/// it was last logged, a "list" row when another list was loaded, a log that
/// went on in a new file said in the status line, and the info line brought
/// up to date.
void note_settings(run_state& state, main_window& ui);

/// The info line: subject number, rate and sample type, and
/// "第 n / N 組" (pairs shown of the list's pairs).
QString info_text(const run_state& state);

/// The items shown in this run and their sides that have no take, as
/// "7 L, 7 R, 3 R"; empty when every side has one.
std::string missing_takes(const run_state& state);

/// Writes the "end" row, naming the sides without a take.
void close_session_record(run_state& state, main_window& ui);

/// Where a capture goes that cannot be saved in the take folder: "lemtaro/
/// rescue" in the user's data folder.
std::string rescue_folder();

}  // namespace lemtaro
