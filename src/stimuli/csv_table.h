// The stimulus list: a UTF-8 CSV file with a header line, read into cards with
// per-column typing of the cells.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/cell.h"
#include "core/runstate.h"

namespace lemtaro {

/// Parses the text of a list file into cards, in file order. `source` names
/// the file in failure reports.
///
/// The first non-blank line names the columns (exactly as written); a leading
/// byte-order mark and blank lines are skipped; a row with fewer fields than
/// the header has empty cells at its end. Quoting follows RFC 4180. Each column
/// is typed as a whole: integers when every cell is a whole number that fits
/// in 64 bits, reals when every filled cell is a decimal number, text (kept
/// exactly) otherwise. Only an empty cell holds no value; words such as "nan"
/// or "NA" are text.
///
/// Throws std::runtime_error, naming the file and where possible the line, for
/// text that is not UTF-8, a misplaced or unclosed quote, a row with more
/// fields than the header, or a file without a header.
std::vector<card> parse_stimulus_list(std::string_view text, const std::string& source);

/// Loads the list named by rs.csvfile into rs.to_show, falling back to
/// "lemtaro.csv" only when that file does not exist. A failure throws and
/// leaves rs.to_show as it was.
void readcsv(runstate& rs);

}  // namespace lemtaro
