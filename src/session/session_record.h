// The session log's rows with the run's context, and what the record knows
// of the run as a whole: the sides still without a take, the run's end.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/message.h"
#include "core/session_log.h"
#include "session/run.h"

namespace lemtaro {

/// `row` with the run's context filled in where the row leaves it empty:
/// subject, list, its SHA-256, seed, pairs shown, rate and sample type.
session_row in_context(const run& r, session_row row);

/// Writes `row` in context. Never throws: a row that cannot be written is
/// added to r.record.log_problems, for the window to tell, and the run goes
/// on. Nothing is written while the run has no log.
void log_event(run& r, session_row row);

/// Writes rows made earlier (in context already) to `log`, for a worker that
/// writes them while a take plays back. The first failure, if any, is
/// returned; the rows after it are still tried. `log` may be null.
std::optional<message> write_rows(session_log* log, const std::vector<session_row>& rows);

/// What the examiner should hear of the log since last asked: rows that
/// could not be written ("Session log: <why>"), and a log that went on in a
/// new file because its own was deleted or moved. Each is said once.
std::vector<message> take_log_notes(run& r);

/// A "setting" row for each setting changed since the log last said it.
void log_setting_changes(run& r);

/// An "error" row: a press that failed, in English.
void log_failure(run& r, const std::string& what);

/// A "microphone" row: the microphone test's peak level and its verdict.
void log_microphone_test(run& r, double peak_dbfs, const std::string& verdict);

/// The items shown in this run and their sides that have no take, as
/// "7 L, 7 R, 3 R"; empty when every side has one.
std::string missing_takes(const run& r);

/// Writes the "end" row, naming the sides without a take.
void end_run(run& r);

}  // namespace lemtaro
