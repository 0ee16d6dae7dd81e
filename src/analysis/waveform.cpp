#include "analysis/waveform.h"

#include <algorithm>
#include <cstddef>

namespace lemtaro {

std::vector<envelope_column> waveform_envelope(std::span<const float> samples, int columns) {
  if (columns <= 0) return {};
  std::vector<envelope_column> envelope(static_cast<std::size_t>(columns));
  const std::size_t n = samples.size();
  if (n == 0) return envelope;
  const auto count = static_cast<std::size_t>(columns);
  for (std::size_t c = 0; c < count; ++c) {
    const std::size_t first = std::min(c * n / count, n - 1);
    const std::size_t end = std::max(first + 1, (c + 1) * n / count);
    const auto [low, high] =
        std::minmax_element(samples.begin() + static_cast<std::ptrdiff_t>(first),
                            samples.begin() + static_cast<std::ptrdiff_t>(end));
    envelope[c] = {*low, *high};
  }
  return envelope;
}

}  // namespace lemtaro
