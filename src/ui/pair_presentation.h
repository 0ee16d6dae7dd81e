// The Next button: drawing a pair and showing its words and pictures.
#pragma once

#include "core/side.h"

namespace lemtaro {

struct run_state;
struct main_window;

/// Handler of the Next button: counts the press, draws a pair from the pool,
/// shows its words and pictures, takes it out of the pool and disables Next
/// once the last pair is on screen (the last pair stays in the pool).
void show_next_pair(run_state& state, main_window& ui);

/// Shows the picture named by state.picture_name[side] in that side's cell of
/// the picture area, scaled to the cell's size.
void show_picture(run_state& state, main_window& ui, take_side side);

}  // namespace lemtaro
