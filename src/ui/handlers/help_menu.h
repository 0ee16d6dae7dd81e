// The Help menu: instructions, the developer's notice, the manual, quitting.
#pragma once

#include <QString>
#include <string>

namespace lemtaro {

struct main_window;

/// Creates the "Help" cascade's entries in ui.help_menu, in menu order:
/// "使用說明", "關於", "說明文件" and "退出".
void build_help_menu(main_window& ui);

/// The instructions shown by show_instructions(): four numbered lines.
QString instructions_text();

/// The developer's notice shown by show_about(): who made the program, then a
/// contact address; the institute, professor and address are build settings.
QString about_text();

/// Show their texts in an information box and return when it is dismissed.
void show_instructions(main_window& ui);
void show_about(main_window& ui);

/// The manual to open: the installed one, <program_dir>/../share/doc/lemtaro/
/// manual.html, or else `build_manual`, the copy the build makes. Throws
/// std::runtime_error naming both places when neither file exists.
std::string manual_path(const std::string& program_dir, const std::string& build_manual);

/// Opens the manual of the running program in the desktop's viewer. Throws
/// std::runtime_error naming the file when it is missing or the desktop has
/// nothing to open it with.
void open_manual();

/// Closes every window, the audio-format window included, and ends the event
/// loop with status 0.
void quit_program();

}  // namespace lemtaro
