// The level warning after a take is saved.
#include "audio/take_level.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lemtaro {
namespace {

sound ints(std::vector<std::int16_t> s) { return sound{22050, std::move(s)}; }
sound floats(std::vector<float> s) { return sound{22050, std::move(s)}; }

TEST(TakeLevelTest, PeakRelativeToFullScale) {
  EXPECT_DOUBLE_EQ(peak_dbfs(ints({0, 16384, -3})), 20 * std::log10(0.5));
  EXPECT_DOUBLE_EQ(peak_dbfs(ints({0, -32768})), 0.0);
  EXPECT_DOUBLE_EQ(peak_dbfs(floats({0.1f, -0.25f})), 20 * std::log10(0.25));
  EXPECT_TRUE(std::isinf(peak_dbfs(ints({0, 0}))));
  EXPECT_TRUE(std::isinf(peak_dbfs(ints({}))));
}

struct level_case {
  const char* what;
  sound take;
  std::string warning;  // "" for none, else a piece the warning holds
};

TEST(TakeLevelTest, WarnsAboutQuietAndClippedTakesOnly) {
  // -50 dBFS is 103.6 steps of 16 bits.
  const level_case cases[] = {
      {"speech level", ints({0, 9000, -12000}), ""},
      {"just above -50 dBFS", ints({0, 104, -20}), ""},
      {"just below -50 dBFS", ints({0, 103, -20}), "is very quiet (peak -50.1 dBFS)"},
      {"very quiet", ints({3, -2, 1}), "is very quiet (peak -80.8 dBFS)"},
      {"silent", ints({0, 0, 0}), "is completely silent"},
      {"clipped high", ints({0, 32767, 100}), "reaches full scale (clipped)"},
      {"clipped low", ints({0, -32768, 100}), "reaches full scale (clipped)"},
      {"one step short of full scale", ints({32766, -32767}), ""},
      {"float at speech level", floats({0.3f, -0.5f}), ""},
      {"float quiet", floats({0.001f, -0.002f}), "is very quiet (peak -54.0 dBFS)"},
      {"float at full scale", floats({0.2f, -1.0f}), "reaches full scale (clipped)"},
      {"float beyond full scale", floats({1.5f}), "reaches full scale (clipped)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string warning = take_level_warning("wav/0_L_0.wav", c.take);
    if (c.warning.empty()) {
      EXPECT_EQ(warning, "");
    } else {
      EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
      EXPECT_NE(warning.find("wav/0_L_0.wav"), std::string::npos) << warning;
      EXPECT_NE(warning.find("the take is saved"), std::string::npos) << warning;
    }
  }
}

TEST(TakeLevelTest, ChunkLevelIsItsPeakAndMarksClipping) {
  const std::int16_t half[] = {0, 16384, -3};
  const std::int16_t top[] = {0, 32767};
  const std::int16_t bottom[] = {-32768};
  const std::int16_t silent[] = {0, 0};
  const float quarter[] = {0.1f, -0.25f};
  const float over[] = {0.5f, -1.0f};
  EXPECT_DOUBLE_EQ(level_of(std::span<const std::int16_t>(half)).peak_dbfs, 20 * std::log10(0.5));
  EXPECT_FALSE(level_of(std::span<const std::int16_t>(half)).clipped);
  EXPECT_TRUE(level_of(std::span<const std::int16_t>(top)).clipped);
  EXPECT_TRUE(level_of(std::span<const std::int16_t>(bottom)).clipped);
  EXPECT_TRUE(std::isinf(level_of(std::span<const std::int16_t>(silent)).peak_dbfs));
  EXPECT_DOUBLE_EQ(level_of(std::span<const float>(quarter)).peak_dbfs, 20 * std::log10(0.25));
  EXPECT_FALSE(level_of(std::span<const float>(quarter)).clipped);
  EXPECT_TRUE(level_of(std::span<const float>(over)).clipped);
}

}  // namespace
}  // namespace lemtaro
