// The Help menu: instructions, the developer's notice, quitting.
#pragma once

#include <QString>

namespace lemtaro {

struct main_window;

/// Creates the "Help" cascade's entries in ui.help_menu, in menu order:
/// "使用說明", "關於" and "退出".
void build_help_menu(main_window& ui);

/// The instructions shown by show_instructions(): four numbered lines.
QString instructions_text();

/// The developer's notice shown by show_about(): who made the program, then a
/// contact address; the institute, professor and address are build settings.
QString about_text();

/// Show their texts in an information box and return when it is dismissed.
void show_instructions(main_window& ui);
void show_about(main_window& ui);

/// Closes every window, the audio-format window included, and ends the event
/// loop with status 0.
void quit_program();

}  // namespace lemtaro
