// A named pipe that nobody writes to: whoever opens it for reading waits for
// a writer for ever. The watch looks for such a reader now and then and lets
// it go, counting it, so a test shows that nothing waited on the pipe (or
// that something still does) by what it finds, not by timing, and never
// hangs for good when the code under test does wait.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <thread>

namespace lemtaro::testing {

struct fifo_watch {
  /// Makes the pipe at `fifo`.
  explicit fifo_watch(std::filesystem::path fifo) : path(std::move(fifo)) {
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make " + path.string());
  }
  ~fifo_watch() { stop_watching(); }
  fifo_watch(const fifo_watch&) = delete;
  fifo_watch& operator=(const fifo_watch&) = delete;

  /// From now on, until stop_watching, lets a waiting reader go every
  /// `period`, counting it in readers_found.
  void watch_every(std::chrono::milliseconds period) {
    watcher = std::jthread([this, period](std::stop_token stop) {
      std::mutex mutex;
      std::condition_variable_any wake;
      std::unique_lock lock(mutex);
      while (!wake.wait_for(lock, stop, period, [] { return false; })) {
        if (stop.stop_requested()) return;
        if (let_reader_go()) ++readers_found;
      }
    });
  }
  void stop_watching() {
    watcher.request_stop();
    if (watcher.joinable()) watcher.join();
  }

  /// True when a reader has the pipe open or waits to open it. A writer that
  /// comes and goes lets a waiting reader go on, to the pipe's end.
  bool let_reader_go() const {
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;  // ENXIO: no reader
    close(fd);
    return true;
  }

  std::filesystem::path path;
  std::atomic<int> readers_found{0};
  std::jthread watcher;
};

}  // namespace lemtaro::testing
