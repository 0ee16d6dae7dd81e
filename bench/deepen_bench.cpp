// Times the enhancement engine against Praat's own computing time for
// "Deepen band modulation" on the same takes, and the whole band-file
// pipeline of an enhanced playback (read take, enhance, write, read back).
//
// Goals: the engine at least 10 times faster than Praat; the pipeline for a
// 2-second take at 22050 Hz under 30 ms.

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

#include "audio/enhance/deepen.h"
#include "audio/take_path.h"
#include "audio/wav_file.h"
#include "bench_support.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr int rate = 22050;  // the program's default recording rate

/// A speech-like take: a vowel with a wavering pitch and formant-like peaks,
/// loudness rising and falling by syllables, hiss between the syllables.
std::vector<double> speech_like_take(double seconds) {
  const double pi = std::numbers::pi;
  std::size_t n = static_cast<std::size_t>(std::lround(rate * seconds));
  std::mt19937 random(3);
  std::normal_distribution<double> normal;
  std::vector<double> x(n);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate;
    double f0 = 120 + 20 * std::sin(2 * pi * 0.7 * t);
    phase += 2 * pi * f0 / rate;
    double voiced = 0;
    for (int h = 1; h <= 40; ++h) {
      double f = h * f0;
      double peaks =
          1 / (1 + std::pow((f - 700) / 90, 2)) + 0.7 / (1 + std::pow((f - 1400) / 110, 2)) +
          0.25 / (1 + std::pow((f - 3400) / 200, 2)) + 0.15 / (1 + std::pow((f - 4500) / 250, 2));
      voiced += peaks * std::sin(h * phase);
    }
    double syllable = std::fmod(t, 0.5) < 0.3 ? 0.6 + 0.4 * std::sin(2 * pi * 4 * t) : 0.05;
    x[i] = 0.25 * voiced * syllable + 0.05 * normal(random) * (1.05 - syllable);
  }
  double peak = 0;
  for (double v : x) peak = std::max(peak, std::abs(v));
  for (double& v : x) v *= 0.8 / peak;
  return x;
}

void write_take(const fs::path& path, const std::vector<double>& x) {
  std::vector<std::int16_t> ints(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    ints[i] = static_cast<std::int16_t>(std::lround(x[i] * 32767));
  lemtaro::write_wav(path.string(), lemtaro::sound{rate, std::move(ints)});
}

std::string run_and_capture(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  char chunk[256];
  while (std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, got);
  if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command + "\n" + out);
  return out;
}

/// Praat's own computing time for one "Deepen band modulation" of `take`,
/// in seconds: its stopwatch around `repeats` runs in one script, so that
/// starting Praat and reading the file are not counted.
double praat_seconds(const std::string& praat, const fs::path& dir, const fs::path& take,
                     int repeats) {
  fs::path script = dir / "time_deepen.praat";
  std::ofstream(script) << "form Time\n  sentence In in.wav\n  natural Repeats 1\nendform\n"
                           "sound = Read from file: in$\n"
                           "stopwatch\n"
                           "for i to repeats\n"
                           "  selectObject: sound\n"
                           "  result = Deepen band modulation: 20, 3000, 8000, 3, 30, 100\n"
                           "  removeObject: result\n"
                           "endfor\n"
                           "seconds = stopwatch\n"
                           "writeInfoLine: fixed$(seconds / repeats, 6)\n";
  std::string out = run_and_capture(praat + " --run '" + script.string() + "' '" + take.string() +
                                    "' " + std::to_string(repeats) + " 2>&1");
  return std::stod(out);
}

