// The pool of pairs not yet shown: a uniform draw and the removal of a drawn
// pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "core/card_table.h"
#include "core/cell.h"

namespace lemtaro {

/// A position in 0..pool_size-1, each equally likely. REQUIRES: pool_size > 0.
std::size_t draw_position(std::size_t pool_size, std::mt19937_64& generator);

/// A copy of one card of `pool`, each position equally likely. Throws
/// a failure when the pool is empty.
card draw_card(const card_pool& pool, std::mt19937_64& generator);

/// Removes the first card of `pool` equal to `drawn`; nothing when none is.
void remove_first_equal(card_pool& pool, const card& drawn);

}  // namespace lemtaro
