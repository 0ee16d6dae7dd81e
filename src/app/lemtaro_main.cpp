// lemtaro: picture-naming speech tests. Takes no arguments; everything it
// reads and writes is relative to the working directory.
#include <QApplication>
#include <QMainWindow>
#include <exception>
#include <iostream>
#include <memory>

#include "core/run_state.h"
#include "ui/main_window.h"
#include "ui/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  lemtaro::run_state state;
  lemtaro::main_window ui;
  try {
    lemtaro::start_up(state, ui);
  } catch (const std::exception& failure) {
    std::cerr << "lemtaro: " << failure.what() << std::endl;
    delete ui.window;
    return 1;
  }
  std::unique_ptr<QMainWindow> window(ui.window);
  window->show();
  lemtaro::show_startup_notices(ui);
  return app.exec();
}
