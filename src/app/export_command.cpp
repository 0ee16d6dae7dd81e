#include "app/export_command.h"

#include <exception>

#include "core/message.h"

namespace lemtaro {

int run_export(const command_line& options, const report_writer& write_report, std::ostream& out,
               std::ostream& err) {
  try {
    const std::string folder = options.folder.value_or(".");
    const std::string destination = options.export_to.value_or(default_results_folder(folder));
    const study_results results = gather_results(folder);
    const export_outcome outcome = write_results(results, destination, options.export_textgrids);
    for (const std::string& path : outcome.written)
      out << english(message(message_id::export_wrote, {path})) << "\n";
    for (const std::string& path : outcome.textgrids_kept)
      out << english(message(message_id::export_textgrid_kept, {path})) << "\n";
    if (write_report) {
      for (const std::string& path : write_report(results, destination))
        out << english(message(message_id::export_wrote, {path})) << "\n";
    }
    out.flush();
    return 0;
  } catch (const std::exception& failure) {
    err << "lemtaro: " << failure.what() << std::endl;
    return 1;
  }
}

}  // namespace lemtaro
