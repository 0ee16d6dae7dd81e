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
/// the file in failure reports. Throws std::runtime_error for text that is not
/// UTF-8 or cannot be parsed.
std::vector<card> parse_stimulus_list(std::string_view text, const std::string& source);

/// Loads the list named by rs.csvfile into rs.to_show, falling back to
/// "lemtaro.csv" only when that file does not exist. A failure throws and
/// leaves rs.to_show as it was.
void readcsv(runstate& rs);

}  // namespace lemtaro
