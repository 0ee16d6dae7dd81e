// The record buttons: capture a take, save it, play it back.
#pragma once

#include "core/side.h"

namespace lemtaro {

struct run_state;
struct main_window;

/// Handler of a side's record button. In order: the duration field sets
/// take_seconds; the length and the take name are checked and the take
/// folder is created if missing, all before the microphone opens;
/// take_seconds x sample_rate frames are captured while the status line
/// counts the seconds left; the path goes into last_take[side]; the take is
/// saved (an earlier one is replaced only by a whole new file), read back as
/// sample_format and played. A nearly silent or clipped take leaves a warning
/// in the status line. Failures propagate to the handler wrapper.
void record_take(run_state& state, main_window& ui, take_side side);

}  // namespace lemtaro
