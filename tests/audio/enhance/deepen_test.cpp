// The enhancement engine against Praat's own "Deepen band modulation", on
// speech-like takes the tests make, and where the engine must differ from it.

#include "audio/enhance/deepen.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "audio/enhance/memory_budget.h"
#include "audio/enhance/vector_kernels.h"
#include "audio/take_path.h"
#include "audio/wav_file.h"
#include "support/test_support.h"

namespace lemtaro {
namespace {

namespace fs = std::filesystem;
using testing::run_process;
using testing::temp_dir;
using testing::write_file;

constexpr double pi = std::numbers::pi;

// --- Signals -----------------------------------------------------------------

/// A vowel-like sound: harmonics of a wavering pitch shaped by formant-like
/// peaks, the second formant gliding, the loudness rising and falling by
/// syllables. Peaks above 3 kHz give the enhanced band something to work on.
std::vector<double> vowel(double rate, double seconds) {
  std::size_t n = static_cast<std::size_t>(std::lround(rate * seconds));
  std::vector<double> x(n);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate;
    double f0 = 120 + 20 * std::sin(2 * pi * 0.7 * t);
    phase += 2 * pi * f0 / rate;
    double f2 = 1200 + 600 * std::sin(2 * pi * 0.5 * t);
    const double formants[][3] = {{700, 90, 1.0},    {f2, 110, 0.7},    {2600, 160, 0.3},
                                  {3400, 200, 0.25}, {4500, 250, 0.15}, {6200, 400, 0.08}};
    double sum = 0;
    for (int h = 1; h * f0 < 0.45 * rate; ++h) {
      double f = h * f0, gain = 0;
      for (const auto& [centre, width, height] : formants) {
        double d = (f - centre) / width;
        gain += height / (1 + d * d);
      }
      sum += gain * std::sin(h * phase);
    }
    double syllables = 0.6 + 0.4 * std::sin(2 * pi * 4 * t);
    x[i] = sum * syllables;
  }
  return x;
}

/// Bursts of white noise, 80 ms every 250 ms with smooth edges, over a
/// faint noise floor.
std::vector<double> bursts_of_noise(double rate, double seconds, unsigned seed) {
  std::size_t n = static_cast<std::size_t>(std::lround(rate * seconds));
  std::mt19937 random(seed);
  std::normal_distribution<double> normal;
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    double t = std::fmod(static_cast<double>(i) / rate, 0.25);
    double envelope = t < 0.08 ? std::pow(std::sin(pi * t / 0.08), 2) : 0;
    x[i] = normal(random) * (envelope + 0.002);
  }
  return x;
}

std::vector<double> noise_bursts(double rate, double seconds) {
  return bursts_of_noise(rate, seconds, 1);
}

/// An exponential sweep from 100 Hz to 45% of the rate, with a 5 Hz tremolo.
std::vector<double> chirp(double rate, double seconds) {
  std::size_t n = static_cast<std::size_t>(std::lround(rate * seconds));
  std::vector<double> x(n);
  double f_start = 100, f_end = 0.45 * rate, k = std::log(f_end / f_start) / seconds;
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate;
    double phase = 2 * pi * f_start * (std::exp(k * t) - 1) / k;
    x[i] = std::sin(phase) * (0.7 + 0.3 * std::sin(2 * pi * 5 * t));
  }
  return x;
}

/// Vowels with fricative-like noise between them, as in a spoken word.
std::vector<double> speech_mix(double rate, double seconds) {
  std::vector<double> x = vowel(rate, seconds);
  std::vector<double> hiss = bursts_of_noise(rate, seconds, 7);
  for (std::size_t i = 0; i < x.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double voiced = std::fmod(t, 0.5) < 0.3 ? 1 : 0.1;
    x[i] = x[i] * voiced + 0.5 * hiss[i];
  }
  return x;
}

void scale_to_peak(std::vector<double>& x, double peak) {
  double largest = 0;
  for (double v : x) largest = std::max(largest, std::abs(v));
  for (double& v : x) v *= peak / largest;
}

