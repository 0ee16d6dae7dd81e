// The main window's menu "檢閱": its one entry "檢閱與評分" opens the review
// window on the test folder the run works in.
#pragma once

namespace lemtaro {

struct run;
struct main_window;

/// Creates the entry "檢閱與評分" in ui.review_menu.
void build_review_menu(main_window& ui);

/// Opens the review window on the working directory's test folder, modal to
/// the main window, playing on the run's output device. Refused while a take
/// records. A review window opened before is closed first.
void open_review(run& r, main_window& ui);

}  // namespace lemtaro
