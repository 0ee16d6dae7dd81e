#include "core/cell.h"

namespace lemtaro {
std::string value_text(const cell&) { return "nan"; }  // placeholder
}  // namespace lemtaro
