// The enhanced-playback buttons: make the band file of a side's last take and
// play it.
#pragma once

#include "core/side.h"

namespace lemtaro {

struct run;
struct main_window;

/// Handler of a side's enhanced-playback button: the side's last take is
/// enhanced at its own rate, saved as its band file, read back as
/// sample_format and played at the band file's rate (sample_rate is left
/// alone). On the right side, after a successful playback, a disabled Next
/// button brings the box "The end". Failures propagate to the handler
/// wrapper.
void play_enhanced(run& r, main_window& ui, take_side side);

}  // namespace lemtaro
