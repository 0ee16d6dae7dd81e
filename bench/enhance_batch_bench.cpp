// A researcher's batch: 200 speech-like takes of 7.8 s at 22050 Hz enhanced
// by lemtaro-enhance (one process, all cores) and by Praat's own scripted
// loop (Read, "Deepen band modulation", Save for each file), timed in one
// run on the same files, wall clock, each tool's whole process.
//
// Goal: lemtaro-enhance at least 25 times faster than Praat's loop.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "audio/wav_file.h"
#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int RATE = 22050;
constexpr double SECONDS = 7.8;
constexpr int TAKES = 200;
constexpr double GOAL = 25;

/// A spoken word's worth of sound: a vowel with a wavering pitch and
/// formant-like peaks, syllables, hiss between them; each take its own
/// speaker and noise.
std::vector<std::int16_t> speech_like_take(int seed) {
  const double pi = std::numbers::pi;
  const std::size_t n = static_cast<std::size_t>(std::lround(RATE * SECONDS));
  std::mt19937 random(seed);
  std::normal_distribution<double> normal;
  const double pitch = 100 + 10 * (seed % 12), formant_shift = 1 + 0.01 * (seed % 15);
  std::vector<double> x(n);
  double phase = 0, peak = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / RATE;
    double f0 = pitch + 20 * std::sin(2 * pi * 0.7 * t);
    phase += 2 * pi * f0 / RATE;
    double voiced = 0;
    for (int h = 1; h * f0 < 7000; ++h) {
      double f = h * f0 / formant_shift;
      double peaks =
          1 / (1 + std::pow((f - 700) / 90, 2)) + 0.7 / (1 + std::pow((f - 1400) / 110, 2)) +
          0.25 / (1 + std::pow((f - 3400) / 200, 2)) + 0.15 / (1 + std::pow((f - 4500) / 250, 2));
      voiced += peaks * std::sin(h * phase);
    }
    double syllable = std::fmod(t, 0.5) < 0.3 ? 0.6 + 0.4 * std::sin(2 * pi * 4 * t) : 0.05;
    x[i] = 0.25 * voiced * syllable + 0.05 * normal(random) * (1.05 - syllable);
    peak = std::max(peak, std::abs(x[i]));
  }
  std::vector<std::int16_t> samples(n);
  for (std::size_t i = 0; i < n; ++i)
    samples[i] = static_cast<std::int16_t>(std::lround(x[i] * 0.8 / peak * 32767));
  return samples;
}

/// Runs `argv` with its output thrown away; gives its wall-clock seconds.
double timed_run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::fflush(stdout);
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot start " + argv[0]);
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
  return seconds;
}

void run(const fs::path& dir) {
  const std::string praat = lemtaro::bench::find_praat();
  const fs::path takes = dir / "takes";
  fs::create_directories(takes);
  std::vector<std::string> names;
  for (int i = 1; i <= TAKES; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "S%03d_L_1.wav", i);
    lemtaro::write_wav((takes / name).string(), lemtaro::sound{RATE, speech_like_take(i)});
    names.push_back(name);
  }
  const fs::path script = dir / "batch.praat";
  std::ofstream(script) << "form Batch\n  sentence Folder takes\n  sentence Out out\nendform\n"
                           "files = Create Strings as file list: \"files\", folder$ + \"/*.wav\"\n"
                           "count = Get number of strings\n"
                           "for i to count\n"
                           "  selectObject: files\n"
                           "  name$ = Get string: i\n"
                           "  sound = Read from file: folder$ + \"/\" + name$\n"
                           "  result = Deepen band modulation: 20, 3000, 8000, 3, 30, 100\n"
                           "  Save as WAV file: out$ + \"/\" + name$\n"
                           "  removeObject: sound, result\n"
                           "endfor\n";
  const fs::path praat_out = dir / "praat";
  fs::create_directories(praat_out);

  std::printf("%u cores, load average %s before the run; %d takes of %.1f s at %d Hz\n",
              std::thread::hardware_concurrency(), lemtaro::bench::load_average().c_str(), TAKES,
              SECONDS, RATE);
  const double ours = timed_run({LEMTARO_ENHANCE_BINARY, takes.string()});
  const double theirs =
      timed_run({praat, "--run", script.string(), takes.string(), praat_out.string()});
  std::printf(
      "lemtaro-enhance on the folder: %.2f s; Praat's scripted loop: %.2f s: "
      "lemtaro-enhance %.1fx faster (goal >= %.0fx)\n",
      ours, theirs, theirs / ours, GOAL);
}

}  // namespace

int main() { return lemtaro::bench::run_in_scratch_folder("enhance_batch_bench", run); }
