// The check of a freshly loaded stimulus list: every fault that would
// otherwise show only when its pair is drawn (or when two takes overwrite
// each other) is found at once, so the examiner can mend the list before the
// subject arrives. The list loads all the same; the examiner decides.
#pragma once

#include <string>
#include <vector>

#include "stimuli/csv_table.h"

namespace lemtaro {

/// The columns a pair needs.
inline constexpr const char* LIST_COLUMNS[] = {"itemno", "picname1", "showord1", "picname2",
                                               "showord2"};

enum class list_problem_kind {
  missing_column,    // column: the name the header lacks
  empty_item,        // the row's itemno cell is empty
  empty_picture,     // column: picname1 or picname2, empty in this row
  missing_picture,   // column, value: the picture's name, not a file of the folder
  picture_not_file,  // column, value: the picture's name, there but no regular file
  shared_take_name,  // value: the item number's text; lines: every row that gives it
};

/// One fault, with what a message needs. English text: problem_text.
struct list_problem {
  list_problem_kind kind;
  std::vector<int> lines;  // the rows' lines in the file; empty for the header
  std::string column;
  std::string value;
  std::string folder;  // the picture folder, for the picture's problems

  bool operator==(const list_problem&) const = default;
};

/// Every problem of `list`, header first, then row by row in file order;
/// rows whose item numbers give the same text (and so the same take names)
/// are reported once, together, where the first of them stands. Pictures are
/// looked up as picture_folder + name, as the Next button opens them.
std::vector<list_problem> check_stimulus_list(const stimulus_list& list,
                                              const std::string& picture_folder);

/// The problem in plain English, naming the list file and the rows, e.g.
/// `lemtaro.csv, line 3: picture "cat.png" (picname1) is not in ./pic/`.
std::string problem_text(const std::string& list_file, const list_problem& problem);

}  // namespace lemtaro
