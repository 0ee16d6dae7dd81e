// `lemtaro --export FOLDER [-o DIR] [--textgrid]`: the results of a scored
// test folder written without a window, and what was written printed.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "session/results.h"

namespace lemtaro {

/// Writes the printable report of `results` into `folder` and returns the
/// files it wrote.
using report_writer = std::function<std::vector<std::string>(const study_results& results,
                                                             const std::string& folder)>;

/// Writes the results of `options.folder` into `options.export_to` (default
/// FOLDER/results): the tables, the TextGrids when asked for, and the report
/// through `write_report`. Prints each file written on `out`; a failure goes
/// to `err` in English. Returns the exit status: 0 when all was written.
int run_export(const command_line& options, const report_writer& write_report, std::ostream& out,
               std::ostream& err);

}  // namespace lemtaro
