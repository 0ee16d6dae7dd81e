#include "menus/help_menu.h"

namespace lemtaro {
void build_help_menu(runstate&, mainwindow&) {}
void instruction(mainwindow&) {}
void rightsinfo(mainwindow&) {}
}  // namespace lemtaro
