#include "stimuli/csv_table.h"

#include <csv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "core/message.h"
#include "core/regular_file.h"
#include "core/utf8.h"

namespace lemtaro {

namespace {

// ---- Failures ----------------------------------------------------------------

[[noreturn]] void fail_at(const std::string& source, int line, message reason) {
  throw failure(message_id::list_problem_on_line,
                {source, std::to_string(line), std::move(reason)});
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

/// Fields go straight into the compact table as libcsv hands them out; the
/// header's fields and blank lines are taken out again at the row's end.
struct tokenizer {
  card_table table;
  std::vector<std::string> header;
  bool header_seen = false;
  bool row_open = false;
  int row_line = 0;       // where the open row begins
  int too_long_line = 0;  // the first row with more fields than the header
  std::size_t too_long_fields = 0;
};

void on_field(void* data, std::size_t length, void* state) {
  auto& t = *static_cast<tokenizer*>(state);
  if (length) t.table.text.append(static_cast<const char*>(data), length);
  t.table.text.push_back(card_table::FIELD_END);
}

/// A line of nothing but blanks counts as a blank line. (libcsv drops empty
/// lines itself; a lone "" is a row with one empty cell.)
bool is_blank_line(std::string_view only_field, std::size_t fields) {
  return fields == 1 && !only_field.empty() &&
         only_field.find_first_not_of(" \t") == std::string_view::npos;
}

void on_row_end(int, void* state) {
  auto& t = *static_cast<tokenizer*>(state);
  card_table& table = t.table;
  t.row_open = false;
  const std::uint32_t begin = table.row_starts.back();
  const std::string_view row_text = std::string_view(table.text).substr(begin);
  const std::size_t fields =
      static_cast<std::size_t>(std::count(row_text.begin(), row_text.end(), card_table::FIELD_END));
  const auto take_back = [&] { table.text.resize(begin); };
  if (is_blank_line(row_text.substr(0, row_text.size() - 1), fields)) return take_back();
  if (!t.header_seen) {
    std::string_view rest = row_text;
    while (!rest.empty()) {
      const std::size_t end = rest.find(card_table::FIELD_END);
      t.header.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end + 1);
    }
    t.header_seen = true;
    return take_back();
  }
  if (fields > t.header.size() && t.too_long_line == 0) {
    t.too_long_line = t.row_line;
    t.too_long_fields = fields;
  }
  table.row_starts.push_back(static_cast<std::uint32_t>(table.text.size()));
  table.add_line(t.row_line);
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

/// Splits the text into the header and rows of fields, skipping blank lines.
/// libcsv keeps no line numbers, so the text goes in a byte at a time and the
/// lines are counted here.
tokenizer tokenize(std::string_view text, const std::string& source) {
  std::unique_ptr<csv_parser, parser_deleter> parser(new csv_parser);
  if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI) != 0) {
    throw failure(message_id::csv_reader_not_started, {source});
  }
  csv_set_space_func(parser.get(), no_blank_is_space);