/// Writes `x` as a take of the given sample type, as the recorder saves it.
void write_take(const fs::path& path, const std::vector<double>& x, int rate, sample_type type) {
  sound s{rate, {}};
  if (type == sample_type::int16) {
    std::vector<std::int16_t> ints(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      ints[i] = static_cast<std::int16_t>(std::clamp(std::lround(x[i] * 32768), -32768L, 32767L));
    }
    s.samples = std::move(ints);
  } else {
    s.samples = std::vector<float>(x.begin(), x.end());
  }
  write_wav(path.string(), s);
}

// --- Praat ---------------------------------------------------------------------

std::string find_praat() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    fs::path candidate = fs::path(folder) / "praat";
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

constexpr const char* praat_script = R"(form Deepen
  sentence In in.wav
  sentence Out out.wav
  real Enhancement_dB 20
  real From_frequency 3000
  real To_frequency 8000
  real Slow_modulation 3
  real Fast_modulation 30
  real Band_smoothing 100
endform
Read from file: in$
Deepen band modulation: enhancement_dB, from_frequency, to_frequency,
... slow_modulation, fast_modulation, band_smoothing
Save as WAV file: out$
)";

/// Runs Praat's command on `take`, saving its result to `out`.
void run_praat(const fs::path& dir, const fs::path& take, const fs::path& out,
               const deepen_settings& s = {}) {
  std::string praat = find_praat();
  ASSERT_FALSE(praat.empty()) << "praat is not on PATH: the engine is checked against Praat "
                                 "(install Debian's package praat, see tools/install-deps.sh)";
  fs::path script = dir / "deepen.praat";
  write_file(script, praat_script);
  auto number = [](double v) {
    std::ostringstream text;
    text.precision(17);
    text << v;
    return text.str();
  };
  auto result = run_process(
      {praat, "--run", script.string(), take.string(), out.string(), number(s.enhancement_db),
       number(s.from_hz), number(s.to_hz), number(s.slow_modulation_hz),
       number(s.fast_modulation_hz), number(s.band_smoothing_hz)},
      dir);
  ASSERT_EQ(result.exit_status, 0) << "praat failed on " << take << ":\n" << result.err;
}

/// The band file the program saves for `take`.
fs::path save_band_file(const fs::path& take, const deepen_settings& s = {}) {
  int rate = 0;
  std::vector<double> samples = read_wav_real(take.string(), rate);
  fs::path band = band_path(take.string());
  write_wav_pcm16(band.string(), enhance_for_band_file(samples, rate, s), rate);
  return band;
}

std::vector<std::int16_t> read_pcm16(const fs::path& path, int& rate) {
  sound s = read_wav(path.string(), sample_type::int16);
  rate = s.rate;
  return std::get<std::vector<std::int16_t>>(s.samples);
}

// --- Against Praat ---------------------------------------------------------

struct praat_case {
  const char* name;
  std::vector<double> (*make_signal)(double rate, double seconds);
  int rate;
  sample_type type;
  double seconds;
  double peak;  // of the take, full scale 1
  deepen_settings settings = {};
};

void PrintTo(const praat_case& c, std::ostream* out) { *out << c.name; }

/// Runs the engine on one kernel set while alive, the fastest one after.
struct kernels_in_use {
  explicit kernels_in_use(const enhance::vector_kernels& kernels) {
    enhance::force_kernels(kernels);
  }
  ~kernels_in_use() { enhance::force_kernels(*enhance::runnable_kernels().front()); }
};

using praat_param = std::tuple<praat_case, const enhance::vector_kernels*>;

class deepen_against_praat : public ::testing::TestWithParam<praat_param> {};

