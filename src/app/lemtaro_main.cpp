// lemtaro: picture-naming speech tests. Everything it reads and writes is
// relative to the working directory; `--seed N` repeats the draw order of the
// run whose session log names seed N.
#include <QApplication>
#include <QMainWindow>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "core/run_state.h"
#include "stimuli/card_pool.h"
#include "ui/main_window.h"
#include "ui/session_record.h"
#include "ui/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--seed") {
    try {
      lemtaro::seed_pair_draw(std::stoull(argv[2]));
    } catch (const std::exception&) {
      std::cerr << "lemtaro: --seed needs a whole number, not \"" << argv[2] << "\"" << std::endl;
      return 2;
    }
  }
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
  const int status = app.exec();
  lemtaro::close_session_record(state, ui);
  return status;
}
