// The Setup menu: subject number, audio format and list file.
#pragma once

class QWidget;

namespace lemtaro {

struct runstate;
struct mainwindow;

/// Creates the "Setup" cascade's entries in mw.setup_menu and connects them.
void build_setup_menu(runstate& rs, mainwindow& mw);

void popupwin3(runstate& rs, mainwindow& mw);  // subject number
void popupwin(runstate& rs, mainwindow& mw);   // audio format window
void close_pop(runstate& rs, mainwindow& mw, QWidget* popup);  // its confirm button
void popupwin2(runstate& rs, mainwindow& mw);  // list file

}  // namespace lemtaro
