// Every button and menu entry of the main window, connected to its handler in
// one place, so the window's behaviour can be read here at a glance.
#pragma once

namespace lemtaro {

struct run;
struct main_window;

/// Connects the buttons and the Setup and Help entries of `ui` to their
/// handlers through the handler wrapper. REQUIRES: start-up has built them.
void connect_window(run& r, main_window& ui);

}  // namespace lemtaro
