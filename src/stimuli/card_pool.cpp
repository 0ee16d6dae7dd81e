#include "stimuli/card_pool.h"

#include <algorithm>

#include "core/message.h"

namespace lemtaro {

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
