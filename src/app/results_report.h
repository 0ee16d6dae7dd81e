// The printable report of a test folder's results (one page or more per
// session), written beside the tables by `lemtaro --export` and the review
// window's export.
#pragma once

#include <string>
#include <vector>

#include "session/results.h"
#include "ui/report/results_report.h"

namespace lemtaro {

/// The report's pages for `results`: a session per page, the scores'
/// labels and the items in the order shown.
std::vector<report_session> report_sessions(const study_results& results);

/// Writes the report of `results` into `folder` as "report.pdf" (or
/// "report_2.pdf", ... when that is taken), never replacing a file, and
/// returns the file written. Needs no display: without a Qt application it
/// draws with one of its own on the offscreen platform. Throws a failure
/// naming the file when it cannot be written.
std::vector<std::string> write_results_report(const study_results& results,
                                              const std::string& folder);

}  // namespace lemtaro
