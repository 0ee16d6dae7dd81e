#include "audio/deepen.h"

#include <fftw3.h>

#include <immintrin.h>

// SLEEF's header declares its AVX2 functions only when the whole file is
// compiled for AVX2; the kernels that call them are compiled for AVX2 alone
// and chosen at run time, so the two are declared here.
#pragma GCC push_options
#pragma GCC target("avx2,fma")
extern "C" {
__m256d Sleef_logd4_u10avx2(__m256d);
__m256d Sleef_expd4_u10avx2(__m256d);
}
#pragma GCC pop_options

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <map>
#include <mutex>
#include <new>
#include <numbers>
#include <stdexcept>
#include <string>
#include <thread>

namespace lemtaro {
namespace {

/// An array from fftw_malloc, aligned as FFTW's plans expect.
template <typename T>
struct fftw_array {
  explicit fftw_array(std::size_t count) : data(static_cast<T*>(fftw_malloc(sizeof(T) * std::max<std::size_t>(count, 1)))) {
    if (!data) throw std::bad_alloc();
  }
  ~fftw_array() { fftw_free(data); }
  fftw_array(const fftw_array&) = delete;
  fftw_array& operator=(const fftw_array&) = delete;
  T* data;
};

/// Forward and backward real transforms of one size. Made once per size and
/// kept for the life of the program; executing them with other arrays of the
/// same alignment is safe from several threads at once.
struct fft_plans {
  fftw_plan forward;   // N reals -> N/2+1 complex
  fftw_plan backward;  // N/2+1 complex -> N reals (unnormalised, destroys its input)
};

const fft_plans& plans_for(std::size_t n) {
  // FFTW's planner is not thread-safe.
  static std::mutex planner_mutex;
  static std::map<std::size_t, fft_plans> plans;
  std::lock_guard lock(planner_mutex);
  auto found = plans.find(n);
  if (found != plans.end()) return found->second;
  fftw_array<double> real(n);
  fftw_array<fftw_complex> spectrum(n / 2 + 1);
  int size = static_cast<int>(n);
  fft_plans made{fftw_plan_dft_r2c_1d(size, real.data, spectrum.data, FFTW_ESTIMATE),
                 fftw_plan_dft_c2r_1d(size, spectrum.data, real.data, FFTW_ESTIMATE)};
  if (!made.forward || !made.backward) throw std::runtime_error("cannot plan a transform of " + std::to_string(n) + " points");
  return plans.emplace(n, made).first->second;
}

std::size_t power_of_two_at_least(std::size_t n) {
  std::size_t size = 1;
  while (size < n) size *= 2;
  return size;
}

/// Praat's Bark scale and its inverse.
double hertz_to_bark(double hz) { return 7 * std::asinh(hz / 650); }
double bark_to_hertz(double bark) { return 650 * std::sinh(bark / 7); }

/// The weight of a pass band from `low` to `high` Hz with Hann edges
/// `smoothing` Hz wide on either side; a band narrower than its edges gets
/// the product of both edges, as Praat computes it.
double pass_weight(double f, double low, double high, double smoothing) {
  double f1 = low - smoothing, f2 = low + smoothing, f3 = high - smoothing, f4 = high + smoothing;
  if (f < f1 || f > f4) return 0;
  double half_pi_by_smoothing = smoothing != 0 ? std::numbers::pi / (2 * smoothing) : 0;
  double weight = 1;
  if (f <= f2) weight *= 0.5 - 0.5 * std::cos(half_pi_by_smoothing * (f - f1));
  if (f >= f3) weight *= 0.5 + 0.5 * std::cos(half_pi_by_smoothing * (f - f3));
  return weight;
}

struct band {
  double low_hz, high_hz, ceiling;
};

/// One-Bark bands from `from_hz` up to `to_hz`, each with the ceiling of its
/// gain: up to the full enhancement for bands near 13 Bark.
std::vector<band> bark_bands(const deepen_settings& s) {
  double maximum_factor = std::pow(10, s.enhancement_db / 20);
  std::vector<band> bands;
  for (double low = s.from_hz; low < s.to_hz;) {
    double bark = hertz_to_bark(low);
    double high = std::min(bark_to_hertz(bark + 1), s.to_hz);
    double middle = bark + 0.5;
    double ceiling = 1 + (maximum_factor - 1) * (0.5 - 0.5 * std::cos(std::numbers::pi * middle / 13));
    bands.push_back({low, high, ceiling});
    low = high;
  }
  return bands;
}

/// What the bands share: the take's spectrum and the modulation filter.
struct shared_input {
  std::size_t n, size, bins;  // take length, transform length, bins 0..size/2
  double bin_hz;
  const fftw_complex* spectrum;
  std::vector<double> modulation_filter;  // per bin, scaled for the inverse transform; ends where it vanishes
  double smoothing_hz;
  const fft_plans* plans;
};

/// Scratch arrays of one worker, allocated before the band loop.
struct worker_buffers {
  explicit worker_buffers(const shared_input& in)
      : band(in.size), work(in.size), spectrum(in.bins), sum(in.n) {
    std::fill_n(sum.data, in.n, 0.0);
  }
  fftw_array<double> band, work;
  fftw_array<fftw_complex> spectrum;
  fftw_array<double> sum;  // this worker's bands added up, first n samples
};

// The per-sample logarithms and exponentials are most of the work outside
// the transforms: on processors with AVX2 they go four at a time through
// SLEEF (within 1 ulp, as the C library's).

void log_intensity_scalar(const double* band, double* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = std::log(band[i] * band[i] + 1e-6);
}

void add_deepened_scalar(const double* band, const double* log_power, double ceiling, double* sum,
                         std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    double power = std::exp(log_power[i]);
    sum[i] += band[i] * (power * ceiling / (power + ceiling));
  }
}

__attribute__((target("avx2,fma"))) void log_intensity_avx2(const double* band, double* out, std::size_t count) {
  const __m256d floor = _mm256_set1_pd(1e-6);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m256d x = _mm256_loadu_pd(band + i);
    // No fused multiply-add: band² + 1e-6 rounds as the scalar code does.
    _mm256_storeu_pd(out + i, Sleef_logd4_u10avx2(_mm256_add_pd(_mm256_mul_pd(x, x), floor)));
  }
  log_intensity_scalar(band + i, out + i, count - i);
}

