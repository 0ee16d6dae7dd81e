#include "stimuli/csv_table.h"

#include <csv.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

namespace lemtaro {

namespace {

// ---- Failures ----------------------------------------------------------------

[[noreturn]] void fail_at(const std::string& source, int line, const std::string& reason) {
  throw std::runtime_error(source + ", line " + std::to_string(line) + ": " + reason);
}

// ---- UTF-8 -------------------------------------------------------------------

/// Offset of the first byte that breaks UTF-8 (overlong forms, surrogates and
/// code points past U+10FFFF included), or npos when the text is valid.
std::size_t first_non_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return i;
    }
    if (i + length > text.size()) return i;
    if (bytes[i + 1] < low || bytes[i + 1] > high) return i;
    for (std::size_t k = 2; k < length; ++k) {
      if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

/// Line number (from 1) of the byte at `offset`; a line ends at LF, CR LF or a
/// lone CR.
int line_of(std::string_view text, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++line;
    }
  }
  return line;
}

// ---- Tokenizing --------------------------------------------------------------

struct raw_row {
  std::vector<std::string> fields;
  int line = 0;  // where the row begins
};

struct tokenizer {
  std::vector<raw_row> rows;
  raw_row current;
  bool row_open = false;
};

void on_field(void* data, std::size_t length, void* state) {
  auto& t = *static_cast<tokenizer*>(state);
  t.current.fields.emplace_back(length ? static_cast<const char*>(data) : "", length);
}

void on_row_end(int, void* state) {
  auto& t = *static_cast<tokenizer*>(state);
  t.rows.push_back(std::move(t.current));
  t.current = raw_row{};
  t.row_open = false;
}

// Blanks belong to the cells: libcsv would otherwise trim them around
// unquoted fields.
int no_blank_is_space(unsigned char) { return 0; }

struct parser_deleter {
  void operator()(csv_parser* parser) const {
    csv_free(parser);
    delete parser;
  }
};

/// Splits the text into rows of fields, skipping blank lines. libcsv keeps no
/// line numbers, so the text goes in a byte at a time and the lines are
/// counted here.
std::vector<raw_row> tokenize(std::string_view text, const std::string& source) {
  std::unique_ptr<csv_parser, parser_deleter> parser(new csv_parser);
  if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI) != 0) {
    throw std::runtime_error(source + ": cannot start the CSV reader");
  }
  csv_set_space_func(parser.get(), no_blank_is_space);

  tokenizer t;
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char byte = text[i];
    const bool ends_line = byte == '\n' || byte == '\r';
    if (!t.row_open && !ends_line) {
      t.row_open = true;
      t.current.line = line;
    }
    if (csv_parse(parser.get(), &byte, 1, on_field, on_row_end, &t) != 1) {
      if (csv_error(parser.get()) == CSV_EPARSE) {
        fail_at(source, line,
                "misplaced double quote (a quoted field must be quoted from its first to its "
                "last character, with inner quotes doubled)");
      }
      fail_at(source, line, csv_strerror(csv_error(parser.get())));
    }
    if (byte == '\n' || (byte == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++line;
  }
  if (csv_fini(parser.get(), on_field, on_row_end, &t) != 0) {
    fail_at(source, t.current.line, "a quoted field is not closed before the end of the file");
  }
  return std::move(t.rows);
}

bool only_blanks(const std::string& field) {
  return field.find_first_not_of(" \t") == std::string::npos;
}

/// A line of nothing but blanks counts as a blank line. (libcsv drops empty
/// lines itself; a lone "" is a row with one empty cell.)
bool is_blank_line(const raw_row& row) {
  return row.fields.size() == 1 && !row.fields[0].empty() && only_blanks(row.fields[0]);
}

// ---- Typing ------------------------------------------------------------------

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

/// The number a cell spells, or nothing. Numbers are decimal: an optional sign,
/// digits with an optional point (1, -3, +5, 007, 2.5, .5, 5.) and an optional
/// exponent (1e3, 2.5E-4), with blanks allowed around them. Whole numbers that
/// fit in 64 bits read as integers, whole numbers beyond them as their text
/// (a real would round 20240101000000000001 and ...002 to one name), every
/// other number as a real. Words such as "nan", "inf" or "NA" are not numbers
/// here.
std::optional<cell> read_number(const std::string& field) {
  const std::size_t first = field.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = field.find_last_not_of(" \t");
  std::string_view text(field.data() + first, last - first + 1);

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
    return cell{field};
  }
  double magnitude = 0;
  auto [end, ec] =
      std::from_chars(unsigned_part.data(), unsigned_part.data() + unsigned_part.size(), magnitude);
  if (ec == std::errc::result_out_of_range) magnitude = beyond_reals(unsigned_part, whole_digits);
  return cell{negative ? -magnitude : magnitude};
}

