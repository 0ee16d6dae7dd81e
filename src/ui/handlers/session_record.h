// The run's record as the examiner sees it: what the start of the run found,
// what the session log has to say, and the info line that always shows the
// subject, the audio format and the progress through the list.
#pragma once

#include <QString>

#include "core/message.h"
#include "session/run.h"
#include "session/run_start.h"

namespace lemtaro {

struct main_window;

/// Tells `said`: "lemtaro: <English>" on standard error, and the examiner's
/// words after whatever the status line says already.
void tell(main_window& ui, const message& said);

/// Tells a failure as tell() does, "錯誤：" before it in the status line.
void tell_failure(main_window& ui, const message& said);

/// Says what the start of the run found (open_session_record's report).
void tell_start_report(main_window& ui, const start_report& report);

/// Run after every handler: a "setting" row for each setting changed since it
/// was last logged, what the log has to say (take_log_notes) and the info
/// line brought up to date.
void note_settings(run& r, main_window& ui);

/// The info line: subject number, rate and sample type, and
/// "第 n / N 組" (pairs shown of the list's pairs).
QString info_text(const run& r);

/// Brings the info line up to date.
void show_info(const run& r, main_window& ui);

}  // namespace lemtaro
