// What the review window draws of a take: the waveform's envelope per pixel
// column and the spectrogram under it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "analysis/spectrogram.h"
#include "analysis/waveform.h"

namespace lemtaro {
namespace {

std::vector<float> tone(double hz, double amplitude, int rate, double seconds) {
  std::vector<float> s(static_cast<std::size_t>(rate * seconds));
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate));
  }
  return s;
}

TEST(waveform_envelope, each_column_holds_the_extremes_of_its_samples) {
  // Ten samples over four columns: 0-1, 2-4, 5-6, 7-9.
  const std::vector<float> samples = {0.1f, -0.2f, 0.5f,  0.0f, -0.9f,
                                      0.3f, 0.3f,  -0.1f, 0.8f, 0.2f};
  const auto envelope = waveform_envelope(samples, 4);
  ASSERT_EQ(envelope.size(), 4u);
  const float expected[4][2] = {{-0.2f, 0.1f}, {-0.9f, 0.5f}, {0.3f, 0.3f}, {-0.1f, 0.8f}};
  for (int c = 0; c < 4; ++c) {
    EXPECT_FLOAT_EQ(envelope[c].low, expected[c][0]) << "column " << c;
    EXPECT_FLOAT_EQ(envelope[c].high, expected[c][1]) << "column " << c;
  }
}

TEST(waveform_envelope, short_and_empty_takes_still_fill_every_column) {
  const std::vector<float> two = {0.5f, -0.5f};
  const auto wide = waveform_envelope(two, 6);
  ASSERT_EQ(wide.size(), 6u);
  for (int c = 0; c < 6; ++c) {
    const float sample = c < 3 ? 0.5f : -0.5f;
    EXPECT_FLOAT_EQ(wide[c].low, sample) << "column " << c;
    EXPECT_FLOAT_EQ(wide[c].high, sample) << "column " << c;
  }
  for (const envelope_column& column : waveform_envelope({}, 3)) {
    EXPECT_EQ(column.low, 0);
    EXPECT_EQ(column.high, 0);
  }
  EXPECT_TRUE(waveform_envelope(two, 0).empty());
}

struct rate_case {
  int rate;
  double top_hz;  // the highest row, as near as the bins allow
};

TEST(make_spectrogram, a_tone_shows_its_band_up_to_the_lower_of_8_khz_and_nyquist) {
  const rate_case cases[] = {{8000, 4000}, {22050, 8000}, {44100, 8000}};
  for (const rate_case& c : cases) {
    SCOPED_TRACE(c.rate);
    const std::vector<float> samples = tone(1000, 0.5, c.rate, 0.5);
    const spectrogram s = make_spectrogram(samples, c.rate, 50);
    ASSERT_EQ(s.columns, 50);
    ASSERT_EQ(s.db.size(), 50u * static_cast<std::size_t>(s.rows));
    EXPECT_NEAR(s.top_hz, c.top_hz, c.rate / 64.0);
    EXPECT_LE(s.top_hz, c.rate / 2.0);
    const double hz_per_row = s.top_hz / (s.rows - 1);
    const int tone_row = static_cast<int>(std::lround(1000 / hz_per_row));
    for (int column = 5; column < 45; ++column) {
      int loudest = 0;
      for (int row = 0; row < s.rows; ++row) {
        if (s.at(column, row) > s.at(column, loudest)) loudest = row;
      }
      ASSERT_NEAR(loudest, tone_row, 1) << "column " << column;
      // A sine at half scale is 6 dB below full scale.
      EXPECT_NEAR(s.at(column, loudest), -6.0, 1.5) << "column " << column;
      // Far from the tone, nothing but the window's leakage, far below.
      EXPECT_LT(s.at(column, s.rows - 1), -60) << "column " << column;
    }
  }
}

TEST(make_spectrogram, silence_is_the_floor_and_sound_starts_where_it_starts) {
  // Half a second of silence, then half a second of a tone.
  std::vector<float> samples(11025, 0.0f);
  const std::vector<float> after = tone(2000, 0.25, 22050, 0.5);
  samples.insert(samples.end(), after.begin(), after.end());
  const spectrogram s = make_spectrogram(samples, 22050, 100);
  for (int column = 0; column < 48; ++column) {
    for (int row = 0; row < s.rows; ++row) {
      ASSERT_EQ(s.at(column, row), SPECTROGRAM_FLOOR_DB) << column << "," << row;
    }
  }
  for (int column = 52; column < 100; ++column) {
    EXPECT_GT(
        *std::max_element(s.db.begin() + column * s.rows, s.db.begin() + (column + 1) * s.rows),
        -20)
        << "column " << column;
  }
  for (float level : s.db) EXPECT_GE(level, SPECTROGRAM_FLOOR_DB);
}

TEST(make_spectrogram, a_take_shorter_than_one_window_has_every_column) {
  const std::vector<float> samples = tone(3000, 0.8, 22050, 0.002);  // 44 samples
  const spectrogram s = make_spectrogram(samples, 22050, 30);
  ASSERT_EQ(s.columns, 30);
  ASSERT_EQ(s.db.size(), 30u * static_cast<std::size_t>(s.rows));
  for (float level : s.db) ASSERT_TRUE(std::isfinite(level));
  EXPECT_GT(*std::max_element(s.db.begin(), s.db.end()), -40);
  EXPECT_EQ(make_spectrogram({}, 22050, 10).db,
            std::vector<float>(10u * static_cast<std::size_t>(s.rows), SPECTROGRAM_FLOOR_DB));
  EXPECT_THROW(make_spectrogram(samples, 0, 10), std::invalid_argument);
}

}  // namespace
}  // namespace lemtaro
