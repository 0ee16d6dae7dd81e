// The real capture and playback path without a sound card: HOME points at a
// folder of its own whose .asoundrc makes ALSA's default device record from a
// file and play into another (see write_asoundrc). PortAudio reads the ALSA
// configuration afresh at each start, and every capture and playback starts
// it anew, so one test program can switch devices between cases.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace lemtaro::testing {

enum class devices { both, input_only, output_only, none };

struct fake_audio {
  explicit fake_audio(const std::string& said_bytes = {}, devices which = devices::both) {
    said = home.path / "said.raw";
    played = home.path / "played.raw";
    write_file(said, said_bytes);
    const bool input = which == devices::both || which == devices::input_only;
    const bool output = which == devices::both || which == devices::output_only;
    if (input || output) {
      write_asoundrc(home.path, input ? said : std::filesystem::path(),
                     output ? played : std::filesystem::path());
    }
    if (const char* old = std::getenv("HOME")) previous_home = old;
    setenv("HOME", home.path.c_str(), 1);
  }
  ~fake_audio() {
    if (previous_home) {
      setenv("HOME", previous_home->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }
  fake_audio(const fake_audio&) = delete;
  fake_audio& operator=(const fake_audio&) = delete;

  /// What was played so far, as raw bytes ("" when nothing was played).
  std::string played_bytes() const {
    return std::filesystem::exists(played) ? read_file(played) : std::string();
  }

  temp_dir home;
  std::filesystem::path said, played;
  std::optional<std::string> previous_home;
};

template <typename T>
std::string raw_bytes(const std::vector<T>& samples) {
  std::string bytes(samples.size() * sizeof(T), '\0');
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

template <typename T>
std::vector<T> samples_of(const std::string& bytes) {
  std::vector<T> samples(bytes.size() / sizeof(T));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(T));
  return samples;
}

/// A spoken syllable's shape, one a second: a quarter second of room, then
/// half a second of a 147 Hz voice with its harmonics (rising and falling over
/// 30 ms), then room again; the voice peaks at 1.0 (as sampled at `rate`).
/// Takes made of it hold speech where an answer would be, so a take holds an
/// answer and not a tone.
inline std::vector<double> voiced_syllables(std::size_t frames, int rate) {
  const double pi = 3.141592653589793;
  const auto voice = [&](std::size_t i) {
    double v = 0;
    for (int h = 1; h <= 12; ++h) v += std::sin(2 * pi * 147 * h * i / rate) / h;
    return v;
  };
  double peak = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(rate); ++i) {
    peak = std::max(peak, std::abs(voice(i)));
  }
  std::vector<double> s(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = std::fmod(static_cast<double>(i) / rate, 1.0);
    double envelope = 0;
    if (t >= 0.25 && t < 0.28) envelope = 0.5 - 0.5 * std::cos(pi * (t - 0.25) / 0.03);
    if (t >= 0.28 && t < 0.72) envelope = 1;
    if (t >= 0.72 && t < 0.75) envelope = 0.5 + 0.5 * std::cos(pi * (t - 0.72) / 0.03);
    s[i] = envelope * voice(i) / peak;
  }
  return s;
}

/// A signal that uses most of the 16-bit range and no two neighbours alike,
/// so a lost, doubled or shifted sample shows: voiced syllables at 80 % of
/// full scale plus a small ramp.
inline std::vector<std::int16_t> test_signal_int16(std::size_t frames, int rate) {
  const std::vector<double> voice = voiced_syllables(frames, rate);
  std::vector<std::int16_t> s(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    s[i] = static_cast<std::int16_t>(0.8 * 32767 * voice[i] + static_cast<double>(i % 97) - 48);
  }
  return s;
}

inline std::vector<float> test_signal_float(std::size_t frames, int rate) {
  const std::vector<double> voice = voiced_syllables(frames, rate);
  std::vector<float> s(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    s[i] = static_cast<float>(0.7 * voice[i] + 1e-4 * static_cast<double>(i % 13));
  }
  return s;
}

/// Files of this process cannot grow beyond `bytes` while the object lives:
/// a write past it fails (EFBIG) even for root, whom file modes do not stop.
struct file_size_limit {
  explicit file_size_limit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous);
    previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~file_size_limit() {
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_handler);
  }
  file_size_limit(const file_size_limit&) = delete;
  file_size_limit& operator=(const file_size_limit&) = delete;
  rlimit previous{};
  void (*previous_handler)(int) = nullptr;
};

}  // namespace lemtaro::testing
