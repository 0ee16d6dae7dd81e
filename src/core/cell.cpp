#include "core/cell.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace lemtaro {

namespace {

// Shortest round-trip digits, then laid out the way Python writes a float:
// plain notation for decimal exponents -4..15 (always with a digit after the
// point), scientific with a signed two-digit-or-more exponent otherwise.
std::string real_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view shortest(buffer, static_cast<std::size_t>(end - buffer));  // e.g. -1.25e+03

  std::string sign;
  if (shortest.front() == '-') {
    sign = "-";
    shortest.remove_prefix(1);
  }
  const std::size_t e_at = shortest.find('e');
  std::string digits(shortest.substr(0, e_at));
  if (digits.size() > 1) digits.erase(1, 1);  // drop the point: "1.25" -> "125"
  const int exponent = std::atoi(std::string(shortest.substr(e_at + 1)).c_str());

  if (exponent < -4 || exponent >= 16) {
    std::string text = sign + digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    const int magnitude = std::abs(exponent);
    text += exponent < 0 ? "e-" : "e+";
    if (magnitude < 10) text += "0";
    return text + std::to_string(magnitude);
  }
  if (exponent < 0) return sign + "0." + std::string(-exponent - 1, '0') + digits;

  const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= whole) return sign + digits + std::string(whole - digits.size(), '0') + ".0";
  return sign + digits.substr(0, whole) + "." + digits.substr(whole);
}

struct text_of {
  std::string operator()(std::monostate) const { return "nan"; }
  std::string operator()(std::int64_t value) const { return std::to_string(value); }
  std::string operator()(double value) const { return real_text(value); }
  std::string operator()(const std::string& value) const { return value; }
};

}  // namespace

std::string value_text(const cell& value) { return std::visit(text_of{}, value); }

}  // namespace lemtaro
