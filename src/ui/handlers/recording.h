// The record buttons: a take of one side of the pair on screen.
#pragma once

#include "core/side.h"
#include "session/run.h"

namespace lemtaro {

struct main_window;

/// Handler of a record button: reads the duration field, records the take
/// with its level and countdown showing, saves it (an earlier take at its
/// path moved aside; a take that cannot be saved there rescued) and plays it
/// back while the take folder is synced and the session log written. The
/// status line then says what the examiner should know of the take.
void record_take(run& r, main_window& ui, take_side side);

}  // namespace lemtaro