__attribute__((target("avx2,fma"))) void add_deepened_avx2(const double* band, const double* log_power,
                                                           double ceiling, double* sum, std::size_t count) {
  const __m256d c = _mm256_set1_pd(ceiling);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m256d power = Sleef_expd4_u10avx2(_mm256_loadu_pd(log_power + i));
    __m256d factor = _mm256_div_pd(_mm256_mul_pd(power, c), _mm256_add_pd(power, c));
    __m256d added = _mm256_add_pd(_mm256_loadu_pd(sum + i), _mm256_mul_pd(_mm256_loadu_pd(band + i), factor));
    _mm256_storeu_pd(sum + i, added);
  }
  add_deepened_scalar(band + i, log_power + i, ceiling, sum + i, count - i);
}

const bool has_avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");

/// Adds one band's deepened signal to `b.sum`.
void deepen_one_band(const shared_input& in, const band& bd, worker_buffers& b) {
  const std::size_t size = in.size, bins = in.bins;
  fftw_complex* spec = b.spectrum.data;
  double* band = b.band.data;
  double* work = b.work.data;
  const double inverse_size = 1.0 / static_cast<double>(size);

  // The band alone, all `size` samples.
  const double top = static_cast<double>(bins - 1);
  auto first = static_cast<std::size_t>(std::clamp(std::floor((bd.low_hz - in.smoothing_hz) / in.bin_hz), 0.0, top));
  auto last = static_cast<std::size_t>(std::clamp(std::ceil((bd.high_hz + in.smoothing_hz) / in.bin_hz), 0.0, top));
  std::fill(&spec[0][0], &spec[first][0], 0.0);
  for (std::size_t k = first; k <= last; ++k) {
    double w = pass_weight(static_cast<double>(k) * in.bin_hz, bd.low_hz, bd.high_hz, in.smoothing_hz) * inverse_size;
    spec[k][0] = in.spectrum[k][0] * w;
    spec[k][1] = in.spectrum[k][1] * w;
  }
  std::fill(&spec[last + 1][0], &spec[bins][0], 0.0);
  fftw_execute_dft_c2r(in.plans->backward, spec, band);

  // Its intensity contour in natural-log units, ln(x) = 10 log10(x) * ln(10) / 10,
  // over all `size` samples.
  (has_avx2 ? log_intensity_avx2 : log_intensity_scalar)(band, work, size);

  // Keep its slow-to-fast modulations.
  fftw_execute_dft_r2c(in.plans->forward, work, spec);
  const std::size_t kept = in.modulation_filter.size();
  for (std::size_t k = 0; k < kept; ++k) {
    spec[k][0] *= in.modulation_filter[k];
    spec[k][1] *= in.modulation_filter[k];
  }
  std::fill(&spec[kept][0], &spec[bins][0], 0.0);
  fftw_execute_dft_c2r(in.plans->backward, spec, work);

  // The filter folds in the factor 5 that turns the log contour into
  // 10^(dB / 2), so power = exp(work); factor = 1 / (1 / power + 1 / ceiling).
  (has_avx2 ? add_deepened_avx2 : add_deepened_scalar)(band, work, bd.ceiling, b.sum.data, in.n);
}

