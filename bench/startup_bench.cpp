// Time from process start to the main window shown, for lemtaro and for a
// minimal Qt window program, measured in the same run.
//
//   startup_bench [RUNS]
//
// Each run is a fresh process of this program in a child mode: "lemtaro"
// starts the real main window in a demo kit, "minimal" shows an empty
// QMainWindow. A child exits as soon as its window is exposed; the parent
// times the whole process. Uses the current display, or the offscreen
// platform when there is none.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "session/run.h"
#include "ui/window/main_window.h"
#include "ui/window/startup.h"

namespace fs = std::filesystem;

namespace {

// Exits the process with status 0 once `window` has been exposed on screen.
void exit_when_exposed(QMainWindow* window) {
  auto* poll = new QTimer(window);
  QObject::connect(poll, &QTimer::timeout, [window] {
    if (window->windowHandle() && window->windowHandle()->isExposed()) {
      std::fflush(stdout);
      std::_Exit(0);
    }
  });
  poll->start(0);
}

int child(int argc, char** argv, const std::string& mode) {
  QApplication app(argc, argv);
  if (mode == "minimal") {
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("minimal"));
    window.setCentralWidget(new QLabel(QStringLiteral("minimal")));
    window.resize(780, 588);
    window.show();
    exit_when_exposed(&window);
    return app.exec();
  }
  lemtaro::run state;
  lemtaro::seed_draw(state.progress, lemtaro::fresh_seed());
  lemtaro::main_window ui;
  lemtaro::start_up(state, ui);
  ui.window->show();
  lemtaro::begin_run(state, ui, lemtaro::resume_choice::start_anew);
  exit_when_exposed(ui.window);
  return app.exec();
}

double run_child(const std::string& self, const std::string& mode, const fs::path& dir) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    execl(self.c_str(), self.c_str(), "--child", mode.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "startup_bench: the %s child failed\n", mode.c_str());
    std::exit(1);
  }
  return ms;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--child") return child(argc, argv, argv[2]);
  const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

  char kit_template[] = "/tmp/lemtaro-startup-bench-XXXXXX";
  fs::path kit = mkdtemp(kit_template);
  const std::string make_kit = LEMTARO_DEMO_KIT_BINARY;
  if (std::system((make_kit + " " + kit.string() + " >/dev/null 2>&1").c_str()) != 0) {
    std::fprintf(stderr, "startup_bench: cannot write the demo kit with %s\n", make_kit.c_str());
    return 1;
  }
  const std::string self = fs::canonical("/proc/self/exe").string();
  std::vector<double> lemtaro_ms, minimal_ms;
  run_child(self, "lemtaro", kit);  // warm the file cache for both
  run_child(self, "minimal", kit);
  for (int i = 0; i < runs; ++i) {
    lemtaro_ms.push_back(run_child(self, "lemtaro", kit));
    minimal_ms.push_back(run_child(self, "minimal", kit));
  }
  fs::remove_all(kit);
  const double lemtaro = median(lemtaro_ms), minimal = median(minimal_ms);
  std::printf("platform: %s, %d runs each (median)\n",
              std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "display", runs);
  std::printf("lemtaro start to window shown:   %8.1f ms\n", lemtaro);
  std::printf("minimal Qt window program:       %8.1f ms\n", minimal);
  std::printf("ratio: %.2fx (goal: within 1.30x)\n", lemtaro / minimal);
  return 0;
}
