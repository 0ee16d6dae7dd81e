#include "audio/take_level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace lemtaro {
namespace {

double peak_of(const std::vector<std::int16_t>& samples) {
  int peak = 0;
  for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak / 32768.0;
}

double peak_of(const std::vector<float>& samples) {
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

}  // namespace

double peak_dbfs(const sound& take) {
  double peak = std::visit([](const auto& samples) { return peak_of(samples); }, take.samples);
  if (peak <= 0) return -std::numeric_limits<double>::infinity();
  return 20 * std::log10(peak);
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
    return "注意：" + path +
           " 音量過大，已達滿刻度（削峰），請降低音量或離麥克風遠一些；音檔已儲存。";
  }
  const double peak = peak_dbfs(take);
  if (std::isinf(peak)) {
    return "注意：" + path + " 完全無聲，麥克風可能已靜音或未接上；音檔已儲存。";
  }
  if (peak < QUIET_TAKE_DBFS) {
    char level[32];
    std::snprintf(level, sizeof level, "%.1f", peak);
    return "注意：" + path + " 音量極低（峰值 " + level +
           " dBFS），麥克風可能已靜音或未接上；音檔已儲存。";
  }
  return {};
}

}  // namespace lemtaro
