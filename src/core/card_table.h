// A stimulus list's rows kept compactly: the header once, and every cell as
// the text it was written with, in one buffer. A row becomes a card (typed
// cells by column name) only when it is asked for, so a list needs only a few
// times its file's size in memory, whatever its shape.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell.h"

namespace lemtaro {

/// The number a cell's text spells, or nothing. Numbers are decimal: an
/// optional sign, digits with an optional point (1, -3, +5, 007, 2.5, .5, 5.)
/// and an optional exponent (1e3, 2.5E-4), with blanks allowed around them.
/// Whole numbers that fit in 64 bits read as integers, whole numbers beyond
/// them as their text (which makes their column text), every other number as
/// a real. Words such as "nan", "inf" or "NA" are not numbers here.
std::optional<cell> read_number(std::string_view field);

/// How a column's cells are typed, decided for the column as a whole.
enum class column_kind { integers, reals, texts };

/// The value of a cell written as `field` in a column of `kind`: no value for
/// an empty field, the text as it is in a text column, the number otherwise
/// (a whole number as a real in a column of reals). REQUIRES: a non-empty
/// field of a number column spells a number.
cell typed_cell(std::string_view field, column_kind kind);

struct card_table {
  /// Ends every field in `text`; a list file holds no NUL byte.
  static constexpr char FIELD_END = '\0';

  std::vector<std::string> columns;  // header names, in file order
  std::vector<column_kind> kinds;    // one per column
  // Every row's fields, each followed by FIELD_END; a short row has fewer
  // fields than columns.
  std::string text;
  // Where each row begins in `text`, and one past the last row's end.
  std::vector<std::uint32_t> row_starts{0};
  // The line each row begins on is the first row's line plus the row's
  // number plus the lines skipped before it (blank lines, line breaks inside
  // quoted fields); that last count is kept only for the rows where it grows.
  std::int32_t first_line = 0;
  std::vector<std::pair<std::uint32_t, std::int32_t>> lines_skipped;  // (row, lines skipped)

  std::size_t rows() const { return row_starts.size() - 1; }
  /// The line row `row` begins on, from 1.
  std::int32_t line_of(std::size_t row) const;
  /// Records that the row just added begins on `line`.
  void add_line(std::int32_t line);
  /// Row `row`'s fields, as written (unquoted), in order.
  std::vector<std::string_view> fields(std::size_t row) const;
  /// Row `row` as a card: every column, typed.
  card card_at(std::size_t row) const;
};

/// The pairs not yet drawn: rows of one list, in list order.
struct card_pool {
  std::shared_ptr<const card_table> table;
  std::vector<std::uint32_t> rows;

  /// Every row of `list`.
  static card_pool of(std::shared_ptr<const card_table> list);

  std::size_t size() const { return rows.size(); }
  bool empty() const { return rows.empty(); }
  card at(std::size_t position) const { return table->card_at(rows.at(position)); }
  void erase_at(std::size_t position) { rows.erase(rows.begin() + position); }
  void clear() { rows.clear(); }
  /// Every card of the pool, in order.
  std::vector<card> cards() const;
};

}  // namespace lemtaro
