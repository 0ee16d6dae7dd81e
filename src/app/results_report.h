// The printable report of a test folder's results (one page or more per
// session), written beside the tables by `lemtaro --export` and the review
// window's export.
#pragma once

#include <string>
#include <vector>

#include "session/results.h"

namespace lemtaro {

/// Writes the report of `results` into `folder`, never replacing a file, and
/// returns the files written. Writes nothing yet: the report is still to be
/// drawn, and this is where `lemtaro --export` asks for it.
std::vector<std::string> write_results_report(const study_results& results,
                                              const std::string& folder);

}  // namespace lemtaro
