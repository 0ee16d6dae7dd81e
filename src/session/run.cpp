#include "session/run.h"

#include <random>

namespace lemtaro {

void seed_draw(run_progress& progress, std::uint64_t seed) {
  progress.seed = seed;
  progress.draw.seed(seed);
}

std::uint64_t fresh_seed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) | device();
}

}  // namespace lemtaro
