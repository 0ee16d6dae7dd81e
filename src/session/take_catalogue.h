// The takes a test folder holds, as a reviewer sees them: grouped by subject
// and by session, in the order they were recorded, each with its word, its
// earlier versions and the answer's span the recording found. Built from the
// session logs and the files on disk; nothing here writes a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/side.h"

namespace lemtaro {

/// One take that is the current version of its file ("<take_folder>/<name>.wav").
struct catalogued_take {
  std::string subject;
  std::string session_log;              // the log with its "take" row; empty: not in any log
  std::string list, list_sha256, seed;  // from the log's rows, empty when not logged
  int shown = 0;                        // the pair's order in its run (1 = first), 0 when unknown
  std::string itemno;                   // the item's text, as in the file name
  take_side side = take_side::left;
  std::string word;     // from the list the log names; empty when unknown
  std::string picture;  // the picture's path, empty when unknown
  std::string file;     // the take's path
  std::vector<std::string>
      earlier_versions;   // "<take_folder>/earlier/<name>_v<n>.wav", oldest first
  std::string band_file;  // its band file's path when one is there, else empty
  double seconds = 0;     // from the log, or the file's header when not logged
  std::string peak_dbfs;  // from the log, empty when not logged
  std::optional<double> onset_ms, offset_ms;  // the recording's own (log), empty when none
  std::string started;                        // the take's first sample, clock time (log)
  std::string pair_shown_at;                  // the "next" row's time for this pair (log)
};

/// A subject's takes of one session log, in the order recorded.
struct catalogued_session {
  std::string subject;
  std::string session_log;  // empty for takes not in any log ("不在紀錄中")
  std::vector<catalogued_take> takes;
};

/// Every current take of `take_folder` (the test folder's "wav/"): sessions
/// oldest first, and after them one group per subject of the takes on disk
/// that no log names. A take re-recorded in a later session belongs to the
/// session of its latest "take" row. Files in "earlier/", "recovered/",
/// band files and temporary files are not takes. A log that cannot be read
/// is passed over. None when the folder does not exist; throws a failure
/// naming the folder when it cannot be read.
std::vector<catalogued_session> catalogue_takes(const std::string& take_folder);

}  // namespace lemtaro
