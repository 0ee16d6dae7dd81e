#include "audio/enhanced_playback.h"

#include <stdexcept>

namespace lemtaro {
void playrecL(runstate&, mainwindow&) { throw std::runtime_error("not built yet"); }
void playrec(runstate&, mainwindow&) { throw std::runtime_error("not built yet"); }
}  // namespace lemtaro
