#include "stimuli/csv_table.h"

#include <stdexcept>

namespace lemtaro {
std::vector<card> parse_stimulus_list(std::string_view, const std::string&) { return {}; }
void readcsv(runstate&) { throw std::runtime_error("not built yet"); }
}  // namespace lemtaro
