// Reading back the session logs a take folder holds: what earlier runs did,
// for continuing an interrupted run and for reviewing its takes.
#pragma once

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/session_log.h"

namespace lemtaro {

/// One session log as read back. Columns it lacks (an older log) read as
/// empty fields; columns it has that this program does not know are left
/// out.
struct logged_session {
  std::string path;
  std::vector<session_row> rows;  // in the order written, each with its time
  bool has_column(const char* name) const;
  std::vector<std::string> columns;  // the log's own header
};

/// The session logs in "<take_folder>/sessions/", oldest first (their names
/// are the times their runs started). Only regular files named "*.csv" count;
/// none when the folder does not exist.
std::vector<std::string> session_log_paths(const std::string& take_folder);

/// Reads the session log at `path`. A last line cut short by a crash is left
/// out. Throws a failure naming the file when it cannot be read or is not a
/// session log.
logged_session read_session_log(const std::string& path);

/// A number a log (or a scores file) holds in `text`, written whole: none
/// for an empty field, anything else around the digits, or a real number
/// that is not finite.
template <typename Number>
std::optional<Number> logged_number(const std::string& text) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  if constexpr (std::is_floating_point_v<Number>) {
    if (!std::isfinite(value)) return std::nullopt;
  }
  return value;
}

/// The subject number the newest session log of `take_folder` last worked
/// with (its last row of a pair, a take, an enhanced copy or a setting), or
/// "0" when no log has one. A log that cannot be read is passed over.
std::string last_subject_used(const std::string& take_folder);

}  // namespace lemtaro
