// The enhanced-playback press's step that needs no window: the band file of a
// side's last take.
#include "audio/band_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "support/fake_audio.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace lemtaro {
namespace {

using testing::temp_dir;

void expect_failure(const std::string& take, take_side side, const std::string& message) {
  try {
    make_band_file(take, side, sample_type::int16);
    ADD_FAILURE() << "made a band file of \"" << take << "\"";
  } catch (const std::runtime_error& failure) {
    EXPECT_EQ(failure.what(), message);
  }
}

TEST(BandFileTest, NeedsTheSidesLastTake) {
  temp_dir dir;
  expect_failure("", take_side::left, "no take yet for the left side");
  expect_failure("", take_side::right, "no take yet for the right side");
  const std::string missing = (dir.path / "0_R_4.wav").string();
  expect_failure(missing, take_side::right,
                 "the right side's last take \"" + missing + "\" is missing");
  expect_failure(dir.path.string(), take_side::left,
                 "the left side's last take \"" + dir.path.string() + "\" is missing");
  EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(BandFileTest, SavesBesideTheTakeAtItsRateAndReadsItBack) {
  temp_dir dir;
  const fs::path take = dir.path / "S01_L_5.0.wav";
  const auto samples = testing::test_signal_float(16000, 16000);
  write_wav(take, sound{16000, samples});

  band_file band = make_band_file(take, take_side::left, sample_type::float32);
  EXPECT_EQ(band.path, (dir.path / "S01_L_5_band.wav").string());
  int rate = 0;
  const std::vector<double> saved = read_wav_real(band.path, rate);
  EXPECT_EQ(rate, 16000);
  EXPECT_EQ(saved.size(), samples.size());
  EXPECT_GT(*std::max_element(saved.begin(), saved.end()), 0.1);

  // Saved as 16-bit PCM and read back as floats, unchanged.
  const std::string bytes = testing::read_file(band.path);
  EXPECT_EQ(bytes[20] | bytes[21] << 8, 1) << "format tag";
  EXPECT_EQ(band.read_back.rate, 16000);
  const sound again = read_wav(band.path, sample_type::float32);
  EXPECT_EQ(std::get<std::vector<float>>(band.read_back.samples),
            std::get<std::vector<float>>(again.samples));

  // A new take under the same name rebuilds the same band file.
  write_wav(take, sound{16000, testing::test_signal_int16(8000, 16000)});
  band_file rebuilt = make_band_file(take, take_side::left, sample_type::int16);
  EXPECT_EQ(rebuilt.path, band.path);
  EXPECT_EQ(read_wav_real(rebuilt.path, rate).size(), 8000u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace lemtaro
