// The Help menu: instructions, the developer's notice, quitting.
#pragma once

#include <QString>

namespace lemtaro {

struct runstate;
struct mainwindow;

/// Creates the "Help" cascade's entries in mw.help_menu and connects them:
/// "使用說明", "關於" and "退出". Quitting closes every window, the
/// audio-format window included, and ends the event loop with status 0.
void build_help_menu(runstate& rs, mainwindow& mw);

/// The instructions shown by instruction(): four numbered lines.
QString instruction_text();

/// The developer's notice shown by rightsinfo(): who made the program, then a
/// contact address; the institute, professor and address are build settings.
QString rightsinfo_text();

/// Show their texts in an information box and return when it is dismissed.
void instruction(mainwindow& mw);
void rightsinfo(mainwindow& mw);

}  // namespace lemtaro
