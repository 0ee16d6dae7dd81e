// Start-up: the run state's geometry, the main window with every widget, the
// stimulus list and the menus, in a fixed order so that the first missing file
// is the one reported.
#pragma once

#include <stdexcept>

namespace lemtaro {

struct run_state;
struct main_window;

/// Runs start-up in the working directory: window and icon "r.ico", the two
/// screen-size lines on standard output, the widgets, the list (load_list),
/// the buttons with "ok.png" from state.picture_folder, the menu bar, and the
/// connections of buttons and entries to their handlers. Throws
/// std::runtime_error naming the file when the icon, the list or the button
/// picture cannot be loaded; the steps before stay done. Last, once nothing
/// can stop start-up any more, the run's record is opened
/// (open_session_record: takes left by a crash recovered, the session log's
/// "start" row). Needs a QApplication. The window is built but not shown.
void start_up(run_state& state, main_window& ui);

/// Replaces the pool with the cards of the list named by state.list_file (or
/// of "lemtaro.csv" when that file does not exist), and notes the file read,
/// its SHA-256 and its number of pairs for the session log and the info
/// line. A failure throws and leaves the pool and those notes as they were;
/// nothing else in the run state changes.
void load_list(run_state& state);

}  // namespace lemtaro
