// The enhanced-playback buttons: make the band file of a side's last take and
// play it.
#pragma once

namespace lemtaro {

struct runstate;
struct mainwindow;

/// Handlers of the left and right enhanced-playback buttons: the side's last
/// take (`filename1` / `filename2`) is enhanced at its own rate, saved as its
/// band file, read back as `dtypeq` and played at the band file's rate (`fs`
/// is left alone). After a successful playback on the right, a disabled Next
/// button brings the box "The end". Failures propagate to the handler wrapper.
void playrecL(runstate& rs, mainwindow& mw);
void playrec(runstate& rs, mainwindow& mw);

}  // namespace lemtaro
