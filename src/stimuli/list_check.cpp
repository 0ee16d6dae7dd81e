#include "stimuli/list_check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace lemtaro {
namespace {

/// How the list check finds a picture: a regular file is fine; anything
/// else there (a folder, a named pipe) is not missing and is said so.
std::optional<list_problem_kind> picture_fault(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_type type = std::filesystem::status(path, error).type();
  if (type == std::filesystem::file_type::regular) return std::nullopt;
  if (type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::none) {
    return list_problem_kind::missing_picture;
  }
  return list_problem_kind::picture_not_file;
}

std::string lines_text(const std::vector<int>& lines) {
  if (lines.empty()) return "header";
  std::string text = lines.size() == 1 ? "line " : "lines ";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(lines[i]);
  }
  return text;
}

}  // namespace

std::vector<list_problem> check_stimulus_list(const stimulus_list& list,
                                              const std::string& picture_folder) {
  std::vector<list_problem> problems;
  const card_table& table = *list.table;
  const std::set<std::string> columns(table.columns.begin(), table.columns.end());
  for (const char* needed : LIST_COLUMNS) {
    if (!columns.count(needed)) {
      problems.push_back({list_problem_kind::missing_column, {}, needed, {}, {}, {}});
    }
  }

  // Rows by the text their item number gives a take's name; a group of two or
  // more is reported where its first row stands.
  std::map<std::string, std::vector<int>> rows_by_name;
  const bool has_items = columns.count("itemno") > 0;
  if (has_items) {
    for (std::size_t row = 0; row < table.rows(); ++row) {
      const cell item = table.card_at(row).at("itemno");
      if (!std::holds_alternative<std::monostate>(item)) {
        rows_by_name[value_text(item)].push_back(table.line_of(row));
      }
    }
  }
  // Problems of several rows, by the first of their lines.
  std::map<int, std::vector<list_problem>> rows_problems;
  auto add_rows_problem = [&](list_problem problem) {
    std::sort(problem.lines.begin(), problem.lines.end());
    rows_problems[problem.lines.front()].push_back(std::move(problem));
  };
  for (const auto& [name, lines] : rows_by_name) {
    if (lines.size() >= 2)
      add_rows_problem({list_problem_kind::shared_take_name, lines, "itemno", name, {}, {}});
  }
  // A band file's name is its take's cut before the first "." and followed
  // by "_band": the item's part before its first "." stands for the item in
  // it, whatever the subject (one without a ".").
  auto band_part = [](const std::string& item) { return item.substr(0, item.find('.')); };
  std::map<std::string, std::vector<std::string>> items_by_band_part;
  for (const auto& [name, lines] : rows_by_name)
    items_by_band_part[band_part(name)].push_back(name);
  for (const auto& [part, items] : items_by_band_part) {
    if (items.size() < 2) continue;
    std::vector<std::string> in_file_order = items;
    std::sort(in_file_order.begin(), in_file_order.end(), [&](const auto& a, const auto& b) {
      return rows_by_name[a].front() < rows_by_name[b].front();
    });
    list_problem problem{list_problem_kind::shared_band_file, {}, "itemno", part, {}, {}};
    for (const std::string& item : in_file_order) {
      const std::vector<int>& lines = rows_by_name[item];
      problem.lines.insert(problem.lines.end(), lines.begin(), lines.end());
      problem.other += (problem.other.empty() ? "" : ", ") + item;
    }
    add_rows_problem(std::move(problem));
  }
  for (const auto& [name, lines] : rows_by_name) {
    const auto taken = rows_by_name.find(band_part(name) + "_band");
    if (taken == rows_by_name.end()) continue;
    list_problem problem{
        list_problem_kind::band_file_on_take, lines, "itemno", name, {}, taken->first};
    problem.lines.insert(problem.lines.end(), taken->second.begin(), taken->second.end());
    add_rows_problem(std::move(problem));
  }

  // A picture may serve many rows.
  std::map<std::string, std::optional<list_problem_kind>> picture_faults;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    const card pair = table.card_at(row);
    const int line = table.line_of(row);
    if (has_items && std::holds_alternative<std::monostate>(pair.at("itemno"))) {
      problems.push_back({list_problem_kind::empty_item, {line}, "itemno", {}, {}, {}});
    }
    for (const char* column : {"picname1", "picname2"}) {
      auto found = pair.find(column);
      if (found == pair.end()) continue;
      if (std::holds_alternative<std::monostate>(found->second)) {
        problems.push_back({list_problem_kind::empty_picture, {line}, column, {}, {}, {}});
        continue;
      }
      const std::string name = value_text(found->second);
      auto known = picture_faults.find(name);
      if (known == picture_faults.end()) {
        known = picture_faults.emplace(name, picture_fault(picture_folder + name)).first;
      }
      if (known->second) {
        problems.push_back({*known->second, {line}, column, name, picture_folder, {}});
      }
    }
    if (auto found = rows_problems.find(line); found != rows_problems.end()) {
      problems.insert(problems.end(), found->second.begin(), found->second.end());
    }
  }
  return problems;
}

std::string problem_text(const std::string& list_file, const list_problem& problem) {
  const std::string where = list_file + ", " + lines_text(problem.lines) + ": ";
  switch (problem.kind) {
    case list_problem_kind::missing_column:
      return where + "no column \"" + problem.column + "\"";
    case list_problem_kind::empty_item:
      return where + "the item number is empty";
    case list_problem_kind::empty_picture:
      return where + "the picture cell " + problem.column + " is empty";
    case list_problem_kind::missing_picture:
      return where + "picture \"" + problem.value + "\" (" + problem.column + ") is not in " +
             problem.folder;
    case list_problem_kind::picture_not_file:
      return where + "picture \"" + problem.value + "\" (" + problem.column + ") in " +
             problem.folder + " is not a regular file";
    case list_problem_kind::shared_take_name:
      return where + "the item numbers all give \"" + problem.value +
             "\", so their takes would have the same file name";
    case list_problem_kind::shared_band_file:
      return where + "the takes of items " + problem.other + " would share one band file, \"" +
             "<subject>_<side>_" + problem.value + "_band.wav\"";
    case list_problem_kind::band_file_on_take:
      return where + "the band file of item \"" + problem.value +
             "\" would have the file name of the take of item \"" + problem.other + "\"";
  }
  return where;
}

}  // namespace lemtaro
