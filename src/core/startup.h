// Start-up: the run state's geometry, the main window with every widget, the
// stimulus list and the menus, in a fixed order so that the first missing file
// is the one reported.
#pragma once

#include <stdexcept>

namespace lemtaro {

struct runstate;
struct mainwindow;

/// Runs start-up in the working directory: window and icon "r.ico", the two
/// screen-size lines on standard output, the widgets, the list (readcsv), the
/// buttons with "ok.png" from rs.picdir, the menu bar. Throws
/// std::runtime_error naming the file when the icon, the list or the button
/// picture cannot be loaded; the steps before stay done. Needs a QApplication.
/// The window is built but not shown.
void start_up(runstate& rs, mainwindow& mw);

}  // namespace lemtaro
