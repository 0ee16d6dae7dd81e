// Cell values of the stimulus list and the text they show as.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace lemtaro {

/// One cell of the stimulus list: no value (an empty cell), an integer, a real
/// or a text.
using cell = std::variant<std::monostate, std::int64_t, double, std::string>;

/// One row of the stimulus list, by column name. Two cards are equal when every
/// column holds an equal value (two empty cells count as equal).
using card = std::map<std::string, cell>;

/// The text a value shows in a label or a file name: text unchanged; an
/// integer in plain decimal; a real in the shortest decimal form that reads
/// back as the same number, with at least one digit after the point (7.0,
/// 2.5, 1e+16); no value as "nan".
std::string value_text(const cell& value);

}  // namespace lemtaro
