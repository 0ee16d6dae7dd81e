// lemtaro-enhance run as a real process, and the band file names it writes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "audio/enhance/deepen.h"
#include "audio/take_path.h"
#include "audio/wav_file.h"
#include "support/test_support.h"

namespace lemtaro {
namespace {

namespace fs = std::filesystem;
using testing::process_result;
using testing::run_process;
using testing::temp_dir;
using testing::write_file;

// --- Band file names --------------------------------------------------------

struct naming_case {
  const char* take;
  const char* band;
};

TEST(band_path, cuts_the_file_name_before_its_first_dot) {
  const naming_case cases[] = {
      {"wav/0_L_5.wav", "wav/0_L_5_band.wav"},
      {"wav/0_L_5.0.wav", "wav/0_L_5_band.wav"},  // a real item number
      {"wav/S1.5_R_7.wav", "wav/S1_band.wav"},    // a dot in the subject cuts earlier
      {"my.takes/S01_L_7.wav", "my.takes/S01_L_7_band.wav"},
      {"/tmp/a.b/c.d/S01_R_2.wav", "/tmp/a.b/c.d/S01_R_2_band.wav"},
      {"./wav/0_R_1.wav", "./wav/0_R_1_band.wav"},
      {"S01_L_7.wav", "S01_L_7_band.wav"},  // no folder
      {"wav/take", "wav/take_band.wav"},    // no dot at all
      {"wav/.hidden.wav", "wav/_band.wav"},
  };
  for (const auto& [take, band] : cases) EXPECT_EQ(band_path(take), band) << "take " << take;
}

// --- The command line -----------------------------------------------------------

/// A short speech-like take: a vowel with energy in the enhanced band.
std::vector<double> short_vowel(int rate, double seconds) {
  const double pi = std::numbers::pi;
  std::size_t n = static_cast<std::size_t>(rate * seconds);
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate;
    double v = 0;
    for (int h = 1; h * 150 < rate / 2; ++h) v += std::sin(2 * pi * 150 * h * t) / h;
    x[i] = 0.3 * v * (0.6 + 0.4 * std::sin(2 * pi * 4 * t));
  }
  return x;
}

void write_take(const fs::path& path, int rate, double seconds) {
  std::vector<double> x = short_vowel(rate, seconds);
  std::vector<std::int16_t> ints(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    ints[i] = static_cast<std::int16_t>(std::lround(x[i] * 32767));
  fs::create_directories(path.parent_path());
  write_wav(path.string(), sound{rate, std::move(ints)});
}

/// The band file the library makes for `take` with `settings`, as 16-bit samples.
std::vector<std::int16_t> expected_band(const fs::path& take,
                                        const deepen_settings& settings = {}) {
  int rate = 0;
  std::vector<double> samples = read_wav_real(take.string(), rate);
  std::vector<std::int16_t> ints;
  for (double v : enhance_for_band_file(samples, rate, settings)) {
    ints.push_back(static_cast<std::int16_t>(std::lround(v * 32768)));
  }
  return ints;
}

std::vector<std::int16_t> read_band(const fs::path& path, int& rate) {
  sound s = read_wav(path.string(), sample_type::int16);
  rate = s.rate;
  return std::get<std::vector<std::int16_t>>(s.samples);
}

process_result enhance(const fs::path& dir, std::vector<std::string> args) {
  args.insert(args.begin(), LEMTARO_ENHANCE_BINARY);
  return run_process(args, dir);
}

class enhance_cli : public ::testing::Test {
 protected:
  temp_dir dir;
};

TEST_F(enhance_cli, writes_each_band_file_beside_its_take_and_goes_on_past_unreadable_ones) {
  write_take(dir.path / "wav.2024/S01_L_7.0.wav", 22050, 0.5);
  write_take(dir.path / "wav.2024/S01_R_7.wav", 44100, 0.4);
  write_file(dir.path / "wav.2024/broken.wav", "RIFF, but not really a WAV file");

  process_result r = enhance(dir.path, {"wav.2024/S01_L_7.0.wav", "wav.2024/missing.wav",
                                        "wav.2024/S01_R_7.wav", "wav.2024/broken.wav"});

  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out,
            "wav.2024/S01_L_7.0.wav -> wav.2024/S01_L_7_band.wav\n"
            "wav.2024/S01_R_7.wav -> wav.2024/S01_R_7_band.wav\n");
  EXPECT_NE(r.err.find("wav.2024/missing.wav"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("wav.2024/broken.wav"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("S01_L_7"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir.path / "wav.2024/missing_band.wav"));
  EXPECT_FALSE(fs::exists(dir.path / "wav.2024/broken_band.wav"));

  for (const auto& [take, band, take_rate] :
       {std::tuple{"S01_L_7.0.wav", "S01_L_7_band.wav", 22050},
        std::tuple{"S01_R_7.wav", "S01_R_7_band.wav", 44100}}) {
    int rate = 0;
    std::vector<std::int16_t> got = read_band(dir.path / "wav.2024" / band, rate);
    EXPECT_EQ(rate, take_rate) << band;
    EXPECT_EQ(got, expected_band(dir.path / "wav.2024" / take)) << band;
  }
}

TEST_F(enhance_cli, all_readable_takes_exit_zero) {
  write_take(dir.path / "a/S02_L_1.wav", 22050, 0.3);
  process_result r = enhance(dir.path, {"a/S02_L_1.wav"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "a/S02_L_1.wav -> a/S02_L_1_band.wav\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(enhance_cli, writes_to_the_file_given_with_o_and_takes_the_settings) {
  write_take(dir.path / "wav/S01_L_7.wav", 22050, 0.5);
  process_result r = enhance(
      dir.path, {"-o", "out/enhanced.wav", "--enhancement-db", "6", "--from=2000", "--to", "7000",
                 "--slow", "2", "--fast", "20", "--smoothing", "50", "wav/S01_L_7.wav"});
  // The folder of the output must exist: the tool makes no folders.
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("out/enhanced.wav"), std::string::npos) << r.err;

  fs::create_directories(dir.path / "out");
  r = enhance(dir.path,
              {"-o", "out/enhanced.wav", "--enhancement-db", "6", "--from=2000", "--to", "7000",
               "--slow", "2", "--fast", "20", "--smoothing", "50", "wav/S01_L_7.wav"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "wav/S01_L_7.wav -> out/enhanced.wav\n");
  EXPECT_FALSE(fs::exists(dir.path / "wav/S01_L_7_band.wav"));
  int rate = 0;
  std::vector<std::int16_t> got = read_band(dir.path / "out/enhanced.wav", rate);
  std::vector<std::int16_t> with_settings =
      expected_band(dir.path / "wav/S01_L_7.wav", {6, 2000, 7000, 2, 20, 50});
  EXPECT_EQ(got, with_settings);
  EXPECT_NE(got, expected_band(dir.path / "wav/S01_L_7.wav"));
}

TEST_F(enhance_cli, help_prints_the_usage) {
  process_result r = enhance(dir.path, {"--help"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out.rfind("usage: lemtaro-enhance", 0), 0u) << r.out;
  for (const char* option :
       {"-o", "--enhancement-db", "--from", "--to", "--slow", "--fast", "--smoothing"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(r.err, "");
}

struct usage_case {
  std::vector<std::string> args;
  const char* message;
};

TEST_F(enhance_cli, command_line_mistakes_are_usage_errors_and_write_nothing) {
  write_take(dir.path / "wav/S01_L_7.wav", 22050, 0.3);
  write_take(dir.path / "wav/S01_R_7.wav", 22050, 0.3);
  const usage_case cases[] = {
      {{"--from", "abc", "wav/S01_L_7.wav"}, "--from needs a number, not \"abc\""},
      {{"--to=8k", "wav/S01_L_7.wav"}, "--to needs a number, not \"8k\""},
      {{"--enhancement-db", "", "wav/S01_L_7.wav"}, "--enhancement-db needs a number, not \"\""},
      {{"--smoothing", "nan", "wav/S01_L_7.wav"}, "--smoothing needs a number, not \"nan\""},
      {{"wav/S01_L_7.wav", "--fast"}, "--fast needs a value"},
      {{"--bogus", "wav/S01_L_7.wav"}, "unknown option --bogus"},
      {{"-x", "wav/S01_L_7.wav"}, "unknown option -x"},
      {{"-o", "both.wav", "wav/S01_L_7.wav", "wav/S01_R_7.wav"}, "-o works with one take only"},
      {{}, "no take given"},
      {{"--from", "9000", "wav/S01_L_7.wav"}, "to frequency must be above from frequency"},
      {{"--slow", "0", "wav/S01_L_7.wav"}, "slow modulation must be above 0 Hz"},
  };
  for (const auto& [args, message] : cases) {
    process_result r = enhance(dir.path, args);
    EXPECT_EQ(r.exit_status, 2) << message;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: lemtaro-enhance"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << message;
  }
  EXPECT_FALSE(fs::exists(dir.path / "wav/S01_L_7_band.wav"));
  EXPECT_FALSE(fs::exists(dir.path / "wav/S01_R_7_band.wav"));
  EXPECT_FALSE(fs::exists(dir.path / "both.wav"));
}

}  // namespace
}  // namespace lemtaro
