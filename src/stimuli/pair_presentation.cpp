#include "stimuli/pair_presentation.h"

#include <stdexcept>

namespace lemtaro {
void nextsti(runstate&, mainwindow&) { throw std::runtime_error("not built yet"); }
void showcard_L(runstate&, mainwindow&) { throw std::runtime_error("not built yet"); }
void showcard_R(runstate&, mainwindow&) { throw std::runtime_error("not built yet"); }
}  // namespace lemtaro
