#include "stimuli/card_pool.h"

#include <algorithm>

#include "core/message.h"

namespace lemtaro {

namespace {

std::uint64_t seed_from_device() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) | device();
}

/// The seed in use; one 64-bit number, so that the log can name it and
/// `--seed` can give it back.
std::uint64_t& seed_in_use() {
  static std::uint64_t seed = seed_from_device();
  return seed;
}

}  // namespace

std::mt19937_64& pair_draw_generator() {
  static std::mt19937_64 generator(seed_in_use());
  return generator;
}

void seed_pair_draw(std::uint64_t seed) {
  seed_in_use() = seed;
  pair_draw_generator().seed(seed);
}

std::uint64_t pair_draw_seed() { return seed_in_use(); }

std::size_t draw_position(std::size_t pool_size, std::mt19937_64& generator) {
  // The distribution rejects the generator's surplus values, so no position is
  // favoured as a plain modulo would favour the low ones.
  std::uniform_int_distribution<std::size_t> position(0, pool_size - 1);
  return position(generator);
}

card draw_card(const card_pool& pool, std::mt19937_64& generator) {
  if (pool.empty()) throw failure(message_id::no_pair_left, {});
  return pool.at(draw_position(pool.size(), generator));
}

void remove_first_equal(card_pool& pool, const card& drawn) {
  for (std::size_t position = 0; position < pool.size(); ++position) {
    if (pool.at(position) == drawn) {
      pool.erase_at(position);
      return;
    }
  }
}

}  // namespace lemtaro
