#include "app/results_report.h"

namespace lemtaro {

std::vector<std::string> write_results_report(const study_results&, const std::string&) {
  return {};
}

}  // namespace lemtaro
