// The record buttons: capture a take, save it, play it back.
#pragma once

#include "core/side.h"

namespace lemtaro {

struct run_state;
struct main_window;

/// Handler of a side's record button. In order: the duration field sets
/// take_seconds; the length, the take name and the room on disk are checked
/// and the take folder is created if missing, all before the microphone
/// opens; take_seconds x sample_rate frames are captured, and written to a
/// temporary file as they arrive, while the status line counts the seconds
/// left; a take already at the path is moved to the folder's "earlier/" and
/// the new one renamed into place; only then does the path go into
/// last_take[side]; the take is logged, read back as sample_format and
/// played. The status line then says what was kept aside, whether the take
/// has a gap, and whether it is nearly silent or clipped. When the take
/// cannot be saved after capture, the capture goes to the rescue folder and
/// the failure says where; last_take[side] stays as it was and
/// capture_not_saved[side] says where the capture went (as it does for the
/// part of a take kept when the device failed). Failures propagate to the
/// handler wrapper.
void record_take(run_state& state, main_window& ui, take_side side);

}  // namespace lemtaro
