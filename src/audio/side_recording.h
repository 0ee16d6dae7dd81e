// The record buttons: capture a take, save it, play it back.
#pragma once

namespace lemtaro {

struct runstate;
struct mainwindow;

/// Handlers of the left and right record buttons.
void recL(runstate& rs, mainwindow& mw);
void rec(runstate& rs, mainwindow& mw);

}  // namespace lemtaro
