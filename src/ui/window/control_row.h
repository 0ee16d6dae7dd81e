// The control row's horizontal layout: the described positions where they
// leave every control whole, else the same order moved apart or together.
#pragma once

#include <vector>

namespace lemtaro {

/// One control of the row: its left edge and width, in pixels.
struct row_slot {
  int x = 0;
  int width = 0;
  bool may_shrink = false;  // a button may narrow; a caption or field may not
};

/// The row's controls, left to right, placed between `left` and `right`
/// with at least `gap` pixels between neighbours. Where the given positions
/// already do so they are kept. Otherwise each control moves as little as it
/// must: rightwards off its left neighbour, then leftwards off the right
/// edge. Where the controls cannot fit even side by side at `gap`, the
/// shrinkable ones narrow by one factor and the row is packed from `left`.
std::vector<row_slot> fit_control_row(std::vector<row_slot> slots, int left, int right, int gap);

}  // namespace lemtaro
