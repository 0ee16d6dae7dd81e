// The enhanced-playback buttons: make the band file of a side's last take and
// play it.
#pragma once

namespace lemtaro {

struct runstate;
struct mainwindow;

/// Handlers of the left and right enhanced-playback buttons.
void playrecL(runstate& rs, mainwindow& mw);
void playrec(runstate& rs, mainwindow& mw);

}  // namespace lemtaro
