#include "core/card_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>

namespace lemtaro {

namespace {

/// What a number past the range of reals reads as: infinite when huge, zero
/// when tiny. `number` has no sign; its first `whole_digits` characters are the
/// digits before the point. Only the order of magnitude's sign matters here.
double beyond_reals(std::string_view number, std::size_t whole_digits) {
  const std::size_t exponent_at = number.find_first_of("eE");
  long long exponent = 0;
  if (exponent_at != std::string_view::npos) {
    std::string_view digits = number.substr(exponent_at + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
      digits.remove_prefix(1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    if (ec == std::errc::result_out_of_range) exponent = 1'000'000'000;
    if (negative) exponent = -exponent;
  }
  // Place of the first significant digit relative to the point.
  const std::size_t first = number.substr(0, exponent_at).find_first_of("123456789");
  const long long place = first < whole_digits ? static_cast<long long>(whole_digits - first)
                                               : -static_cast<long long>(first - whole_digits);
  return exponent + place > 0 ? HUGE_VAL : 0.0;
}

}  // namespace

std::optional<cell> read_number(std::string_view field) {
  const std::size_t first = field.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t last = field.find_last_not_of(" \t");
  std::string_view text = field.substr(first, last - first + 1);

  std::size_t i = 0;
  const bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  const std::size_t digits_start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  const std::size_t whole_digits = i - digits_start;
  std::size_t fraction_digits = 0;
  bool whole = true;
  if (i < text.size() && text[i] == '.') {
    whole = false;
    ++i;
    const std::size_t fraction_start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    fraction_digits = i - fraction_start;
  }
  if (whole_digits + fraction_digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    whole = false;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent_start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == exponent_start) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  // from_chars takes a minus sign but no plus sign.
  const std::string_view unsigned_part = text.substr(digits_start);
  if (whole) {
    std::int64_t value = 0;
    const std::string signed_text = (negative ? "-" : "") + std::string(unsigned_part);
    auto [end, ec] =
        std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
    if (ec == std::errc()) return cell{value};
    // Too big for 64 bits: kept as its text, since a real would round
    // 20240101000000000001 and ...002 to one take name.
    return cell{std::string(field)};
  }
  double magnitude = 0;
  auto [end, ec] =
      std::from_chars(unsigned_part.data(), unsigned_part.data() + unsigned_part.size(), magnitude);
  if (ec == std::errc::result_out_of_range) magnitude = beyond_reals(unsigned_part, whole_digits);
  return cell{negative ? -magnitude : magnitude};
}

cell typed_cell(std::string_view field, column_kind kind) {
  if (field.empty()) return std::monostate{};
  if (kind == column_kind::texts) return std::string(field);
  cell number = *read_number(field);
  if (kind == column_kind::reals) {
    if (auto* whole = std::get_if<std::int64_t>(&number)) return static_cast<double>(*whole);
  }
  return number;
}

std::vector<std::string_view> card_table::fields(std::size_t row) const {
  std::vector<std::string_view> found;
  std::string_view rest =
      std::string_view(text).substr(row_starts[row], row_starts[row + 1] - row_starts[row]);
  while (!rest.empty()) {
    const std::size_t end = rest.find(FIELD_END);
    found.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return found;
}

std::int32_t card_table::line_of(std::size_t row) const {
  auto after =
      std::upper_bound(lines_skipped.begin(), lines_skipped.end(), row,
                       [](std::size_t wanted, const std::pair<std::uint32_t, std::int32_t>& jump) {
                         return wanted < jump.first;
                       });
  const std::int32_t skipped = after == lines_skipped.begin() ? 0 : std::prev(after)->second;
  return first_line + static_cast<std::int32_t>(row) + skipped;
}

void card_table::add_line(std::int32_t line) {
  const std::size_t row = rows() - 1;
  if (row == 0) {
    first_line = line;
    return;
  }
  const std::int32_t skipped = line - first_line - static_cast<std::int32_t>(row);
  const std::int32_t before = lines_skipped.empty() ? 0 : lines_skipped.back().second;
  if (skipped != before) lines_skipped.emplace_back(static_cast<std::uint32_t>(row), skipped);
}

card card_table::card_at(std::size_t row) const {
  const std::vector<std::string_view> written = fields(row);
  card c;
  for (std::size_t column = 0; column < columns.size(); ++column) {
    // A short row's missing cells are empty.
    c.emplace(
        columns[column],
        typed_cell(column < written.size() ? written[column] : std::string_view(), kinds[column]));
  }
  return c;
}

card_pool card_pool::of(std::shared_ptr<const card_table> list) {
  card_pool pool;
  pool.rows.resize(list->rows());
  for (std::size_t row = 0; row < pool.rows.size(); ++row)
    pool.rows[row] = static_cast<std::uint32_t>(row);
  pool.table = std::move(list);
  return pool;
}

std::vector<card> card_pool::cards() const {
  std::vector<card> all;
  all.reserve(rows.size());
  for (std::uint32_t row : rows) all.push_back(table->card_at(row));
  return all;
}

}  // namespace lemtaro
