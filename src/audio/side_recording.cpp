#include "audio/side_recording.h"

#include <stdexcept>

namespace lemtaro {
void recL(runstate&, mainwindow&) { throw std::runtime_error("not built yet"); }
void rec(runstate&, mainwindow&) { throw std::runtime_error("not built yet"); }
}  // namespace lemtaro
