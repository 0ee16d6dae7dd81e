#include "audio/deepen.h"

#include <stdexcept>

namespace lemtaro {
std::vector<double> enhance_for_band_file(std::span<const double>, double, const deepen_settings&) {
  throw std::runtime_error("not built yet");
}
}  // namespace lemtaro
