// The Help menu: instructions, the developer's notice, quitting.
#pragma once

namespace lemtaro {

struct runstate;
struct mainwindow;

/// Creates the "Help" cascade's entries in mw.help_menu and connects them.
void build_help_menu(runstate& rs, mainwindow& mw);

void instruction(mainwindow& mw);
void rightsinfo(mainwindow& mw);

}  // namespace lemtaro