TEST_P(deepen_against_praat, band_file_within_one_step_of_praat_on_every_sample) {
  const praat_case& c = std::get<0>(GetParam());
  kernels_in_use kernels(*std::get<1>(GetParam()));
  temp_dir dir;
  std::vector<double> x = c.make_signal(c.rate, c.seconds);
  scale_to_peak(x, c.peak);
  fs::path take = dir.path / "S01_L_7.wav";
  write_take(take, x, c.rate, c.type);

  fs::path praat_band = dir.path / "praat.wav";
  run_praat(dir.path, take, praat_band, c.settings);
  fs::path band = save_band_file(take, c.settings);

  int praat_rate = 0, rate = 0;
  std::vector<std::int16_t> expected = read_pcm16(praat_band, praat_rate);
  std::vector<std::int16_t> got = read_pcm16(band, rate);
  ASSERT_EQ(rate, c.rate);
  ASSERT_EQ(praat_rate, c.rate);
  ASSERT_EQ(got.size(), x.size());
  ASSERT_EQ(expected.size(), got.size());

  int max_difference = 0;
  std::size_t first_bad = got.size(), differing = 0;
  double signal_energy = 0, difference_energy = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    int d = std::abs(int(got[i]) - int(expected[i]));
    max_difference = std::max(max_difference, d);
    differing += d != 0;
    if (d > 1 && first_bad == got.size()) first_bad = i;
    signal_energy += double(expected[i]) * expected[i];
    difference_energy += double(d) * d;
  }
  double snr_db =
      difference_energy > 0 ? 10 * std::log10(signal_energy / difference_energy) : INFINITY;
  std::cout << "[ " << c.name << " ] max difference " << max_difference << " step(s), " << differing
            << " of " << got.size() << " samples differ, signal to difference " << snr_db
            << " dB\n";
  EXPECT_LE(max_difference, 1) << "first at sample " << first_bad << ": program "
                               << (first_bad < got.size() ? got[first_bad] : 0) << ", Praat "
                               << (first_bad < got.size() ? expected[first_bad] : 0);
}

const praat_case praat_cases[] = {
    {"vowel_22050_int16_2s", vowel, 22050, sample_type::int16, 2.0, 0.8},
    {"vowel_44100_float32_1s", vowel, 44100, sample_type::float32, 1.0, 0.8},
    {"vowel_22050_float32_short", vowel, 22050, sample_type::float32, 0.3, 0.6},
    {"vowel_quiet_22050_int16", vowel, 22050, sample_type::int16, 1.0, 0.04},
    {"noise_bursts_22050_int16", noise_bursts, 22050, sample_type::int16, 1.5, 0.7},
    {"noise_bursts_44100_int16_short", noise_bursts, 44100, sample_type::int16, 0.3, 0.7},
    {"chirp_44100_float32_3s", chirp, 44100, sample_type::float32, 3.0, 0.5},
    {"chirp_22050_int16_short", chirp, 22050, sample_type::int16, 0.5, 0.9},
    {"speech_mix_44100_int16_3s", speech_mix, 44100, sample_type::int16, 3.0, 0.9},
    // Long enough that each band is made again for its last step instead of kept.
    {"speech_mix_22050_int16_long", speech_mix, 22050, sample_type::int16, 31.0, 0.9},
    {"vowel_16000_int16_bands_to_nyquist", vowel, 16000, sample_type::int16, 1.0, 0.8},
    {"noise_bursts_11025_int16_bands_past_nyquist", noise_bursts, 11025, sample_type::int16, 1.0,
     0.7},
    {"chirp_48000_float32_over_full_scale", chirp, 48000, sample_type::float32, 0.7, 1.3},
    // Praat's own defaults: twenty bands from 300 Hz.
    {"speech_mix_44100_int16_praat_defaults",
     speech_mix,
     44100,
     sample_type::int16,
     0.6,
     0.8,
     {20, 300, 8000, 3, 30, 100}},
    // Bands narrower than their smoothed edges, and a faster modulation.
    {"speech_mix_22050_float32_overlapping_edges",
     speech_mix,
     22050,
     sample_type::float32,
     1.2,
     0.7,
     {12, 1000, 6000, 4, 250, 150}},
};

// Every take on every kernel set this processor runs: the portable loops are
// checked on every machine, the AVX2 ones wherever they would be used.
INSTANTIATE_TEST_SUITE_P(takes, deepen_against_praat,
                         ::testing::Combine(::testing::ValuesIn(praat_cases),
                                            ::testing::ValuesIn(enhance::runnable_kernels())),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param)->name;
                         });

