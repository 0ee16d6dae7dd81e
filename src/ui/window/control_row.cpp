#include "ui/window/control_row.h"

#include <algorithm>
#include <cmath>

namespace lemtaro {

std::vector<row_slot> fit_control_row(std::vector<row_slot> slots, int left, int right, int gap) {
  if (slots.empty()) return slots;
  const int gaps = gap * static_cast<int>(slots.size() - 1);
  int fixed = 0, shrinkable = 0;
  for (const row_slot& slot : slots) (slot.may_shrink ? shrinkable : fixed) += slot.width;
  const int room = right - left;
  if (fixed + shrinkable + gaps > room) {
    // Too wide side by side: the buttons narrow alike, the rest keeps its size.
    const double factor =
        shrinkable > 0 ? std::max(0.0, double(room - fixed - gaps) / shrinkable) : 1.0;
    int x = left;
    for (row_slot& slot : slots) {
      if (slot.may_shrink) slot.width = static_cast<int>(std::floor(slot.width * factor));
      slot.x = x;
      x += slot.width + gap;
    }
    return slots;
  }
  // Each control no further left than its left neighbour allows...
  int earliest = left;
  for (row_slot& slot : slots) {
    slot.x = std::max(slot.x, earliest);
    earliest = slot.x + slot.width + gap;
  }
  // ...and no further right than its right neighbour (or the edge) allows.
  int latest_end = right;
  for (auto slot = slots.rbegin(); slot != slots.rend(); ++slot) {
    slot->x = std::min(slot->x, latest_end - slot->width);
    latest_end = slot->x - gap;
  }
  return slots;
}

}  // namespace lemtaro
