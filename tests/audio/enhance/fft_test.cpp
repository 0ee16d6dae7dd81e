// The engine's arrays and transforms: failures are exceptions, never
// FFTW's aborts, and the kept plans transform what they are given.

#include "audio/enhance/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <numbers>
#include <stdexcept>

namespace lemtaro::enhance {
namespace {

TEST(aligned_doubles, are_aligned_for_vector_loads_or_refused_with_an_exception) {
  for (std::size_t count : {1u, 3u, 1000u}) {
    aligned_doubles values(count);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % 64, 0u) << count;
    EXPECT_EQ(values.size(), count);
  }
  EXPECT_THROW(aligned_doubles(std::numeric_limits<std::size_t>::max() / 4), std::bad_alloc);
  EXPECT_THROW(aligned_doubles(std::size_t{1} << 60), std::bad_alloc);
}

TEST(fft_plan, a_transform_fftw_cannot_plan_is_a_plain_error) {
  aligned_doubles array(16);
  for (transform_kind kind : {transform_kind::real_forward, transform_kind::real_backward,
                              transform_kind::complex_backward}) {
    try {
      fft_plan(kind, 0, array.data());
      ADD_FAILURE() << "a transform of 0 points was planned";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "cannot plan a transform of 0 points");
    }
  }
}

TEST(fft_plan, kept_plans_transform_other_arrays_in_place) {
  constexpr std::size_t SIZE = 64;
  for (int round = 0; round < 2; ++round) {  // the second time from the kept plans
    aligned_doubles x(SIZE + 2);
    for (std::size_t t = 0; t < SIZE; ++t)
      x.data()[t] = std::cos(2 * std::numbers::pi * 5 * static_cast<double>(t) / SIZE);
    fft_plan(transform_kind::real_forward, SIZE, x.data()).run(x.data());
    for (std::size_t k = 0; k <= SIZE / 2; ++k) {
      EXPECT_NEAR(x.data()[2 * k], k == 5 ? SIZE / 2.0 : 0.0, 1e-12) << k;
      EXPECT_NEAR(x.data()[2 * k + 1], 0.0, 1e-12) << k;
    }
    fft_plan(transform_kind::real_backward, SIZE, x.data()).run(x.data());
    for (std::size_t t = 0; t < SIZE; ++t) {
      EXPECT_NEAR(x.data()[t] / SIZE,
                  std::cos(2 * std::numbers::pi * 5 * static_cast<double>(t) / SIZE), 1e-12);
    }
  }
}

}  // namespace
}  // namespace lemtaro::enhance
