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

/// The placeholder's grey.
inline constexpr unsigned PLACEHOLDER_GREY = 0xd8d8d8;

/// Shows the picture named by state.picture_name[side] in that side's cell of
/// the picture area, scaled to the cell's size. A picture that cannot be
/// shown leaves a grey placeholder of the same size naming the file ("無法
/// 顯示圖片 <name>") in the cell, then throws. The cell's label carries what
/// it shows as its accessible name: the picture's name, or the placeholder's
/// text.
void show_picture(run_state& state, main_window& ui, take_side side);

}  // namespace lemtaro