/// Adds the part of the take outside the enhanced band, unchanged, to `b.sum`.
void add_outside_band(const shared_input& in, const deepen_settings& s, worker_buffers& b) {
  fftw_complex* spec = b.spectrum.data;
  const double inverse_size = 1.0 / static_cast<double>(in.size);
  for (std::size_t k = 0; k < in.bins; ++k) {
    double f = static_cast<double>(k) * in.bin_hz;
    double w = (1 - pass_weight(f, s.from_hz, s.to_hz, s.band_smoothing_hz)) * inverse_size;
    spec[k][0] = in.spectrum[k][0] * w;
    spec[k][1] = in.spectrum[k][1] * w;
  }
  fftw_execute_dft_c2r(in.plans->backward, spec, b.band.data);
  for (std::size_t i = 0; i < in.n; ++i) b.sum.data[i] += b.band.data[i];
}

void check(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(std::string("deepen band modulation: ") + what);
}

}  // namespace

void check_deepen_settings(const deepen_settings& s) {
  check(std::isfinite(s.enhancement_db) && s.enhancement_db >= 0, "enhancement must be 0 dB or more");
  check(std::isfinite(s.from_hz) && s.from_hz >= 0, "from frequency must be 0 Hz or more");
  check(std::isfinite(s.to_hz) && s.to_hz > s.from_hz, "to frequency must be above from frequency");
  check(std::isfinite(s.slow_modulation_hz) && s.slow_modulation_hz > 0, "slow modulation must be above 0 Hz");
  check(std::isfinite(s.fast_modulation_hz) && s.fast_modulation_hz > 0, "fast modulation must be above 0 Hz");
  check(std::isfinite(s.band_smoothing_hz) && s.band_smoothing_hz >= 0, "band smoothing must be 0 Hz or more");
}

std::vector<double> deepen_band_modulation(std::span<const double> samples, double rate,
                                           const deepen_settings& settings) {
  check(std::isfinite(rate) && rate > 0, "sampling rate must be above 0 Hz");
  check_deepen_settings(settings);
  const std::size_t n = samples.size();
  if (n == 0) return {};
  const std::size_t size = power_of_two_at_least(n);
  const std::size_t bins = size / 2 + 1;
  const fft_plans& plans = plans_for(size);

  fftw_array<fftw_complex> spectrum(bins);
  shared_input in{n, size, bins, rate / static_cast<double>(size), spectrum.data, {},
                  settings.band_smoothing_hz, &plans};
  const double alpha = std::sqrt(std::log(2.0));
  for (std::size_t k = 0; k < bins; ++k) {
    double f = static_cast<double>(k) * in.bin_hz;
    double fast = alpha * f / settings.fast_modulation_hz, slow = alpha * f / settings.slow_modulation_hz;
    double h = std::exp(-fast * fast) - std::exp(-slow * slow);
    if (h == 0 && k > 0) break;
    in.modulation_filter.push_back(5 * h / static_cast<double>(size));
  }

  // Two workers, each with its own scratch arrays, take every other band;
  // the second also passes on the part outside the band, which evens out
  // their loads. Each adds up its own share in a fixed order, so the result
  // does not depend on timing.
  worker_buffers first(in), second(in);
  std::copy(samples.begin(), samples.end(), first.work.data);
  std::fill(first.work.data + n, first.work.data + size, 0.0);
  fftw_execute_dft_r2c(plans.forward, first.work.data, spectrum.data);

  const std::vector<band> bands = bark_bands(settings);
  auto run_share = [&](worker_buffers& buffers, std::size_t start) {
    for (std::size_t i = start; i < bands.size(); i += 2) deepen_one_band(in, bands[i], buffers);
  };
  std::thread helper([&] {
    add_outside_band(in, settings, second);
    run_share(second, 1);
  });
  run_share(first, 0);
  helper.join();

  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = second.sum.data[i] + first.sum.data[i];
  return out;
}

void level_for_band_file(std::span<double> sound) {
  double peak = 0;
  for (double x : sound) peak = std::max(peak, std::abs(x));
  if (peak == 0) return;
  double gain = std::min(0.99 / peak, std::pow(10, max_levelling_gain_db / 20));
  for (double& x : sound) x *= gain;
}

std::vector<double> enhance_for_band_file(std::span<const double> samples, double rate,
                                          const deepen_settings& settings) {
  std::vector<double> out = deepen_band_modulation(samples, rate, settings);
  level_for_band_file(out);
  // Praat saves 16-bit samples rounded half away from zero; values already on
  // a step are saved unchanged by any rounding rule.
  for (double& x : out) x = std::clamp(std::round(x * 32768), -32768.0, 32767.0) / 32768;
  return out;
}

}  // namespace lemtaro
