#include "audio/take_level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace lemtaro {
namespace {

double peak_of(std::span<const std::int16_t> samples) {
  int peak = 0;
  for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak / 32768.0;
}

double peak_of(std::span<const float> samples) {
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

double as_dbfs(double peak) {
  if (peak <= 0) return -std::numeric_limits<double>::infinity();
  return 20 * std::log10(peak);
}

}  // namespace

double peak_dbfs(const sound& take) {
  return as_dbfs(std::visit(
      [](const auto& samples) { return peak_of(std::span(samples.data(), samples.size())); },
      take.samples));
}

chunk_level level_of(const sound_chunk& chunk) {
  if (const auto* ints = std::get_if<std::span<const std::int16_t>>(&chunk)) {
    const double peak = peak_of(*ints);
    return {as_dbfs(peak), peak >= 32767.0 / 32768.0};
  }
  const double peak = peak_of(std::get<std::span<const float>>(chunk));
  return {as_dbfs(peak), peak >= 1.0};
}

bool reaches_full_scale(const sound& take) {
  if (const auto* ints = std::get_if<std::vector<std::int16_t>>(&take.samples)) {
    for (std::int16_t s : *ints) {
      if (s == 32767 || s == -32768) return true;
    }
    return false;
  }
  for (float s : std::get<std::vector<float>>(take.samples)) {
    if (std::fabs(s) >= 1.0f) return true;
  }
  return false;
}

std::string take_level_warning(const std::string& path, const sound& take) {
  if (reaches_full_scale(take)) {
    return "warning: " + path +
           " reaches full scale (clipped); lower the input level or move away from the "
           "microphone; the take is saved";
  }
  const double peak = peak_dbfs(take);
  if (std::isinf(peak)) {
    return "warning: " + path +
           " is completely silent; the microphone may be muted or unplugged; the take is saved";
  }
  if (peak < QUIET_TAKE_DBFS) {
    char level[32];
    std::snprintf(level, sizeof level, "%.1f", peak);
    return "warning: " + path + " is very quiet (peak " + level +
           " dBFS); the microphone may be muted or unplugged; the take is saved";
  }
  return {};
}

}  // namespace lemtaro