/// The whole Praat process for one band file: start, read, deepen, save.
double praat_process_seconds(const std::string& praat, const fs::path& dir, const fs::path& take) {
  fs::path script = dir / "band_file.praat";
  std::ofstream(script) << "form Band\n  sentence In in.wav\n  sentence Out out.wav\nendform\n"
                           "Read from file: in$\n"
                           "Deepen band modulation: 20, 3000, 8000, 3, 30, 100\n"
                           "Save as WAV file: out$\n";
  auto start = clock_type::now();
  run_and_capture(praat + " --run '" + script.string() + "' '" + take.string() + "' '" +
                  (dir / "praat_band.wav").string() + "' 2>&1");
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

struct timing {
  double best, median;
};

template <typename Work>
timing time_runs(int runs, Work work) {
  std::vector<double> seconds;
  for (int i = 0; i < runs; ++i) {
    auto start = clock_type::now();
    work();
    seconds.push_back(std::chrono::duration<double>(clock_type::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  return {seconds.front(), seconds[seconds.size() / 2]};
}

double ms(double seconds) { return 1000 * seconds; }

void compare_with_praat(const std::string& praat, const fs::path& dir, double seconds,
                        int engine_runs, int praat_runs) {
  fs::path take = dir / ("take_" + std::to_string(static_cast<int>(seconds)) + "s.wav");
  write_take(take, speech_like_take(seconds));
  int take_rate = 0;
  std::vector<double> samples = lemtaro::read_wav_real(take.string(), take_rate);

  auto first_start = clock_type::now();
  lemtaro::enhance_for_band_file(samples, take_rate);  // also makes the transform plans
  double first = std::chrono::duration<double>(clock_type::now() - first_start).count();
  timing engine =
      time_runs(engine_runs, [&] { lemtaro::enhance_for_band_file(samples, take_rate); });
  timing one_thread =
      time_runs(engine_runs, [&] { lemtaro::enhance_for_band_file(samples, take_rate, {}, 1); });
  double reference = praat_seconds(praat, dir, take, praat_runs);

  std::printf(
      "%4.0f s take at %d Hz: engine %8.1f ms (median %.1f ms, first call %.1f ms; on one "
      "thread %.1f ms, median %.1f ms), Praat %8.1f ms: engine %.1fx faster than Praat "
      "(goal >= 10x)\n",
      seconds, rate, ms(engine.best), ms(engine.median), ms(first), ms(one_thread.best),
      ms(one_thread.median), ms(reference), reference / engine.median);
}

void time_pipeline(const std::string& praat, const fs::path& dir) {
  fs::path take = dir / "S01_L_7.wav";
  write_take(take, speech_like_take(2));
  const std::string band = lemtaro::band_path(take.string());
  auto pipeline = [&] {
    int take_rate = 0;
    std::vector<double> samples = lemtaro::read_wav_real(take.string(), take_rate);
    lemtaro::write_wav_pcm16(band, lemtaro::enhance_for_band_file(samples, take_rate), take_rate);
    lemtaro::sound back = lemtaro::read_wav(band, lemtaro::sample_type::int16);
    if (back.frames() != samples.size()) throw std::runtime_error("band file of the wrong length");
  };
  pipeline();  // makes the transform plans
  timing t = time_runs(20, pipeline);
  double reference = praat_process_seconds(praat, dir, take);
  const double goal = 0.030;
  std::printf(
      "band-file pipeline, 2 s take at %d Hz (read, enhance, write, read back): %.1f ms "
      "(median %.1f ms), goal %.0f ms: %.1fx within the goal; "
      "Praat's whole process for it %.0f ms\n",
      rate, ms(t.best), ms(t.median), ms(goal), goal / t.median, ms(reference));
}

/// The system's load average over the last minute: the machine is shared,
/// and both timings suffer alike when it is busy.
void run(const fs::path& dir) {
  std::string praat = lemtaro::bench::find_praat();
  std::printf(
      "%u cores, load average %s before the run; wall-clock times, best and median of runs\n",
      std::thread::hardware_concurrency(), lemtaro::bench::load_average().c_str());
  compare_with_praat(praat, dir, 3, 10, 5);
  compare_with_praat(praat, dir, 60, 3, 1);
  time_pipeline(praat, dir);
}

}  // namespace

int main() { return lemtaro::bench::run_in_scratch_folder("deepen_bench", run); }
