// The box "清單檢查": every problem the check of a loaded list found, one
// line each, in the examiner's words.
#pragma once

#include <string>
#include <vector>

namespace lemtaro {

struct main_window;

/// The most problems listed in the box itself; the rest are under the box's
/// details (and all are on standard error).
inline constexpr int LIST_CHECK_LINES_SHOWN = 30;

/// Shows the modal box "清單檢查" for the list `list_file` and its
/// `problems` (English, as problem_text writes them); returns when it is
/// dismissed. Nothing is shown when there are none.
void show_list_check(main_window& ui, const std::string& list_file,
                     const std::vector<std::string>& problems);

}  // namespace lemtaro
