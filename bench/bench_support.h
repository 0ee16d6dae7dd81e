// What several benchmarks share: finding the reference program and saying
// how busy the machine was, since every figure is read against both.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace lemtaro::bench {

/// The praat program on PATH; throws, saying how to install it, when none is.
inline std::string find_praat() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / "praat";
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  throw std::runtime_error(
      "praat is not on PATH: the benchmark compares with Praat "
      "(install Debian's package praat, see tools/install-deps.sh)");
}

/// The one-minute load average, as /proc/loadavg gives it.
inline std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one_minute;
  in >> one_minute;
  return one_minute.empty() ? "unknown" : one_minute;
}

/// Runs `body` with a fresh folder under the temporary folder, removed
/// afterwards whatever happens. A failure is reported as "<name>: <what>"
/// on standard error, with exit status 1.
inline int run_in_scratch_folder(const std::string& name,
                                 const std::function<void(const std::filesystem::path&)>& body) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lemtaro-" + name + "-" + std::to_string(getpid()));
  int status = 0;
  try {
    std::filesystem::create_directories(dir);
    body(dir);
  } catch (const std::exception& failure) {
    std::cerr << name << ": " << failure.what() << "\n";
    status = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return status;
}

}  // namespace lemtaro::bench
