// The engine's per-sample loops, on every kernel set this processor runs,
// against the formulas written out plainly; and a sample's value must not
// depend on where a run of the loop starts (threads share the work anyhow).

#include "audio/enhance/vector_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace lemtaro::enhance {
namespace {

std::vector<double> random_values(std::size_t count, double low, double high, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(low, high);
  std::vector<double> values(count);
  for (double& v : values) v = uniform(random);
  return values;
}

constexpr std::size_t COUNT = 75;  // whole vectors and a few samples more
constexpr std::size_t TAPS = 7;
constexpr std::size_t MARGIN = 2 * TAPS;

/// A loop over [0, COUNT) run whole, or as two runs split at `split`.
using run = std::function<void(const vector_kernels&, std::size_t begin, std::size_t end,
                               std::vector<double>& out)>;

struct kernel_case {
  const char* name;
  run kernel;
  std::function<double(std::size_t)> expected;  // output sample i
  std::size_t outputs;
};

class vector_kernels_on : public ::testing::TestWithParam<const vector_kernels*> {};

TEST_P(vector_kernels_on, compute_their_formulas_alike_wherever_a_run_starts) {
  const vector_kernels& k = *GetParam();
  const std::vector<double> taps = random_values(TAPS, -0.3, 0.3, 1);
  const std::vector<double> signal = random_values(2 * COUNT + 2 * MARGIN, -1, 1, 2);
  const double* x = signal.data() + MARGIN;  // readable from x[-MARGIN] on
  const std::vector<double> z_re = random_values(COUNT, -1, 1, 3);
  const std::vector<double> z_im = random_values(COUNT, -1, 1, 4);
  const std::vector<double> step_re = random_values(COUNT, -1, 1, 5);
  const std::vector<double> step_im = random_values(COUNT, -1, 1, 6);
  const std::vector<double> band = random_values(COUNT, -0.5, 0.5, 7);
  const std::vector<double> log_power = random_values(COUNT, -12, 6, 8);
  const std::vector<double> sum = random_values(COUNT, -1, 1, 9);
  const double base_re = 0.6, base_im = -0.8, ceiling = 7.5, minus = 1;

  const kernel_case cases[] = {
      {"halve_rate",
       [&](const vector_kernels& kk, std::size_t b, std::size_t e, std::vector<double>& out) {
         kk.halve_rate(taps.data(), TAPS, x + 2 * b, out.data() + b, e - b);
       },
       [&](std::size_t j) {
         double y = 0.5 * x[2 * j];
         for (std::size_t p = 0; p < TAPS; ++p)
           y += taps[p] *
                (x[2 * static_cast<long>(j) - 2 * static_cast<long>(p) - 1] + x[2 * j + 2 * p + 1]);
         return y;
       },
       COUNT},
      {"double_rate",
       [&](const vector_kernels& kk, std::size_t b, std::size_t e, std::vector<double>& out) {
         kk.double_rate(taps.data(), TAPS, x + b, out.data() + 2 * b, 2 * (e - b));
       },
       [&](std::size_t i) {
         const std::size_t j = i / 2;
         if (i % 2 == 0) return x[j];
         double y = 0;
         for (std::size_t p = 0; p < TAPS; ++p)
           y += taps[p] * (x[static_cast<long>(j) - static_cast<long>(p)] + x[j + 1 + p]);
         return 2 * y;
       },
       2 * COUNT},
      {"shift_up",
       [&](const vector_kernels& kk, std::size_t b, std::size_t e, std::vector<double>& out) {
         kk.shift_up(z_re.data() + b, z_im.data() + b, out.data() + b, e - b, base_re, base_im,
                     step_re.data() + b, step_im.data() + b);
       },
       [&](std::size_t t) {
         double r_re = base_re * step_re[t] - base_im * step_im[t];
         double r_im = base_re * step_im[t] + base_im * step_re[t];
         return 2 * (z_re[t] * r_re - z_im[t] * r_im);
       },
       COUNT},
      {"log_intensity",
       [&](const vector_kernels& kk, std::size_t b, std::size_t e, std::vector<double>& out) {
         kk.log_intensity(band.data() + b, out.data() + b, e - b);
       },
       [&](std::size_t i) { return std::log(band[i] * band[i] + 1e-6); }, COUNT},
      {"add_deepened",
       [&](const vector_kernels& kk, std::size_t b, std::size_t e, std::vector<double>& out) {
         std::copy(sum.begin() + b, sum.begin() + e, out.begin() + b);
         kk.add_deepened(band.data() + b, log_power.data() + b, ceiling, minus, out.data() + b,
                         e - b);
       },
       [&](std::size_t i) {
         double power = std::exp(log_power[i]);
         return sum[i] + band[i] * (1 / (1 / power + 1 / ceiling) - minus);
       },
       COUNT},
  };
  for (const kernel_case& c : cases) {
    std::vector<double> whole(c.outputs);
    c.kernel(k, 0, COUNT, whole);
    for (std::size_t i = 0; i < c.outputs; ++i) {
      const double expected = c.expected(i);
      EXPECT_NEAR(whole[i], expected, 1e-14 * std::max(1.0, std::abs(expected)))
          << c.name << " sample " << i;
    }
    for (std::size_t split : {1u, 3u, 6u, 17u, 40u}) {
      std::vector<double> parts(c.outputs);
      c.kernel(k, 0, split, parts);
      c.kernel(k, split, COUNT, parts);
      EXPECT_TRUE(parts == whole) << c.name << " split at " << split;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(sets, vector_kernels_on, ::testing::ValuesIn(runnable_kernels()),
                         [](const auto& info) { return std::string(info.param->name); });

TEST(vector_kernels, the_engine_runs_the_set_it_is_made_to) {
  const vector_kernels& fastest = *runnable_kernels().front();
  EXPECT_EQ(&active_kernels(), &fastest);
  force_kernels(portable_kernels());
  EXPECT_EQ(&active_kernels(), &portable_kernels());
  force_kernels(fastest);
  EXPECT_EQ(&active_kernels(), &fastest);
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    ASSERT_NE(avx2_kernels(), nullptr);
    EXPECT_EQ(&fastest, avx2_kernels());
  } else {
    EXPECT_EQ(avx2_kernels(), nullptr);
  }
}

}  // namespace
}  // namespace lemtaro::enhance
