// The engine's per-sample loops, in two builds: portable C++ and AVX2 with
// fused multiply-add. Which one runs is chosen once, from what the processor
// offers; tests may force either.
#pragma once

#include <cstddef>
#include <vector>

namespace lemtaro::enhance {

struct vector_kernels {
  const char* name;

  /// Halves the rate: out[j] = in[2j] / 2 + sum over p of
  /// odd_taps[p] (in[2j - 2p - 1] + in[2j + 2p + 1]) for j < count;
  /// `in` is read from in[-(2 taps - 1)] on.
  void (*halve_rate)(const double* odd_taps, std::size_t taps, const double* in, double* out,
                     std::size_t count);

  /// Doubles the rate: out[2j] = in[j] and
  /// out[2j + 1] = 2 sum over p of odd_taps[p] (in[j - p] + in[j + 1 + p])
  /// for 2j < count (count even); `in` is read from in[-(taps - 1)] on.
  void (*double_rate)(const double* odd_taps, std::size_t taps, const double* in, double* out,
                      std::size_t count);

  /// out[t] = 2 Re((z_re[t] + i z_im[t]) base step[t]) for t < count: a band
  /// made at 0 Hz turned back up to its own frequencies.
  void (*shift_up)(const double* z_re, const double* z_im, double* out, std::size_t count,
                   double base_re, double base_im, const double* step_re, const double* step_im);

  /// out[i] = ln(band[i]^2 + 1e-6): the intensity in natural-log units.
  void (*log_intensity)(const double* band, double* out, std::size_t count);

  /// sum[i] += band[i] (factor - minus), where factor = 1 / (1 / power + 1 / ceiling)
  /// and power = exp(log_power[i]).
  void (*add_deepened)(const double* band, const double* log_power, double ceiling, double minus,
                       double* sum, std::size_t count);
};

/// Plain C++, for any processor.
const vector_kernels& portable_kernels();

/// The AVX2 build, or null when the processor lacks AVX2 or FMA.
const vector_kernels* avx2_kernels();

/// Every set this processor can run, the fastest first.
std::vector<const vector_kernels*> runnable_kernels();

/// The set the engine uses: the fastest runnable one unless forced.
const vector_kernels& active_kernels();

/// Makes the engine use `kernels` from now on (tests run both sets this way).
void force_kernels(const vector_kernels& kernels);

}  // namespace lemtaro::enhance
