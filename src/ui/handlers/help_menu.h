// The Help menu: instructions, the developer's notice, the manual, quitting.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QUrl;
class QWidget;

namespace lemtaro {

struct main_window;

/// Creates the "Help" cascade's entries in ui.help_menu, in menu order:
/// "使用說明", "關於", "說明文件" and "退出".
void build_help_menu(main_window& ui);

/// The instructions shown by show_instructions(): four numbered lines.
QString instructions_text();

/// The developer's notice shown by show_about(): who made the program, then a
/// contact address (the institute, professor and address are build settings),
/// and after an empty line the program's version.
QString about_text();

/// Show their texts in an information box and return when it is dismissed.
void show_instructions(main_window& ui);
void show_about(main_window& ui);

/// The manual to open: the installed one, <program_dir>/../share/doc/lemtaro/
/// manual.html, or else `build_manual`, the copy the build makes. Throws a
/// failure naming both places when neither file exists.
std::string manual_path(const std::string& program_dir, const std::string& build_manual);

/// Asks the desktop to show a page; false when it has nothing to show it with.
using page_opener = std::function<bool(const QUrl&)>;

/// Opens the manual of the running program (manual_path from the program's
/// folder and the build's copy) with QDesktopServices::openUrl.
void open_manual();

/// Opens the manual found from `program_dir` and `build_manual` (manual_path)
/// with `open_in_browser`; when that fails, shows it in a window of the
/// program's own (show_manual_window). A manual that is missing or cannot be
/// read is told in a box naming the file, over the active window, before the
/// failure is thrown on for the handler's report.
void open_manual(const std::string& program_dir, const std::string& build_manual,
                 const page_opener& open_in_browser);

/// Shows the HTML page at `path` in a modal window titled "說明文件" with a
/// "Close" button, and returns when it is closed. Throws a failure naming the
/// file when it cannot be read.
void show_manual_window(QWidget* parent, const std::string& path);

/// Closes every window, the audio-format window included, and ends the event
/// loop with status 0.
void quit_program();

}  // namespace lemtaro
