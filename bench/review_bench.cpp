// Time to show the next take in the review window: a 3-second take at
// 22050 Hz read, its waveform and spectrogram computed and painted, its
// marks found and its playback handed to the playing thread, beside the time
// to read the same WAV file alone, measured in the same run. Also the time a
// folder of 2000 takes (half a second each, a quarter of them scored) takes
// to open, and how long the audio device takes to open, play one frame and
// close (the playback's own start, on the thread that plays).
//
//   review_bench [TAKES]
//
// The review window runs on the offscreen platform with a 1920x1080 screen
// unless QT_QPA_PLATFORM is set; playback goes to a file-backed ALSA device
// that plays into /dev/null, as the tests' does.
#include <QApplication>
#include <QSettings>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_device.h"
#include "audio/wav_file.h"
#include "bench_support.h"
#include "session/scores.h"
#include "ui/review/review_window.h"

namespace fs = std::filesystem;
using lemtaro::sound;

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

/// A spoken word's shape: room noise, then half a second of a voice with
/// harmonics from a quarter second on.
sound word_take(double seconds, unsigned seed) {
  const int rate = 22050;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * rate));
  unsigned noise = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double t = static_cast<double>(i) / rate;
    double v = (static_cast<double>(noise >> 16) / 65536.0 - 0.5) * 0.002;
    if (t > 0.25 && t < 0.75) {
      for (int h = 1; h <= 10; ++h) v += 0.3 / h * std::sin(2 * std::numbers::pi * 140 * h * t);
    }
    samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
  }
  return {rate, std::move(samples)};
}

void write_test_folder(const fs::path& folder, int takes, double seconds) {
  fs::create_directories(folder / "wav");
  std::ofstream(folder / "lemtaro.csv") << "itemno,picname_L,picname_R,word_L,word_R\n";
  for (int i = 0; i < takes; ++i) {
    lemtaro::write_wav((folder / "wav" / ("S01_L_" + std::to_string(i + 1) + ".wav")).string(),
                       word_take(seconds, static_cast<unsigned>(i)));
  }
}

void show_next_takes(const fs::path& folder, int takes) {
  write_test_folder(folder, takes, 3.0);
  auto review = lemtaro::open_review_window(folder.string(), "");
  review->window->resize(1920, 1000);
  QApplication::processEvents();
  std::vector<double> shown, read_alone;
  for (int i = 0; i < takes; ++i) {
    const std::string path = review->takes[static_cast<std::size_t>(i)].take.file;
    auto start = clock_type::now();
    const sound alone = lemtaro::read_wav(path, lemtaro::sample_type::float32);
    read_alone.push_back(ms_since(start));
    start = clock_type::now();
    lemtaro::show_take(*review, i, true);
    shown.push_back(ms_since(start));
    // The take plays to its end before the next, as a rater listens.
    if (review->player.worker.joinable()) review->player.worker.join();
  }
  const double show = median(shown), read = median(read_alone);
  std::printf(
      "  next take shown (read, analysed, drawn, playback started): %7.2f ms median, "
      "%7.2f ms slowest (goal: within 30 ms)\n",
      show, *std::max_element(shown.begin(), shown.end()));
  std::printf("  the WAV file read alone:                                   %7.2f ms median\n",
              read);
  std::printf("  ratio: %.1fx the read alone\n", show / std::max(read, 1e-3));
}

void open_large_folder(const fs::path& folder) {
  const int takes = 2000;
  write_test_folder(folder, takes, 0.5);
  for (int i = 0; i < takes; i += 4) {
    lemtaro::score_row row;
    row.rater = "bench";
    row.subject = "S01";
    row.file = "S01_L_" + std::to_string(i + 1) + ".wav";
    row.sha256 = "0";
    row.code = "1";
    row.label = "正確";
    lemtaro::append_score((folder / "wav").string(), row);
  }
  const auto start = clock_type::now();
  auto review = lemtaro::open_review_window(folder.string(), "");
  QApplication::processEvents();
  std::printf("  a folder of %zu takes opened: %.0f ms (goal: within 1000 ms)\n",
              review->takes.size(), ms_since(start));
}

void open_device() {
  sound one{22050, std::vector<std::int16_t>(1)};
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    const auto start = clock_type::now();
    lemtaro::play_sound(one, "", std::stop_token());
    times.push_back(ms_since(start));
  }
  std::printf(
      "  audio device opened, one frame played, closed: %.1f ms median (on the playing "
      "thread, after the window is drawn)\n",
      median(times));
}

}  // namespace

int main(int argc, char** argv) {
  const int takes = argc > 1 ? std::clamp(std::atoi(argv[1]), 3, 500) : 30;
  return lemtaro::bench::run_in_scratch_folder("review-bench", [&](const fs::path& dir) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
      std::ofstream(dir / "screen.json")
          << R"({"screens": [{"name": "s0", "x": 0, "y": 0, "width": 1920, "height": 1080, )"
          << R"("logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
      setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + (dir / "screen.json").string()).c_str(),
             1);
    }
    // Playback into nothing through the real PortAudio and ALSA path.
    fs::create_directories(dir / "home");
    std::ofstream(dir / "home" / ".asoundrc")
        << "pcm.!default { type asym playback.pcm \"speaker\" capture.pcm \"microphone\" }\n"
           "pcm.speaker { type file slave.pcm \"null\" file \"/dev/null\" format \"raw\" }\n"
           "pcm.microphone { type file slave.pcm \"null\" file \"/dev/null\" infile \"/dev/zero\" "
           "format \"raw\" }\n"
           "pcm.null { type null }\n";
    setenv("HOME", (dir / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "home" / ".config").c_str(), 1);
    int argc_qt = 1;
    QApplication app(argc_qt, argv);
    QSettings().setValue(QLatin1String(lemtaro::RATER_KEY), QStringLiteral("bench"));
    std::printf("review_bench: %d takes of 3 s at 22050 Hz; platform %s; load average %s\n", takes,
                std::getenv("QT_QPA_PLATFORM"), lemtaro::bench::load_average().c_str());
    show_next_takes(dir / "kit", takes);
    open_large_folder(dir / "large");
    open_device();
  });
}