// --- Where the program differs from Praat -----------------------------------------

double peak_of(const std::vector<double>& x) {
  double peak = 0;
  for (double v : x) peak = std::max(peak, std::abs(v));
  return peak;
}

TEST(deepen_silence, a_silent_take_gives_a_silent_band_file) {
  temp_dir dir;
  for (sample_type type : {sample_type::int16, sample_type::float32}) {
    fs::path take = dir.path / (type == sample_type::int16 ? "S01_L_1.wav" : "S01_R_1.wav");
    write_take(take, std::vector<double>(22050, 0.0), 22050, type);
    int rate = 0;
    std::vector<std::int16_t> band = read_pcm16(save_band_file(take), rate);
    EXPECT_EQ(rate, 22050);
    ASSERT_EQ(band.size(), 22050u);
    EXPECT_EQ(std::count(band.begin(), band.end(), 0), 22050) << take;
  }
}

TEST(deepen_silence, a_take_at_the_noise_floor_is_raised_by_the_capped_gain_only) {
  // A quiet room through a 16-bit converter: noise of about one step.
  temp_dir dir;
  std::mt19937 random(5);
  std::normal_distribution<double> normal(0, 1.0 / 32768);
  std::vector<double> x(44100);
  for (double& v : x) v = normal(random);
  fs::path take = dir.path / "S01_L_2.wav";
  write_take(take, x, 44100, sample_type::int16);

  int rate = 0;
  std::vector<double> samples = read_wav_real(take.string(), rate);
  double unlevelled_peak = peak_of(deepen_band_modulation(samples, rate));
  std::vector<std::int16_t> band = read_pcm16(save_band_file(take), rate);
  int band_peak = 0;
  for (std::int16_t v : band) band_peak = std::max(band_peak, std::abs(int(v)));

  const double cap = std::pow(10, MAX_LEVELLING_GAIN_DB / 20);
  ASSERT_LT(unlevelled_peak * cap, 0.99) << "the take is not quiet enough to show the cap";
  EXPECT_NEAR(band_peak, unlevelled_peak * cap * 32768, 1.0);
  EXPECT_LT(band_peak, 0.01 * 32768) << "noise raised towards full scale";
}

struct levelling_case {
  const char* name;
  std::vector<double> in;
  std::vector<double> out;
};

