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

/// The generator behind the Next button's draw. There is one per process,
/// seeded with a 64-bit number from std::random_device at first use, so every
/// run draws a new order.
std::mt19937_64& pair_draw_generator();

/// Reseeds pair_draw_generator(), so that a run's order can be repeated.
void seed_pair_draw(std::uint64_t seed);

/// The seed pair_draw_generator() was last seeded with: the one drawn at
/// start, or the one given to seed_pair_draw(). Seeding a fresh generator with
/// it and drawing from the same pool repeats the run's order.
std::uint64_t pair_draw_seed();

/// A position in 0..pool_size-1, each equally likely. REQUIRES: pool_size > 0.
std::size_t draw_position(std::size_t pool_size, std::mt19937_64& generator);

/// A copy of one card of `pool`, each position equally likely. Throws
/// a failure when the pool is empty.
card draw_card(const card_pool& pool, std::mt19937_64& generator);

/// Removes the first card of `pool` equal to `drawn`; nothing when none is.
void remove_first_equal(card_pool& pool, const card& drawn);

}  // namespace lemtaro
