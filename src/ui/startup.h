// Start-up: the run state's geometry, the main window with every widget, the
// stimulus list and the menus, in a fixed order so that the first missing file
// is the one reported.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace lemtaro {

struct run_state;
struct main_window;

/// Runs start-up in the working directory: window and icon "r.ico", the two
/// screen-size lines on standard output, the widgets, the list (load_list),
/// the buttons with "ok.png" from state.picture_folder, the menu bar, the
/// connections of buttons, keys and entries to their handlers, and the audio
/// devices remembered from an earlier run. The list check's problems wait in
/// `ui` for show_startup_notices. Throws
/// std::runtime_error naming the file when the icon, the list or the button
/// picture cannot be loaded; the steps before stay done. Last, once nothing
/// can stop start-up any more, the run's record is opened
/// (open_session_record: takes left by a crash recovered, the session log's
/// "start" row). Needs a QApplication. The window is built but not shown.
void start_up(run_state& state, main_window& ui);

/// What loading a list found: the file read and the check's problems.
struct loaded_list {
  std::string path_read;              // state.list_file, or "lemtaro.csv" in its place
  std::vector<std::string> problems;  // in English, as problem_text writes them
};

/// Replaces the pool with the cards of the list named by state.list_file (or
/// of "lemtaro.csv" when that file does not exist) and checks the list
/// against the picture folder, writing each problem to standard error, and
/// notes the file read, its SHA-256 and its number of pairs for the session
/// log and the info line. The list loads whatever the check finds. A failure
/// to read throws and leaves the pool and those notes as they were; nothing
/// else in the run state changes.
loaded_list load_list(run_state& state);

/// What start-up found for the examiner once the window is on screen: the
/// box "清單檢查" when the list has problems.
void show_startup_notices(main_window& ui);

}  // namespace lemtaro
