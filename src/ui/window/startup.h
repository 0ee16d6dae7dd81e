// Start-up: the window's geometry, the main window with every widget, the
// stimulus list and the menus, in a fixed order so that the first missing file
// is the one reported.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace lemtaro {

struct run;
struct main_window;

/// Runs start-up in the working directory: window and icon "r.ico", the two
/// screen-size lines on standard output, the widgets, the list (load_list),
/// the buttons with "ok.png" from the picture folder, the menu bar, the
/// connections of buttons, keys and entries to their handlers, and the audio
/// devices remembered from an earlier run. The list check's problems wait in
/// `ui` for show_startup_notices. Throws naming the file when the icon, the
/// list or the button picture cannot be loaded; the steps before stay done.
/// Needs a QApplication. The window is built but not shown; begin_run comes
/// next. The run's draw must be seeded already.
void start_up(run& r, main_window& ui);

/// Whether a run goes on with an interrupted one: the examiner is asked (when
/// the latest session log says a run was interrupted), or it always does
/// (--resume), or never.
enum class resume_choice { ask, resume, start_anew };

/// The run begins, once the window is on screen: an interrupted run is
/// offered for continuing ("繼續上次的測驗？（受測者 S01，已做 12 / 40 組）"
/// with 繼續 and 重新開始) as `choice` says, and continued (resume_session);
/// then the run's record is opened (open_session_record: takes left by a
/// crash recovered, the session log's "start" row, and a "resumed" row when
/// it goes on), the pair on screen at the interruption is shown again, the
/// info line filled and the first pair's pictures decoded ahead. A run that
/// cannot be continued is told and begins anew; only with
/// resume_choice::resume does it throw instead (nothing to continue, or a
/// list changed since), before anything is written.
void begin_run(run& r, main_window& ui, resume_choice choice);

/// What start-up found for the examiner once the window is on screen: the
/// box "清單檢查" when the list has problems.
void show_startup_notices(main_window& ui);

}  // namespace lemtaro