TEST(level_for_band_file, brings_the_peak_to_099_by_at_most_the_capped_gain) {
  const double cap = std::pow(10, MAX_LEVELLING_GAIN_DB / 20);
  const levelling_case cases[] = {
      {"speech level", {0.5, -0.25, 0.1}, {0.99, -0.495, 0.198}},
      {"negative peak", {0.2, -0.4}, {0.495, -0.99}},
      {"peak above full scale", {-1.98, 0.5}, {-0.99, 0.25}},
      {"just within the cap", {0.99 / cap, 0}, {0.99, 0}},
      {"below the cap", {0.001, -0.0005}, {0.001 * cap, -0.0005 * cap}},
      {"silence", {0, 0, 0}, {0, 0, 0}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<double> x = c.in;
    level_for_band_file(x);
    ASSERT_EQ(x.size(), c.out.size()) << c.name;
    for (std::size_t i = 0; i < x.size(); ++i)
      EXPECT_NEAR(x[i], c.out[i], 1e-12) << c.name << " sample " << i;
  }
}

TEST(enhance_for_band_file, gives_the_levelled_reals_unrounded) {
  std::vector<double> x(2048, 0.0);
  x[100] = 0.5;  // becomes the peak, levelled to 0.99
  std::vector<double> band = enhance_for_band_file(x, 22050);
  EXPECT_DOUBLE_EQ(peak_of(band), 0.99);
  std::size_t between_steps = 0;
  for (double v : band) between_steps += v * 32768 != std::round(v * 32768);
  EXPECT_GT(between_steps, band.size() / 2) << "the engine rounds; only the WAV writer may";
}

TEST(band_file_saving, rounds_half_a_step_away_from_zero_as_praat_saves) {
  temp_dir dir;
  const double step = 1.0 / 32768;
  const struct {
    double value;
    std::int16_t saved;
  } cases[] = {
      {0.5 * step, 1},           {-0.5 * step, -1},       {2.5 * step, 3},
      {-2.5 * step, -3},         {1.5 * step, 2},         {2.4999 * step, 2},
      {-1000.5 * step, -1001},   {32766.5 * step, 32767}, {32767.5 * step, 32767},
      {-32767.5 * step, -32768},
  };
  std::vector<double> samples;
  for (const auto& c : cases) samples.push_back(c.value);
  fs::path band = dir.path / "band.wav";
  write_wav_pcm16(band.string(), samples, 22050);
  int rate = 0;
  std::vector<std::int16_t> saved = read_pcm16(band, rate);
  ASSERT_EQ(saved.size(), samples.size());
  for (std::size_t i = 0; i < saved.size(); ++i)
    EXPECT_EQ(saved[i], cases[i].saved) << cases[i].value / step << " steps";
}

// --- Settings and sizes ---------------------------------------------------------

TEST(deepen_band_modulation, rejects_bad_rates_and_settings) {
  std::vector<double> x(100, 0.1);
  struct bad_case {
    double rate;
    deepen_settings settings;
  };
  const bad_case cases[] = {
      {0, {}},
      {-22050, {}},
      {NAN, {}},
      {22050, {-1, 3000, 8000, 3, 30, 100}},
      {22050, {20, -5, 8000, 3, 30, 100}},
      {22050, {20, 3000, 3000, 3, 30, 100}},
      {22050, {20, 3000, 8000, 0, 30, 100}},
      {22050, {20, 3000, 8000, 3, -30, 100}},
      {22050, {20, 3000, 8000, 3, 30, -1}},
      {22050, {20, 3000, INFINITY, 3, 30, 100}},
  };
  for (const auto& c : cases)
    EXPECT_THROW(deepen_band_modulation(x, c.rate, c.settings), std::invalid_argument);
}

TEST(deepen_band_modulation, refuses_a_take_with_samples_that_are_not_numbers) {
  for (double corrupt : {NAN, INFINITY, -INFINITY}) {
    std::vector<double> x = vowel(22050, 0.2);
    x[100] = corrupt;
    EXPECT_THROW(enhance_for_band_file(x, 22050), std::invalid_argument) << corrupt;
  }
}

TEST(deepen_band_modulation, keeps_the_length_of_any_take) {
  for (std::size_t n : {0u, 1u, 2u, 3u, 100u, 1024u, 1025u, 6615u}) {
    std::vector<double> x = vowel(22050, static_cast<double>(n) / 22050);
    x.resize(n, 0.1);
    std::vector<double> out = deepen_band_modulation(x, 22050);
    EXPECT_EQ(out.size(), n);
    for (double v : out) ASSERT_TRUE(std::isfinite(v)) << "length " << n;
  }
}

TEST(deepen_band_modulation, leaves_a_take_without_energy_in_the_band_as_it_is) {
  // A tone of 199 Hz on a bin of the transform has nothing between 2900 and
  // 8100 Hz.
  std::vector<double> x(8192);
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = 0.5 * std::sin(2 * pi * 74 * static_cast<double>(i) / 8192);
  std::vector<double> out = deepen_band_modulation(x, 22050);
  double worst = 0;
  for (std::size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::abs(out[i] - x[i]));
  EXPECT_LT(worst, 1e-6);
}

TEST(deepen_band_modulation, gives_the_same_samples_on_any_number_of_threads) {
  // A short take keeps its bands for the last step, a long one makes them again.
  for (double seconds : {1.3, 30.0}) {
    std::vector<double> x = speech_mix(22050, seconds);
    scale_to_peak(x, 0.8);
    for (const enhance::vector_kernels* set : enhance::runnable_kernels()) {
      kernels_in_use kernels(*set);
      const std::vector<double> one = deepen_band_modulation(x, 22050, {}, 1);
      for (unsigned threads : {2u, 3u}) {
        EXPECT_TRUE(deepen_band_modulation(x, 22050, {}, threads) == one)
            << seconds << " s, " << set->name << ", " << threads << " threads";
      }
    }
  }
}

// --- Memory ----------------------------------------------------------------------

constexpr std::size_t TEN_MINUTES = 600 * 22050;

TEST(deepen_memory, a_take_that_cannot_fit_is_refused_before_any_work_in_plain_words) {
  std::vector<double> take(TEN_MINUTES, 0.01);
  enhance::pretend_free_memory_for_testing(std::uint64_t{100} << 20);
  try {
    enhance_for_band_file(take, 22050);
    ADD_FAILURE() << "a 10-minute take was enhanced in 100 MB";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(std::regex_match(e.what(), std::regex("the take of 600 s at 22050 Hz needs about "
                                                      "[0-9]+ MB to enhance, but only 100 MB are "
                                                      "free")))
        << e.what();
  }
  enhance::pretend_free_memory_for_testing(std::nullopt);
}

TEST(deepen_memory, takes_side_by_side_wait_for_room_and_are_refused_only_when_too_large_alone) {
  constexpr std::uint64_t MB = std::uint64_t{1} << 20;
  enhance::pretend_free_memory_for_testing(100 * MB);
  {
    auto first = std::make_unique<enhance::memory_share>(70 * MB, 600, 22050);
    // 50 MB fits alone but not beside the first take's 70 MB: it waits.
    std::future<void> second = std::async(
        std::launch::async, [] { const enhance::memory_share share(50 * MB, 400, 22050); });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "a second take was let in beside the first although both do not fit";
    // 20 MB fits beside it: no waiting.
    EXPECT_NO_THROW(enhance::memory_share(20 * MB, 100, 22050));
    first.reset();
    ASSERT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the second take still waits after the first one finished";
    EXPECT_NO_THROW(second.get());
  }
  // Within a share the thread holds (a batch's whole file, then the
  // engine's arrays for it): covered, neither waiting for itself nor
  // counted twice.
  std::future<void> within = std::async(std::launch::async, [] {
    const enhance::memory_share whole_file(60 * MB, 300, 22050);
    const enhance::memory_share engine(50 * MB, 300, 22050);
  });
  ASSERT_EQ(within.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the engine's share waits for the share of its own file";
  // Too large even with no other take under way: refused.
  EXPECT_THROW(enhance::memory_share(120 * MB, 900, 22050), std::runtime_error);
  enhance::pretend_free_memory_for_testing(std::nullopt);
}

std::uint64_t address_space_in_use() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

/// In a child process: enhances a 10-minute take with 96 MB of address
/// space left, and says on standard error what became of it.
[[noreturn]] void enhance_with_little_address_space(bool pretend_plenty_free) {
  std::vector<double> take(TEN_MINUTES, 0.01);
  if (pretend_plenty_free) enhance::pretend_free_memory_for_testing(std::uint64_t{1} << 40);
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = address_space_in_use() + (std::uint64_t{96} << 20);
  setrlimit(RLIMIT_AS, &limit);
  try {
    enhance_for_band_file(take, 22050);
    std::fputs("enhanced\n", stderr);
    std::_Exit(1);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    std::_Exit(0);
  } catch (...) {
    std::fputs("another kind of exception\n", stderr);
    std::_Exit(2);
  }
}

TEST(deepen_memory, shortage_under_an_address_space_limit_is_an_error_not_an_abort) {
  // Refused by the estimate; or, when the estimate is fooled, the first
  // array that cannot be had is reported as an error.
  EXPECT_EXIT(enhance_with_little_address_space(false), ::testing::ExitedWithCode(0),
              "error: the take of 600 s at 22050 Hz needs about [0-9]+ MB to enhance, but only "
              "[0-9]+ MB are free");
  EXPECT_EXIT(enhance_with_little_address_space(true), ::testing::ExitedWithCode(0),
              "error: the memory ran out while enhancing the take of 600 s at 22050 Hz \\(it "
              "needs about [0-9]+ MB\\)");
}

}  // namespace
}  // namespace lemtaro
