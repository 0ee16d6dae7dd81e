// The stimulus list: a UTF-8 CSV file with a header line, read into cards with
// per-column typing of the cells.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/cell.h"

namespace lemtaro {

/// Parses the text of a list file into cards, in file order. `source` names
/// the file in failure reports.
///
/// The first non-blank line names the columns (exactly as written); a leading
/// byte-order mark and blank lines are skipped; a row with fewer fields than
/// the header has empty cells at its end. Quoting follows RFC 4180. Each column
/// is typed as a whole: integers when every cell is a whole number that fits
/// in 64 bits, reals when every filled cell is a decimal number and none is a
/// whole number beyond 64 bits, text (kept exactly) otherwise. Only an empty cell holds no value;
/// words such as "nan" or "NA" are text.
///
/// Throws std::runtime_error, naming the file and where possible the line, for
/// text that is not UTF-8, a misplaced or unclosed quote, a row with more
/// fields than the header, or a file without a header.
std::vector<card> parse_stimulus_list(std::string_view text, const std::string& source);

/// A list as read from disk, and which file it came from.
struct stimulus_list {
  std::vector<card> cards;
  std::string path_read;  // the asked name, or "lemtaro.csv" in its place
};

/// The name read in place of a list file that does not exist.
inline constexpr const char* DEFAULT_LIST_FILE = "lemtaro.csv";

/// Reads and parses the list file `asked` (relative to the working
/// directory, used exactly as given), or DEFAULT_LIST_FILE only when `asked`
/// does not exist. Throws, naming the file, when the file read cannot be
/// read or parsed.
stimulus_list read_stimulus_list(const std::string& asked);

}  // namespace lemtaro
