// The engine's per-sample loops in plain C++: the reference for the AVX2
// build and the path on processors without it.

#include <cmath>

#include "audio/enhance/vector_kernels.h"

namespace lemtaro::enhance {
namespace {

void halve_rate_portable(const double* odd_taps, std::size_t taps, const double* in, double* out,
                         std::size_t count) {
  for (std::size_t j = 0; j < count; ++j) {
    const double* x = in + 2 * j;
    double y = 0.5 * x[0];
    for (std::size_t p = 0; p < taps; ++p) {
      const std::ptrdiff_t reach = static_cast<std::ptrdiff_t>(2 * p + 1);
      y += odd_taps[p] * (x[-reach] + x[reach]);
    }
    out[j] = y;
  }
}

void double_rate_portable(const double* odd_taps, std::size_t taps, const double* in, double* out,
                          std::size_t count) {
  for (std::size_t j = 0; 2 * j < count; ++j) {
    const double* x = in + j;
    double y = 0;
    for (std::size_t p = 0; p < taps; ++p) {
      const std::ptrdiff_t left = -static_cast<std::ptrdiff_t>(p);
      y += odd_taps[p] * (x[left] + x[p + 1]);
    }
    out[2 * j] = x[0];
    out[2 * j + 1] = 2 * y;
  }
}

void shift_up_portable(const double* z_re, const double* z_im, double* out, std::size_t count,
                       double base_re, double base_im, const double* step_re,
                       const double* step_im) {
  for (std::size_t t = 0; t < count; ++t) {
    double rotate_re = base_re * step_re[t] - base_im * step_im[t];
    double rotate_im = base_re * step_im[t] + base_im * step_re[t];
    out[t] = 2 * (z_re[t] * rotate_re - z_im[t] * rotate_im);
  }
}

void log_intensity_portable(const double* band, double* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = std::log(band[i] * band[i] + 1e-6);
}

void add_deepened_portable(const double* band, const double* log_power, double ceiling,
                           double minus, double* sum, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    double power = std::exp(log_power[i]);
    sum[i] += band[i] * (power * ceiling / (power + ceiling) - minus);
  }
}

}  // namespace

const vector_kernels& portable_kernels() {
  static const vector_kernels kernels{
      "portable",        halve_rate_portable,    double_rate_portable,
      shift_up_portable, log_intensity_portable, add_deepened_portable};
  return kernels;
}

}  // namespace lemtaro::enhance
