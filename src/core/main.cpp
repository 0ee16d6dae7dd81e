// lemtaro: picture-naming speech tests. Takes no arguments; everything it
// reads and writes is relative to the working directory.
#include <QApplication>
#include <QMainWindow>

#include <exception>
#include <iostream>
#include <memory>

#include "core/main_window.h"
#include "core/runstate.h"
#include "core/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  lemtaro::runstate rs;
  lemtaro::mainwindow mw;
  try {
    lemtaro::start_up(rs, mw);
  } catch (const std::exception& failure) {
    std::cerr << "lemtaro: " << failure.what() << std::endl;
    delete mw.window;
    return 1;
  }
  std::unique_ptr<QMainWindow> window(mw.window);
  window->show();
  return app.exec();
}
