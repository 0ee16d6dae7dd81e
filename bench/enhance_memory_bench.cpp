// The memory a long take needs: a 10-minute take at 22050 Hz read, enhanced
// and saved as a band file in this process, whose peak resident size
// (VmHWM) is then set against the take's samples. The same take's peak
// with the memory the engine itself works out (memory_to_deepen) is shown
// beside it.
//
// Goal: at most 32 bytes a sample of the take, the whole process included.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio/enhance/deepen.h"
#include "audio/take_path.h"
#include "audio/wav_file.h"

namespace {

namespace fs = std::filesystem;

constexpr int RATE = 22050;
constexpr double SECONDS = 600;
constexpr double GOAL_BYTES_PER_SAMPLE = 32;

/// A "Name: N kB" figure of /proc/self/status, in bytes.
std::uint64_t status_figure(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1)) * 1024;
  }
  return 0;
}

/// Ten minutes of a speech-like take, saved as 16-bit PCM.
void write_long_take(const fs::path& path) {
  const double pi = std::numbers::pi;
  const std::size_t n = static_cast<std::size_t>(SECONDS * RATE);
  std::mt19937 random(3);
  std::normal_distribution<double> normal;
  std::vector<std::int16_t> samples(n);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / RATE;
    double f0 = 120 + 20 * std::sin(2 * pi * 0.7 * t);
    phase += 2 * pi * f0 / RATE;
    double voiced = 0;
    for (int h = 1; h <= 12; ++h) voiced += std::sin(h * phase) / h;
    double syllable = std::fmod(t, 0.5) < 0.3 ? 0.6 + 0.4 * std::sin(2 * pi * 4 * t) : 0.05;
    double x = 0.3 * voiced * syllable + 0.05 * normal(random) * (1.05 - syllable);
    samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0, 1.0) * 32767));
  }
  lemtaro::write_wav(path.string(), lemtaro::sound{RATE, std::move(samples)});
}

double megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

}  // namespace

int main() {
  const fs::path dir =
      fs::temp_directory_path() / ("lemtaro-memory-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path take = dir / "S01_L_1.wav";
  try {
    write_long_take(take);
    // The peak so far (making the take) is reset: only the band file counts.
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::uint64_t before = status_figure("VmHWM");

    auto start = std::chrono::steady_clock::now();
    int rate = 0;
    std::size_t n = 0;
    {
      std::vector<double> samples = lemtaro::read_wav_real(take.string(), rate);
      n = samples.size();
      std::vector<double> band = lemtaro::enhance_for_band_file(samples, rate);
      samples = {};
      lemtaro::write_wav_pcm16(lemtaro::band_path(take.string()), band, rate);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::uint64_t peak = status_figure("VmHWM");
    const double per_sample = static_cast<double>(peak) / static_cast<double>(n);
    std::printf(
        "10-minute take at %d Hz (%zu samples): read, enhanced and saved in %.2f s; peak resident "
        "size %.0f MB (%.0f MB before) = %.1f bytes a sample, goal <= %.0f: %s; "
        "the engine's own estimate beyond the take and result: %.0f MB\n",
        rate, n, seconds, megabytes(peak), megabytes(before), per_sample, GOAL_BYTES_PER_SAMPLE,
        per_sample <= GOAL_BYTES_PER_SAMPLE ? "met" : "NOT met",
        megabytes(lemtaro::memory_to_deepen(n, rate)));
  } catch (const std::exception& e) {
    std::cerr << "enhance_memory_bench: " << e.what() << "\n";
    fs::remove_all(dir);
    return 1;
  }
  fs::remove_all(dir);
  return 0;
}