  tokenizer t;
  // Each separator becomes a field's end and quotes go, so the fields take no
  // more room than the text; a row takes a line at least.
  t.table.text.reserve(text.size() + 1);
  const std::size_t line_ends =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  t.table.row_starts.reserve(line_ends + 2);
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char byte = text[i];
    const bool ends_line = byte == '\n' || byte == '\r';
    if (!t.row_open && !ends_line) {
      t.row_open = true;
      t.row_line = line;
    }
    if (csv_parse(parser.get(), &byte, 1, on_field, on_row_end, &t) != 1) {
      if (csv_error(parser.get()) == CSV_EPARSE) {
        fail_at(source, line, message_id::csv_misplaced_quote);
      }
      fail_at(source, line, csv_strerror(csv_error(parser.get())));
    }
    if (byte == '\n' || (byte == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++line;
  }
  if (csv_fini(parser.get(), on_field, on_row_end, &t) != 0) {
    fail_at(source, t.row_line, message_id::csv_quote_not_closed);
  }
  return t;
}

// ---- Typing ------------------------------------------------------------------

/// A spreadsheet-style reader's choice for each column: integers when every
/// cell is a whole number, reals when every filled cell is a number (an empty
/// cell among whole numbers included), text otherwise.
std::vector<column_kind> column_kinds(const card_table& table) {
  const std::size_t columns = table.columns.size();
  std::vector<bool> all_whole(columns, true), numbers(columns, true);
  for (std::size_t row = 0; row < table.rows(); ++row) {
    const std::vector<std::string_view> fields = table.fields(row);
    for (std::size_t column = 0; column < columns; ++column) {
      if (!numbers[column]) continue;
      // A short row's missing cells are empty.
      if (column >= fields.size() || fields[column].empty()) {
        all_whole[column] = false;
        continue;
      }
      const std::optional<cell> number = read_number(fields[column]);
      if (!number || std::holds_alternative<std::string>(*number)) {
        numbers[column] = false;
      } else if (!std::holds_alternative<std::int64_t>(*number)) {
        all_whole[column] = false;
      }
    }
  }
  std::vector<column_kind> kinds;
  for (std::size_t column = 0; column < columns; ++column) {
    kinds.push_back(!numbers[column]    ? column_kind::texts
                    : all_whole[column] ? column_kind::integers
                                        : column_kind::reals);
  }
  return kinds;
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
  // Only a regular file is read: a named pipe would hold the start-up before
  // any window shows, and a device or a pipe may never end.
  const file_descriptor file =
      open_regular_file(path, message(message_id::cannot_open_list, {path}));
  const failure too_large(message_id::list_too_large,
                          {path, std::to_string(MAX_LIST_BYTES / (1024 * 1024))});
  const auto cannot_read = [&] {
    return failure(message_id::cannot_read_list, {path, system_reason(errno)});
  };
  struct stat info {};
  if (fstat(file.fd, &info) != 0) throw cannot_read();
  if (static_cast<std::uintmax_t>(info.st_size) > MAX_LIST_BYTES) throw too_large;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  // The file may still grow while it is read.
  for (;;) {
    const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw cannot_read();
    if (got == 0) break;
    const auto length = static_cast<std::size_t>(got);
    if (const void* nul = std::memchr(buffer, '\0', length)) {
      const std::size_t at =
          bytes.size() + static_cast<std::size_t>(static_cast<const char*>(nul) - buffer);
      throw failure(message_id::list_holds_nul, {path, std::to_string(at)});
    }
    if (bytes.size() + length > MAX_LIST_BYTES) throw too_large;
    bytes.append(buffer, length);
  }
  return bytes;
}

bool is_missing(const std::string& path) {
  std::error_code error;
  return std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found;
}

}  // namespace

std::vector<card> parse_stimulus_list(std::string_view text, const std::string& source) {
  return parse_stimulus_table(text, source).cards();
}

stimulus_list parse_stimulus_table(std::string_view text, const std::string& source) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (const std::size_t bad = first_non_utf8(text); bad != std::string_view::npos) {
    throw failure(message_id::list_not_utf8, {source, std::to_string(line_of(text, bad))});
  }

  tokenizer t = tokenize(text, source);
  if (!t.header_seen) throw failure(message_id::list_has_no_header, {source});
  if (t.too_long_line) {
    fail_at(source, t.too_long_line,
            message(message_id::csv_too_many_fields,
                    {std::to_string(t.too_long_fields), std::to_string(t.header.size())}));
  }

  auto table = std::make_shared<card_table>(std::move(t.table));
  table->columns = column_names(t.header);
  table->kinds = column_kinds(*table);
  // Reserved for the most the text could hold; the pool keeps them all run,
  // so room far beyond what was used goes back (a copy, so only then).
  const auto trim = [](auto& buffer) {
    if (buffer.capacity() > buffer.size() + buffer.size() / 4 + 64) buffer.shrink_to_fit();
  };
  trim(table->text);
  trim(table->row_starts);
  trim(table->lines_skipped);
  return stimulus_list{std::move(table), source};
}

stimulus_list read_stimulus_list(const std::string& asked) {
  const std::string path = is_missing(asked) ? DEFAULT_LIST_FILE : asked;
  return parse_stimulus_table(read_whole_file(path), path);
}

}  // namespace lemtaro
