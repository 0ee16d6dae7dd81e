#include "audio/take_order.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <stdexcept>

namespace lemtaro {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

/// The run of digits at `at`, its leading zeros dropped.
std::string_view number_at(std::string_view text, std::size_t& at) {
  std::size_t start = at;
  while (at < text.size() && is_digit(text[at])) ++at;
  while (start + 1 < at && text[start] == '0') ++start;
  return text.substr(start, at - start);
}

}  // namespace

bool natural_less(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      const std::string_view x = number_at(a, i), y = number_at(b, j);
      // Without leading zeros, the longer number is the larger.
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return j < b.size();
  return a < b;
}

take_shard parse_shard(const std::string& text) {
  const std::string needed =
      "--shard needs K/N, whole numbers with 1 <= K <= N, not \"" + text + "\"";
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) throw std::invalid_argument(needed);
  take_shard shard;
  auto read = [&](std::string_view part, std::size_t& value) {
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc() || end != part.data() + part.size())
      throw std::invalid_argument(needed);
  };
  read(std::string_view(text).substr(0, slash), shard.index);
  read(std::string_view(text).substr(slash + 1), shard.count);
  if (shard.index < 1 || shard.index > shard.count) throw std::invalid_argument(needed);
  return shard;
}

std::vector<std::size_t> natural_order(const std::vector<std::string>& paths,
                                       const std::optional<take_shard>& shard) {
  std::vector<std::size_t> order(paths.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return natural_less(paths[x], paths[y]); });
  if (!shard) return order;
  std::vector<std::size_t> chosen;
  for (std::size_t i = shard->index - 1; i < order.size(); i += shard->count)
    chosen.push_back(order[i]);
  return chosen;
}

}  // namespace lemtaro
