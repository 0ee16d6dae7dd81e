// The enhanced-playback press's step that needs no window: the band file of a
// side's last take.
#include "audio/band_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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

  // The band file says what it is: a later press may replace it.
  EXPECT_EQ(read_wav_comment(band.path), "lemtaro band file of S01_L_5.0.wav");
  EXPECT_EQ(band_place_of(band.path), band_place::band_file);
  EXPECT_EQ(read_wav_comment(take.string()), "");
  EXPECT_EQ(band_place_of(take.string()), band_place::other);

  // A new take under the same name rebuilds the same band file.
  write_wav(take, sound{16000, testing::test_signal_int16(8000, 16000)});
  band_file rebuilt = make_band_file(take, take_side::left, sample_type::int16);
  EXPECT_EQ(rebuilt.path, band.path);
  EXPECT_EQ(read_wav_real(rebuilt.path, rate).size(), 8000u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

// Items 7 and 7_band: the band file of 0_L_7.wav has the name of the take of
// item 7_band. That take, and anything else that is not a band file, stays.
struct occupied_case {
  const char* name;
  std::function<void(const fs::path& band)> occupy;
  std::string list_item;
  std::string reason;  // the end of the message
};

TEST(BandFileTest, NeverReplacesWhatIsNotABandFile) {
  const occupied_case cases[] = {
      {"the take of item 7_band",
       [](const fs::path& band) {
         write_wav(band, sound{16000, testing::test_signal_int16(4000, 16000)});
       },
       "7_band", "the take of item \"7_band\""},
      {"a take the list does not know",
       [](const fs::path& band) {
         write_wav(band, sound{16000, testing::test_signal_int16(4000, 16000)});
       },
       "", "which is not a band file (it may be a take)"},
      {"a link to a band file",
       [](const fs::path& band) {
         write_band_file("0_L_8.wav", (band.parent_path() / "0_L_8_band.wav").string(),
                         std::vector<double>(100, 0.1), 16000);
         fs::create_symlink("0_L_8_band.wav", band);
       },
       "", "which is not a band file (it may be a take)"},
      {"a folder", [](const fs::path& band) { fs::create_directory(band); }, "",
       "which is not a band file (it may be a take)"},
  };
  for (const occupied_case& c : cases) {
    temp_dir dir;
    const fs::path take = dir.path / "0_L_7.wav";
    const fs::path band = dir.path / "0_L_7_band.wav";
    write_wav(take, sound{16000, testing::test_signal_int16(16000, 16000)});
    c.occupy(band);
    const auto before = fs::symlink_status(band).type();
    const std::string bytes = fs::is_regular_file(band) ? testing::read_file(band) : "";
    try {
      make_band_file(take, take_side::left, sample_type::int16, c.list_item);
      ADD_FAILURE() << c.name << ": made a band file";
    } catch (const band_refusal& refusal) {
      EXPECT_EQ(refusal.what(), "the band file of \"" + take.string() + "\" would replace \"" +
                                    band.string() + "\", " + c.reason)
          << c.name;
    }
    EXPECT_EQ(fs::symlink_status(band).type(), before) << c.name;
    if (!bytes.empty()) {
      EXPECT_EQ(testing::read_file(band), bytes) << c.name;
    }
    for (const auto& entry : fs::directory_iterator(dir.path))
      EXPECT_NE(entry.path().filename().string().front(), '.') << c.name << ": a temporary file";
  }
}

}  // namespace
}  // namespace lemtaro
