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

level_verdict judge_level(const sound& captured) {
  const double peak = peak_dbfs(captured);
  if (reaches_full_scale(captured)) return {level_kind::clipped, peak};
  if (std::isinf(peak)) return {level_kind::silent, peak};
  if (peak < QUIET_TAKE_DBFS) return {level_kind::quiet, peak};
  return {level_kind::fine, peak};
}

std::string level_text(double peak_dbfs) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", peak_dbfs);
  return text;
}

std::optional<message> take_level_warning(const std::string& path, const sound& take) {
  const level_verdict verdict = judge_level(take);
  switch (verdict.kind) {
    case level_kind::clipped:
      return message(message_id::take_clipped, {path});
    case level_kind::silent:
      return message(message_id::take_silent, {path});
    case level_kind::quiet:
      return message(message_id::take_quiet, {path, level_text(verdict.peak_dbfs)});
    case level_kind::fine:
      break;
  }
  return std::nullopt;
}

}  // namespace lemtaro