enum class column_kind { integers, reals, texts };

/// A spreadsheet-style reader's choice for one column: integers when every
/// cell is a whole number, reals when every filled cell is a number (an empty
/// cell among whole numbers included), text otherwise.
column_kind kind_of(const std::vector<raw_row>& rows, std::size_t column) {
  bool all_whole = true;
  for (const raw_row& row : rows) {
    if (column >= row.fields.size() || row.fields[column].empty()) {
      all_whole = false;
      continue;
    }
    const std::optional<cell> number = read_number(row.fields[column]);
    if (!number || std::holds_alternative<std::string>(*number)) return column_kind::texts;
    if (!std::holds_alternative<std::int64_t>(*number)) all_whole = false;
  }
  return all_whole ? column_kind::integers : column_kind::reals;
}

cell typed(const std::string& field, column_kind kind) {
  if (field.empty()) return std::monostate{};
  if (kind == column_kind::texts) return field;
  cell number = *read_number(field);
  if (kind == column_kind::reals) {
    if (auto* whole = std::get_if<std::int64_t>(&number)) return static_cast<double>(*whole);
  }
  return number;
}

/// Column names as given; an empty name becomes "Unnamed: <position>" and a
/// repeated one gets ".1", ".2", ... so that no column hides another.
std::vector<std::string> column_names(const std::vector<std::string>& header) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (std::size_t i = 0; i < header.size(); ++i) {
    std::string name = header[i].empty() ? "Unnamed: " + std::to_string(i) : header[i];
    const std::string base = name;
    for (int repeat = 1; taken.count(name); ++repeat) name = base + "." + std::to_string(repeat);
    taken.insert(name);
    names.push_back(name);
  }
  return names;
}

// ---- Files -------------------------------------------------------------------

std::string read_whole_file(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    throw std::runtime_error("cannot open the stimulus list " + path + ": " + std::strerror(errno));
  }
  std::string bytes;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, got);
  if (std::ferror(file.get())) {
    throw std::runtime_error("cannot read the stimulus list " + path + ": " + std::strerror(errno));
  }
  return bytes;
}

bool is_missing(const std::string& path) {
  std::error_code error;
  return std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found;
}

}  // namespace

std::vector<card> parse_stimulus_list(std::string_view text, const std::string& source) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (const std::size_t bad = first_non_utf8(text); bad != std::string_view::npos) {
    throw std::runtime_error(source + " is not UTF-8 text (line " +
                             std::to_string(line_of(text, bad)) +
                             " holds a byte UTF-8 does not allow)");
  }

  std::vector<raw_row> rows = tokenize(text, source);
  std::erase_if(rows, is_blank_line);
  if (rows.empty()) throw std::runtime_error(source + " has no header line");

  const std::vector<std::string> names = column_names(rows.front().fields);
  rows.erase(rows.begin());
  for (const raw_row& row : rows) {
    if (row.fields.size() > names.size()) {
      fail_at(source, row.line,
              std::to_string(row.fields.size()) + " fields where the header names " +
                  std::to_string(names.size()) + " columns");
    }
  }

  std::vector<column_kind> kinds;
  for (std::size_t column = 0; column < names.size(); ++column)
    kinds.push_back(kind_of(rows, column));

  std::vector<card> cards;
  cards.reserve(rows.size());
  for (const raw_row& row : rows) {
    card c;
    for (std::size_t column = 0; column < names.size(); ++column) {
      // A short row's missing cells are empty.
      const std::string& field = column < row.fields.size() ? row.fields[column] : std::string();
      c.emplace(names[column], typed(field, kinds[column]));
    }
    cards.push_back(std::move(c));
  }
  return cards;
}

stimulus_list read_stimulus_list(const std::string& asked) {
  stimulus_list list;
  list.path_read = is_missing(asked) ? DEFAULT_LIST_FILE : asked;
  list.cards = parse_stimulus_list(read_whole_file(list.path_read), list.path_read);
  return list;
}

}  // namespace lemtaro
