// Narrow circular signals brought to a coarse grid and back: the samples
// must be the signal's own, however the work is cut into pieces.

#include "audio/enhance/half_band.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace lemtaro::enhance {
namespace {

constexpr std::size_t SIZE = 1024;  // one period, at 1024 Hz
constexpr double RATE = 1024;
constexpr double REACH_HZ = 40;

/// A circular signal with energy up to REACH_HZ only, at any sample index.
double narrow_signal(std::ptrdiff_t i) {
  const double components[][3] = {{0, 0.3, 0}, {3, 0.5, 1.0}, {17, 0.25, -0.4}, {38, 0.2, 2.0}};
  double x = 0;
  for (const auto& [hz, amplitude, phase] : components)
    x += amplitude * std::cos(2 * std::numbers::pi * hz * static_cast<double>(i) / RATE + phase);
  return x;
}

class half_band_steps : public ::testing::Test {
 protected:
  rate_steps steps = steps_down(RATE, SIZE, REACH_HZ, 140);
  std::size_t factor() const { return SIZE / steps.coarse_size; }
};

TEST_F(half_band_steps, halve_while_the_signal_keeps_four_samples_a_cycle) {
  EXPECT_EQ(steps.halvings.size(), 2u);
  EXPECT_EQ(steps.coarse_size, 256u);
  EXPECT_TRUE(steps_down(RATE, 64, REACH_HZ, 140).halvings.empty()) << "too short a grid";
  EXPECT_TRUE(steps_down(RATE, SIZE, 200, 140).halvings.empty()) << "too wide a signal";
}

TEST_F(half_band_steps, bring_up_gives_the_full_rate_signal_in_pieces_of_any_size) {
  std::vector<double> coarse(steps.coarse_size);
  for (std::size_t j = 0; j < coarse.size(); ++j)
    coarse[j] = narrow_signal(static_cast<std::ptrdiff_t>(j * factor()));
  const std::ptrdiff_t first = -10;  // before the start: the signal is circular
  const std::size_t count = SIZE + 40;
  std::vector<double> whole(count);
  bring_up(steps, portable_kernels(), coarse.data(), 1, first).next(whole.data(), count);
  for (std::size_t t = 0; t < count; ++t)
    ASSERT_NEAR(whole[t], narrow_signal(first + static_cast<std::ptrdiff_t>(t)), 1e-6) << t;

  for (const vector_kernels* kernels : runnable_kernels()) {
    for (std::size_t piece : {2u, 6u, 130u}) {
      bring_up up(steps, *kernels, coarse.data(), 1, first);
      std::vector<double> pieces(count);
      for (std::size_t t = 0; t < count; t += piece)
        up.next(pieces.data() + t, std::min(piece, count - t));
      for (std::size_t t = 0; t < count; ++t)
        ASSERT_NEAR(pieces[t], whole[t], 1e-13)
            << kernels->name << ", pieces of " << piece << ", " << t;
    }
  }
}

TEST_F(half_band_steps, bring_down_gives_the_coarse_samples_from_the_span_it_names) {
  struct span_case {
    std::ptrdiff_t begin, end;
  };
  for (const span_case& c : {span_case{0, 256}, span_case{100, 141}, span_case{250, 260}}) {
    const sample_span span = full_rate_support(steps, c.begin, c.end);
    std::vector<double> coarse(static_cast<std::size_t>(c.end - c.begin), NAN);
    bring_down down(steps, portable_kernels(), c.begin, c.end, coarse.data());
    for (std::ptrdiff_t i = down.first_full_rate(); i < span.end;) {
      const std::ptrdiff_t piece = std::min<std::ptrdiff_t>(7, span.end - i);
      std::vector<double> x;
      for (std::ptrdiff_t t = 0; t < piece; ++t) x.push_back(narrow_signal(i + t));
      down.take(x.data(), x.size());
      i += piece;
    }
    for (std::ptrdiff_t j = c.begin; j < c.end; ++j) {
      EXPECT_NEAR(coarse[static_cast<std::size_t>(j - c.begin)],
                  narrow_signal(j * static_cast<std::ptrdiff_t>(factor())), 1e-6)
          << "coarse sample " << j << " of " << c.begin << ".." << c.end;
    }
  }
}

}  // namespace
}  // namespace lemtaro::enhance
