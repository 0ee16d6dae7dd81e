// The verdict on a capture's level, and the warning after a take is saved.
#include "audio/take_level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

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
  level_kind kind;
  std::string peak;  // level_text of the verdict's peak
};

TEST(TakeLevelTest, JudgesQuietSilentAndClippedCapturesWorstFirst) {
  // -50 dBFS is 103.6 steps of 16 bits.
  const level_case cases[] = {
      {"speech level", ints({0, 9000, -12000}), level_kind::fine, "-8.7"},
      {"just above -50 dBFS", ints({0, 104, -20}), level_kind::fine, "-50.0"},
      {"just below -50 dBFS", ints({0, 103, -20}), level_kind::quiet, "-50.1"},
      {"very quiet", ints({3, -2, 1}), level_kind::quiet, "-80.8"},
      {"silent", ints({0, 0, 0}), level_kind::silent, "-inf"},
      {"no samples", ints({}), level_kind::silent, "-inf"},
      {"clipped high", ints({0, 32767, 100}), level_kind::clipped, "-0.0"},
      {"clipped low", ints({0, -32768, 100}), level_kind::clipped, "0.0"},
      {"one step short of full scale", ints({32766, -32767}), level_kind::fine, "-0.0"},
      {"float at speech level", floats({0.3f, -0.5f}), level_kind::fine, "-6.0"},
      {"float quiet", floats({0.001f, -0.002f}), level_kind::quiet, "-54.0"},
      {"float at full scale", floats({0.2f, -1.0f}), level_kind::clipped, "0.0"},
      {"float beyond full scale", floats({1.5f}), level_kind::clipped, "3.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const level_verdict verdict = judge_level(c.take);
    EXPECT_EQ(verdict.kind, c.kind);
    EXPECT_EQ(level_text(verdict.peak_dbfs), c.peak);
  }
}

TEST(TakeLevelTest, WarnsAboutQuietSilentAndClippedTakesNamingTheTake) {
  const std::pair<sound, std::optional<message>> cases[] = {
      {ints({0, 9000, -12000}), std::nullopt},
      {ints({3, -2, 1}), message(message_id::take_quiet, {"wav/0_L_0.wav", "-80.8"})},
      {ints({0, 0, 0}), message(message_id::take_silent, {"wav/0_L_0.wav"})},
      {floats({1.5f}), message(message_id::take_clipped, {"wav/0_L_0.wav"})},
  };
  for (const auto& [take, expected] : cases) {
    const std::optional<message> warning = take_level_warning("wav/0_L_0.wav", take);
    EXPECT_EQ(warning, expected) << (warning ? english(*warning) : "no warning");
  }
  EXPECT_EQ(english(*take_level_warning("wav/0_L_0.wav", ints({3, -2, 1}))),
            "warning: wav/0_L_0.wav is very quiet (peak -80.8 dBFS); the microphone may be muted "
            "or unplugged; the take is saved");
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
