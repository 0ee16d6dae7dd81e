#include "menus/setup_menu.h"

namespace lemtaro {
void build_setup_menu(runstate&, mainwindow&) {}
void popupwin3(runstate&, mainwindow&) {}
void popupwin(runstate&, mainwindow&) {}
void close_pop(runstate&, mainwindow&, QWidget*) {}
void popupwin2(runstate&, mainwindow&) {}
}  // namespace lemtaro
