// Reading a CSV file back as text, cell by cell, the way a spreadsheet
// program would (RFC 4180 quoting), for checking the session log.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace lemtaro::testing {

/// The records of `text`, the first one naming the columns: each later record
/// as a map from column name to its text ("" for an empty cell).
inline std::vector<std::map<std::string, std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::string& cell = records.back().back();
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      records.back().emplace_back();
    } else if (c == '\n') {
      records.emplace_back(1);
    } else if (c != '\r') {
      cell += c;
    }
  }
  if (records.back().size() == 1 && records.back()[0].empty()) records.pop_back();
  std::vector<std::map<std::string, std::string>> rows;
  for (std::size_t r = 1; r < records.size(); ++r) {
    std::map<std::string, std::string> row;
    for (std::size_t c = 0; c < records[0].size(); ++c)
      row[records[0][c]] = c < records[r].size() ? records[r][c] : "<missing>";
    if (records[r].size() != records[0].size()) row["<fields>"] = std::to_string(records[r].size());
    rows.push_back(row);
  }
  return rows;
}

}  // namespace lemtaro::testing
