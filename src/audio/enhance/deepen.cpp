#include "audio/enhance/deepen.h"

#include <fftw3.h>
#include <immintrin.h>

// SLEEF's header declares its AVX2 functions only when the whole file is
// compiled for AVX2; the kernels that call them are compiled for AVX2 alone
// and chosen at run time, so the one we use is declared here.
#pragma GCC push_options
#pragma GCC target("avx2,fma")
extern "C" {
__m256d Sleef_expd4_u10avx2(__m256d);
}
#pragma GCC pop_options

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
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
  explicit fftw_array(std::size_t count)
      : data(static_cast<T*>(fftw_malloc(sizeof(T) * std::max<std::size_t>(count, 1)))) {
    if (!data) throw std::bad_alloc();
  }
  ~fftw_array() { fftw_free(data); }
  fftw_array(const fftw_array&) = delete;
  fftw_array& operator=(const fftw_array&) = delete;
  T* data;
};

/// Transforms of one size, each made when first needed and kept for the
/// life of the program; executing them with other arrays of the same
/// alignment is safe from several threads at once.
struct fft_plans {
  fftw_plan forward = nullptr;   // N reals -> N/2+1 complex
  fftw_plan backward = nullptr;  // N/2+1 complex -> N reals (unnormalised, destroys its input)
  fftw_plan complex_backward = nullptr;  // N complex -> N complex, in place, unnormalised
};

enum plan_kind { real_pair, complex_inverse };

/// The plans made so far, destroyed when the program ends.
struct plan_cache {
  ~plan_cache() {
    for (auto& [size, made] : plans) {
      for (fftw_plan plan : {made.forward, made.backward, made.complex_backward}) {
        if (plan) fftw_destroy_plan(plan);
      }
    }
  }
  std::mutex mutex;  // FFTW's planner is not thread-safe
  std::map<std::size_t, fft_plans> plans;
};

const fft_plans& plans_for(std::size_t n, plan_kind kind) {
  static plan_cache cache;
  std::lock_guard lock(cache.mutex);
  fft_plans& entry = cache.plans[n];
  const int size = static_cast<int>(n);
  if (kind == real_pair && !entry.forward) {
    fftw_array<double> real(n);
    fftw_array<fftw_complex> spectrum(n / 2 + 1);
    fftw_plan forward = fftw_plan_dft_r2c_1d(size, real.data, spectrum.data, FFTW_ESTIMATE);
    fftw_plan backward = fftw_plan_dft_c2r_1d(size, spectrum.data, real.data, FFTW_ESTIMATE);
    if (!forward || !backward)
      throw std::runtime_error("cannot plan a transform of " + std::to_string(n) + " points");
    entry.backward = backward;
    entry.forward = forward;
  }
  if (kind == complex_inverse && !entry.complex_backward) {
    fftw_array<fftw_complex> complex(n);
    entry.complex_backward =
        fftw_plan_dft_1d(size, complex.data, complex.data, FFTW_BACKWARD, FFTW_ESTIMATE);
    if (!entry.complex_backward)
      throw std::runtime_error("cannot plan a transform of " + std::to_string(n) + " points");
  }
  return entry;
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
/// `smoothing` Hz wide on either side, as Praat weighs it: a band from 0 Hz
/// or up to the Nyquist frequency has no edge there, and where the two edges
/// of a narrow band overlap the lower one holds below low + smoothing. The
/// stop band's weight is 1 minus this.
double pass_weight(double f, double low, double high, double smoothing, double nyquist) {
  const double half_pi_by_smoothing = smoothing > 0 ? std::numbers::pi / (2 * smoothing) : 0;
  if (low > 0 && f < low + smoothing) {
    return f < low - smoothing
               ? 0
               : 0.5 - 0.5 * std::cos(half_pi_by_smoothing * (f - (low - smoothing)));
  }
  if (high < nyquist && f > high - smoothing) {
    return f > high + smoothing
               ? 0
               : 0.5 + 0.5 * std::cos(half_pi_by_smoothing * (f - (high - smoothing)));
  }
  return 1;
}

// --- Coarser grids ------------------------------------------------------------
//
// Praat makes each band, and filters each band's intensity contour, with
// transforms of the full length; these are most of its work. Both signals
// are narrow: a band is a few hundred hertz wide around its centre, and the
// modulation filter keeps nothing of the contour above a few hundred hertz.
// So we make a band, shifted down to 0 Hz, with a short transform on a grid
// a few times coarser than its width, and the contour is brought down to
// such a grid, filtered there with two short transforms, and brought back.
// The rate is halved or doubled step by step with half-band filters that
// pass the narrow signal within 1e-9 and reject what would fold onto it by
// 180 dB, so the result differs from the full-length one by far less than a
// 16-bit step. Everything is circular, as the full-length transforms are.

/// One half-band filter: taps h[1], h[3], ..., h[2K-1] of a symmetric filter
/// whose middle tap is 1/2 and whose other even taps are 0. Its gain is 1 at
/// 0 Hz and it is flat up to `pass` of the rate and 180 dB down from
/// 1/2 - `pass` on.
struct half_band {
  std::vector<double> odd_taps;
};

double bessel_i0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; term > 1e-17 * sum; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

/// A Kaiser-windowed sinc cut at a quarter of the rate.
half_band design_half_band(double pass) {
  constexpr double attenuation_db = 180;
  const double transition = 0.5 - 2 * pass;
  const double beta = 0.1102 * (attenuation_db - 8.7);
  const double length = (attenuation_db - 7.95) / (14.36 * transition) + 1;
  const int k_taps = std::max(1, static_cast<int>(std::ceil((length + 1) / 4)));
  const double half_span = 2.0 * k_taps;  // the window reaches 0 just beyond the last tap
  half_band filter;
  double sum = 0;
  for (int p = 0; p < k_taps; ++p) {
    double m = 2 * p + 1;
    double sinc = std::sin(std::numbers::pi * m / 2) / (std::numbers::pi * m);
    double r = m / half_span;
    double window = bessel_i0(beta * std::sqrt(1 - r * r)) / bessel_i0(beta);
    filter.odd_taps.push_back(sinc * window);
    sum += 2 * filter.odd_taps.back();
  }
  // Odd taps adding up to 1/2 keep the gain at 0 Hz exactly 1.
  for (double& tap : filter.odd_taps) tap *= 0.5 / sum;
  return filter;
}

const bool has_avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");

/// Outputs j_begin..j_end-1 of halving the rate of the circular signal `in`
/// (`count` samples, a power of two).
void halve_rate_scalar(const half_band& f, const double* in, std::size_t count, double* out,
                       std::size_t j_begin, std::size_t j_end) {
  const std::size_t mask = count - 1, taps = f.odd_taps.size();
  for (std::size_t j = j_begin; j < j_end; ++j) {
    const std::size_t i = 2 * j;
    double y = 0.5 * in[i];
    for (std::size_t p = 0; p < taps; ++p) {
      y += f.odd_taps[p] * (in[(i - 2 * p - 1) & mask] + in[(i + 2 * p + 1) & mask]);
    }
    out[j] = y;
  }
}

/// x[0], x[4], x[2], x[6]: every other sample of two loads.
__attribute__((target("avx2,fma"), always_inline)) inline __m256d every_other(const double* x) {
  return _mm256_unpacklo_pd(_mm256_loadu_pd(x), _mm256_loadu_pd(x + 4));
}

/// The same, sixteen outputs at a time where no index wraps around: four
/// independent sums keep the multiply-add unit busy.
__attribute__((target("avx2,fma"))) void halve_rate_avx2(const half_band& f, const double* in,
                                                         std::size_t count, double* out,
                                                         std::size_t j_begin, std::size_t j_end) {
  const std::size_t taps = f.odd_taps.size();
  // Block j..j+15 reads in[2j - 2 taps + 1] to in[2j + 2 taps + 30].
  std::size_t j = std::min(j_end, std::max(j_begin, taps));
  halve_rate_scalar(f, in, count, out, j_begin, j);
  const __m256d one_half = _mm256_set1_pd(0.5);
  for (; 2 * j + 2 * taps + 31 <= count && j + 16 <= j_end; j += 16) {
    const double* x = in + 2 * j;
    // Lanes j, j+2, j+1, j+3 of each group of four, put in order at the end.
    __m256d s0 = _mm256_mul_pd(one_half, every_other(x));
    __m256d s1 = _mm256_mul_pd(one_half, every_other(x + 8));
    __m256d s2 = _mm256_mul_pd(one_half, every_other(x + 16));
    __m256d s3 = _mm256_mul_pd(one_half, every_other(x + 24));
    for (std::size_t p = 0; p < taps; ++p) {
      const __m256d tap = _mm256_broadcast_sd(&f.odd_taps[p]);
      const double* left = x - 2 * p - 1;
      const double* right = x + 2 * p + 1;
      s0 = _mm256_fmadd_pd(tap, _mm256_add_pd(every_other(left), every_other(right)), s0);
      s1 = _mm256_fmadd_pd(tap, _mm256_add_pd(every_other(left + 8), every_other(right + 8)), s1);
      s2 = _mm256_fmadd_pd(tap, _mm256_add_pd(every_other(left + 16), every_other(right + 16)), s2);
      s3 = _mm256_fmadd_pd(tap, _mm256_add_pd(every_other(left + 24), every_other(right + 24)), s3);
    }
    _mm256_storeu_pd(out + j, _mm256_permute4x64_pd(s0, _MM_SHUFFLE(3, 1, 2, 0)));
    _mm256_storeu_pd(out + j + 4, _mm256_permute4x64_pd(s1, _MM_SHUFFLE(3, 1, 2, 0)));
    _mm256_storeu_pd(out + j + 8, _mm256_permute4x64_pd(s2, _MM_SHUFFLE(3, 1, 2, 0)));
    _mm256_storeu_pd(out + j + 12, _mm256_permute4x64_pd(s3, _MM_SHUFFLE(3, 1, 2, 0)));
  }
  halve_rate_scalar(f, in, count, out, j, j_end);
}

/// Halves the rate of the circular signal `in` (`count` samples, a power of
/// two) into `out` (count / 2 samples); outputs `skip_begin`..`skip_end`-1
/// are set to 0 instead.
void halve_rate(const half_band& f, const double* in, std::size_t count, double* out,
                std::size_t skip_begin, std::size_t skip_end) {
  auto halve = has_avx2 ? halve_rate_avx2 : halve_rate_scalar;
  skip_end = std::max(skip_begin, skip_end);
  halve(f, in, count, out, 0, skip_begin);
  std::fill(out + skip_begin, out + skip_end, 0.0);
  halve(f, in, count, out, skip_end, count / 2);
}

/// Samples `first`..`last`-1 (`first` even) of doubling the rate of the
/// circular signal `in` (`count` samples, a power of two), into out[0..last-first).
void double_rate_scalar(const half_band& f, const double* in, std::size_t count, double* out,
                        std::size_t first, std::size_t last) {
  const std::size_t mask = count - 1, taps = f.odd_taps.size();
  for (std::size_t i = first; i < last; i += 2) {
    const std::size_t j = i / 2;
    out[i - first] = in[j];
    if (i + 1 >= last) break;
    double y = 0;
    for (std::size_t p = 0; p < taps; ++p)
      y += f.odd_taps[p] * (in[(j - p) & mask] + in[(j + 1 + p) & mask]);
    out[i + 1 - first] = 2 * y;
  }
}

/// The same, thirty-two samples at a time where no index wraps around: four
/// independent sums keep the multiply-add unit busy.
__attribute__((target("avx2,fma"))) void double_rate_avx2(const half_band& f, const double* in,
                                                          std::size_t count, double* out,
                                                          std::size_t first, std::size_t last) {
  const std::size_t taps = f.odd_taps.size();
  // Samples i..i+31 read in[i/2 - taps + 1] to in[i/2 + taps + 15].
  std::size_t i = std::min(last, std::max(first, 2 * taps));
  double_rate_scalar(f, in, count, out, first, i);
  const __m256d two = _mm256_set1_pd(2);
  for (; i / 2 + taps + 16 <= count && i + 32 <= last; i += 32) {
    const double* x = in + i / 2;
    double* o = out + (i - first);
    __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(),
            s3 = _mm256_setzero_pd();
    for (std::size_t p = 0; p < taps; ++p) {
      const __m256d tap = _mm256_broadcast_sd(&f.odd_taps[p]);
      const double* left = x - p;
      const double* right = x + 1 + p;
      s0 = _mm256_fmadd_pd(tap, _mm256_add_pd(_mm256_loadu_pd(left), _mm256_loadu_pd(right)), s0);
      s1 = _mm256_fmadd_pd(
          tap, _mm256_add_pd(_mm256_loadu_pd(left + 4), _mm256_loadu_pd(right + 4)), s1);
      s2 = _mm256_fmadd_pd(
          tap, _mm256_add_pd(_mm256_loadu_pd(left + 8), _mm256_loadu_pd(right + 8)), s2);
      s3 = _mm256_fmadd_pd(
          tap, _mm256_add_pd(_mm256_loadu_pd(left + 12), _mm256_loadu_pd(right + 12)), s3);
    }
    const __m256d sums[4] = {s0, s1, s2, s3};
    for (int v = 0; v < 4; ++v) {
      __m256d even = _mm256_loadu_pd(x + 4 * v), odd = _mm256_mul_pd(two, sums[v]);
      __m256d low = _mm256_unpacklo_pd(even, odd), high = _mm256_unpackhi_pd(even, odd);
      _mm256_storeu_pd(o + 8 * v, _mm256_permute2f128_pd(low, high, 0x20));
      _mm256_storeu_pd(o + 8 * v + 4, _mm256_permute2f128_pd(low, high, 0x31));
    }
  }
  double_rate_scalar(f, in, count, out + (i - first), i, last);
}

/// Samples `first`..`last`-1 (`first` even) of doubling the rate of the
/// circular signal `in` (`count` samples, a power of two), into out[0..last-first).
void double_rate(const half_band& f, const double* in, std::size_t count, double* out,
                 std::size_t first, std::size_t last) {
  (has_avx2 ? double_rate_avx2 : double_rate_scalar)(f, in, count, out, first, last);
}

/// The half-band filters from a full-rate signal of `size` samples down to
/// the coarsest grid that keeps a signal reaching `reach_hz` intact: the
/// rate is halved while it stays at least 4 times `reach_hz`.
struct rate_steps {
  std::vector<half_band> halvings;  // from the full rate down
  std::size_t coarse_size;
};

rate_steps steps_down(double rate, std::size_t size, double reach_hz) {
  rate_steps steps{{}, size};
  while (rate / 2 >= 4 * reach_hz && steps.coarse_size >= 128) {
    steps.halvings.push_back(design_half_band(reach_hz / rate));
    rate /= 2;
    steps.coarse_size /= 2;
  }
  return steps;
}

/// Brings the circular signal in `from` (`count` samples) down through
/// `steps`, using the two spare arrays in turn; gives where it ends. Samples
/// `skip_begin`..`skip_end`-1 of the signal are not needed: their span, less
/// the filters' reach, is left at 0 on the way down.
double* bring_down(const rate_steps& steps, double* from, std::size_t count, double* const spare[2],
                   std::size_t skip_begin, std::size_t skip_end) {
  for (std::size_t s = 0; s < steps.halvings.size(); ++s) {
    double* to = from == spare[0] ? spare[1] : spare[0];
    const std::size_t reach = steps.halvings[s].odd_taps.size();
    skip_begin = std::min(count / 2, skip_begin / 2 + reach);
    skip_end = skip_end / 2 > reach ? skip_end / 2 - reach : 0;
    halve_rate(steps.halvings[s], from, count, to, skip_begin, skip_end);
    from = to;
    count /= 2;
  }
  return from;
}

/// Brings the circular coarse signal in `from` back up through `steps` but
/// the last, using the two spare arrays in turn; gives where it ends: the
/// signal at half the full rate, or at the full rate if there are no steps.
const double* bring_up_to_half(const rate_steps& steps, const double* from,
                               double* const spare[2]) {
  std::size_t count = steps.coarse_size;
  for (std::size_t s = steps.halvings.size(); s-- > 1;) {
    double* next = from == spare[0] ? spare[1] : spare[0];
    double_rate(steps.halvings[s], from, count, next, 0, 2 * count);
    from = next;
    count *= 2;
  }
  return from;
}

/// Samples `first`..`last`-1 (`first` even) at the full rate of the signal
/// `half` given by bring_up_to_half, into out[0..last-first).
void last_step_up(const rate_steps& steps, std::size_t size, const double* half, double* out,
                  std::size_t first, std::size_t last) {
  if (steps.halvings.empty()) {
    std::copy(half + first, half + last, out);
  } else {
    double_rate(steps.halvings[0], half, size / 2, out, first, last);
  }
}

/// Full-rate samples are made and used a block at a time, while in cache.
constexpr std::size_t full_rate_block = 512;

// --- The bands -------------------------------------------------------------------

struct band {
  double low_hz, high_hz, ceiling;
  std::size_t first_bin, last_bin;  // where its pass-band weight may be above 0
};

/// One-Bark bands from `from_hz` up to `to_hz`, each with the ceiling of its
/// gain: up to the full enhancement for bands near 13 Bark.
std::vector<band> bark_bands(const deepen_settings& s, double bin_hz, std::size_t bins) {
  double maximum_factor = std::pow(10, s.enhancement_db / 20);
  const double top = static_cast<double>(bins - 1);
  auto bin_at = [&](double hz, double (*round)(double)) {
    return static_cast<std::size_t>(std::clamp(round(hz / bin_hz), 0.0, top));
  };
  std::vector<band> bands;
  for (double low = s.from_hz; low < s.to_hz;) {
    double bark = hertz_to_bark(low);
    double high = std::min(bark_to_hertz(bark + 1), s.to_hz);
    double middle = bark + 0.5;
    double ceiling =
        1 + (maximum_factor - 1) * (0.5 - 0.5 * std::cos(std::numbers::pi * middle / 13));
    bands.push_back({low, high, ceiling, bin_at(low - s.band_smoothing_hz, std::floor),
                     bin_at(high + s.band_smoothing_hz, std::ceil)});
    low = high;
  }
  return bands;
}

/// What the bands share, all read-only while the workers run.
struct shared_input {
  std::size_t n, size, bins;  // take length, transform length, bins 0..size/2
  double bin_hz, nyquist_hz;
  const fftw_complex* spectrum;  // of the take, unnormalised
  double smoothing_hz;
  const fft_plans* plans;
  // Bands are made shifted down to 0 Hz on a coarse grid where they fit.
  rate_steps band_steps;
  const fft_plans* band_plans;
  std::size_t band_reach_bins;  // bins either side of a band's centre that fit
  // The padding after the take, far enough from both of its ends, has no
  // say in the take's filtered contour (the modulation filter's response has
  // died away by 1e-21 there): its contour is left at 0 and its band unmade.
  std::size_t unheard_begin, unheard_end;
  // The intensity contour is filtered on its own coarse grid.
  rate_steps contour_steps;
  const fft_plans* contour_plans;
  std::vector<double> modulation_filter;  // per coarse bin, with the inverse transform's scale
};

/// Scratch arrays of one worker for transforms of `size` points.
struct worker_buffers {
  explicit worker_buffers(std::size_t size)
      : band(size),
        work(size),
        spare{fftw_array<double>(size / 2 + 1), fftw_array<double>(size / 2 + 1),
              fftw_array<double>(size / 2 + 1), fftw_array<double>(size / 2 + 1)},
        spectrum(size / 2 + 1),
        sum(size) {}
  fftw_array<double> band, work;
  fftw_array<double> spare[4];
  fftw_array<fftw_complex> spectrum;
  fftw_array<double> sum;  // this worker's share of the result, first n samples
};

/// Everything one call needs beyond the take, for transforms of `size` points.
struct workspace {
  explicit workspace(std::size_t size)
      : size(size), spectrum(size / 2 + 1), first(size), second(size) {}
  std::size_t size;
  fftw_array<fftw_complex> spectrum;
  worker_buffers first, second;
};

// The arrays of the last call are kept for the next one of the same size:
// takes come one after another at one length, and fresh arrays would cost
// the kernel a page fault per 4 kB. Only those of everyday takes (up to about
// 12 s at 22050 Hz, some 25 MB) are kept; a long take's would hold hundreds
// of MB for the rest of the run.
constexpr std::size_t largest_kept_workspace = std::size_t{1} << 18;
std::mutex kept_mutex;
std::unique_ptr<workspace> kept_workspace;

std::unique_ptr<workspace> take_workspace(std::size_t size) {
  {
    std::lock_guard lock(kept_mutex);
    if (kept_workspace && kept_workspace->size == size) return std::move(kept_workspace);
  }
  return std::make_unique<workspace>(size);
}

void keep_workspace(std::unique_ptr<workspace> w) {
  if (w->size > largest_kept_workspace) return;
  std::lock_guard lock(kept_mutex);
  kept_workspace = std::move(w);
}

/// The band alone into `b.band`, all `size` samples, with a transform of
/// the full length.
void make_band_full(const shared_input& in, const band& bd, worker_buffers& b) {
  fftw_complex* bins_out = b.spectrum.data;
  const double inverse_size = 1.0 / static_cast<double>(in.size);
  std::fill(&bins_out[0][0], &bins_out[bd.first_bin][0], 0.0);
  for (std::size_t k = bd.first_bin; k <= bd.last_bin; ++k) {
    double w = pass_weight(static_cast<double>(k) * in.bin_hz, bd.low_hz, bd.high_hz,
                           in.smoothing_hz, in.nyquist_hz) *
               inverse_size;
    bins_out[k][0] = in.spectrum[k][0] * w;
    bins_out[k][1] = in.spectrum[k][1] * w;
  }
  std::fill(&bins_out[bd.last_bin + 1][0], &bins_out[in.bins][0], 0.0);
  fftw_execute_dft_c2r(in.plans->backward, bins_out, b.band.data);
}

/// Whether the band can be made on the coarse grid: it must fit there and
/// touch neither 0 Hz nor the Nyquist frequency.
bool fits_coarse_grid(const shared_input& in, const band& bd) {
  if (in.band_steps.halvings.empty() || bd.first_bin == 0 || bd.last_bin >= in.bins - 1)
    return false;
  std::size_t centre = (bd.first_bin + bd.last_bin) / 2;
  return centre - bd.first_bin <= in.band_reach_bins && bd.last_bin - centre <= in.band_reach_bins;
}

// The per-sample logarithms and exponentials are a large share of the work:
// on processors with AVX2 they go four at a time through SLEEF (within 1 ulp,
// as the C library's).

void log_intensity_scalar(const double* band, double* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = std::log(band[i] * band[i] + 1e-6);
}

/// sum += band * (factor - minus), factor = 1 / (1 / power + 1 / ceiling)
/// with power = exp(log_power).
void add_deepened_scalar(const double* band, const double* log_power, double ceiling, double minus,
                         double* sum, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    double power = std::exp(log_power[i]);
    sum[i] += band[i] * (power * ceiling / (power + ceiling) - minus);
  }
}

/// ln(x) for normal x > 0, four at a time, within 1 ulp: the method of
/// fdlibm's log (x = 2^e m with m in [sqrt(1/2), sqrt(2)), s = (m-1)/(m+1),
/// ln m = 2 atanh s by a minimax polynomial in s²).
__attribute__((target("avx2,fma"))) __m256d log_avx2(__m256d x) {
  const __m256i bits = _mm256_castpd_si256(x);
  // Split off the exponent, folding mantissas above sqrt(2) into the next one.
  const __m256i mantissa_bits = _mm256_and_si256(bits, _mm256_set1_epi64x(0x000fffffffffffffLL));
  const __m256i above = _mm256_cmpgt_epi64(mantissa_bits, _mm256_set1_epi64x(0x0006a09e667f3bcdLL));
  const __m256i exponent_of_m =
      _mm256_sub_epi64(_mm256_set1_epi64x(0x3ff0000000000000LL),
                       _mm256_and_si256(above, _mm256_set1_epi64x(0x0010000000000000LL)));
  const __m256d m = _mm256_castsi256_pd(_mm256_or_si256(mantissa_bits, exponent_of_m));
  const __m256i e_int = _mm256_sub_epi64(_mm256_srli_epi64(bits, 52), _mm256_set1_epi64x(1023));
  const __m256i e_adjusted = _mm256_sub_epi64(e_int, above);  // above is -1 where folded
  // int64 to double for |e| < 2^31: through the bits of 2^52 + e.
  const __m256d magic = _mm256_set1_pd(4503599627370496.0 + 2147483648.0);
  const __m256d e = _mm256_sub_pd(
      _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(magic), e_adjusted)), magic);

  const __m256d f = _mm256_sub_pd(m, _mm256_set1_pd(1.0));
  const __m256d s = _mm256_div_pd(f, _mm256_add_pd(_mm256_set1_pd(2.0), f));
  const __m256d z = _mm256_mul_pd(s, s);
  const __m256d w = _mm256_mul_pd(z, z);
  __m256d t1 = _mm256_fmadd_pd(w, _mm256_set1_pd(1.531383769920937332e-01),
                               _mm256_set1_pd(2.222219843214978396e-01));
  t1 = _mm256_fmadd_pd(w, t1, _mm256_set1_pd(3.999999999940941908e-01));
  t1 = _mm256_mul_pd(w, t1);
  __m256d t2 = _mm256_fmadd_pd(w, _mm256_set1_pd(1.479819860511658591e-01),
                               _mm256_set1_pd(1.818357216161805012e-01));
  t2 = _mm256_fmadd_pd(w, t2, _mm256_set1_pd(2.857142874366239149e-01));
  t2 = _mm256_fmadd_pd(w, t2, _mm256_set1_pd(6.666666666666735130e-01));
  t2 = _mm256_mul_pd(z, t2);
  const __m256d r = _mm256_add_pd(t2, t1);
  const __m256d half_f_squared = _mm256_mul_pd(_mm256_set1_pd(0.5), _mm256_mul_pd(f, f));
  const __m256d ln2_hi = _mm256_set1_pd(6.93147180369123816490e-01),
                ln2_lo = _mm256_set1_pd(1.90821492927058770002e-10);
  // e ln2_hi - ((hfsq - (s (hfsq + R) + e ln2_lo)) - f)
  __m256d inner = _mm256_fmadd_pd(s, _mm256_add_pd(half_f_squared, r), _mm256_mul_pd(e, ln2_lo));
  inner = _mm256_sub_pd(_mm256_sub_pd(half_f_squared, inner), f);
  return _mm256_fmsub_pd(e, ln2_hi, inner);
}

__attribute__((target("avx2,fma"))) void log_intensity_avx2(const double* band, double* out,
                                                            std::size_t count) {
  const __m256d floor = _mm256_set1_pd(1e-6);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m256d x = _mm256_loadu_pd(band + i);
    // No fused multiply-add: band² + 1e-6 rounds as the scalar code does.
    _mm256_storeu_pd(out + i, log_avx2(_mm256_add_pd(_mm256_mul_pd(x, x), floor)));
  }
  log_intensity_scalar(band + i, out + i, count - i);
}

__attribute__((target("avx2,fma"))) void add_deepened_avx2(const double* band,
                                                           const double* log_power, double ceiling,
                                                           double minus, double* sum,
                                                           std::size_t count) {
  const __m256d c = _mm256_set1_pd(ceiling), m = _mm256_set1_pd(minus);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m256d power = Sleef_expd4_u10avx2(_mm256_loadu_pd(log_power + i));
    __m256d factor = _mm256_div_pd(_mm256_mul_pd(power, c), _mm256_add_pd(power, c));
    __m256d added = _mm256_mul_pd(_mm256_loadu_pd(band + i), _mm256_sub_pd(factor, m));
    _mm256_storeu_pd(sum + i, _mm256_add_pd(_mm256_loadu_pd(sum + i), added));
  }
  add_deepened_scalar(band + i, log_power + i, ceiling, minus, sum + i, count - i);
}

/// e^(2 pi i centre t / size), exactly rounded.
void turn(std::size_t centre, std::size_t t, std::size_t size, double& re, double& im) {
  double phase =
      2 * std::numbers::pi * static_cast<double>((centre * t) % size) / static_cast<double>(size);
  re = std::cos(phase);
  im = std::sin(phase);
}

/// out[t] = 2 Re((z_re[t] + i z_im[t]) base step[t]) for t < count, where
/// base and step[t] are turns.
void shift_up_scalar(const double* z_re, const double* z_im, double* out, std::size_t count,
                     double base_re, double base_im, const double* step_re, const double* step_im) {
  for (std::size_t t = 0; t < count; ++t) {
    double rotate_re = base_re * step_re[t] - base_im * step_im[t];
    double rotate_im = base_re * step_im[t] + base_im * step_re[t];
    out[t] = 2 * (z_re[t] * rotate_re - z_im[t] * rotate_im);
  }
}

__attribute__((target("avx2,fma"))) void shift_up_avx2(const double* z_re, const double* z_im,
                                                       double* out, std::size_t count,
                                                       double base_re, double base_im,
                                                       const double* step_re,
                                                       const double* step_im) {
  const __m256d two = _mm256_set1_pd(2), br = _mm256_set1_pd(base_re), bi = _mm256_set1_pd(base_im);
  std::size_t t = 0;
  for (; t + 4 <= count; t += 4) {
    __m256d sr = _mm256_loadu_pd(step_re + t), si = _mm256_loadu_pd(step_im + t);
    __m256d rotate_re = _mm256_fmsub_pd(br, sr, _mm256_mul_pd(bi, si));
    __m256d rotate_im = _mm256_fmadd_pd(br, si, _mm256_mul_pd(bi, sr));
    __m256d product = _mm256_fmsub_pd(_mm256_loadu_pd(z_re + t), rotate_re,
                                      _mm256_mul_pd(_mm256_loadu_pd(z_im + t), rotate_im));
    _mm256_storeu_pd(out + t, _mm256_mul_pd(two, product));
  }
  shift_up_scalar(z_re + t, z_im + t, out + t, count - t, base_re, base_im, step_re + t,
                  step_im + t);
}

/// The band alone into `b.band`, all `size` samples: shifted down by its
/// centre bin c, it is z[i] = (1/size) sum over m of B[c + m] e^(2 pi i m i / size),
/// whose values at every D-th sample are a short inverse transform; brought
/// up to the full rate, band[i] = 2 Re(z[i] e^(2 pi i c i / size)).
void make_band_coarse(const shared_input& in, const band& bd, worker_buffers& b) {
  const std::size_t coarse = in.band_steps.coarse_size;
  const std::size_t centre = (bd.first_bin + bd.last_bin) / 2;
  const double inverse_size = 1.0 / static_cast<double>(in.size);
  fftw_complex* z = b.spectrum.data;  // `coarse` complex values
  std::fill(&z[0][0], &z[coarse][0], 0.0);
  for (std::size_t k = bd.first_bin; k <= bd.last_bin; ++k) {
    double w = pass_weight(static_cast<double>(k) * in.bin_hz, bd.low_hz, bd.high_hz,
                           in.smoothing_hz, in.nyquist_hz) *
               inverse_size;
    std::size_t m = (k + coarse - centre) % coarse;
    z[m][0] = in.spectrum[k][0] * w;
    z[m][1] = in.spectrum[k][1] * w;
  }
  fftw_execute_dft(in.band_plans->complex_backward, z, z);

  double* re = b.spare[0].data;
  double* im = b.spare[2].data;
  for (std::size_t j = 0; j < coarse; ++j) {
    re[j] = z[j][0];
    im[j] = z[j][1];
  }
  double* spare_re[2] = {b.spare[0].data, b.spare[1].data};
  double* spare_im[2] = {b.spare[2].data, b.spare[3].data};
  const double* re_half = bring_up_to_half(in.band_steps, re, spare_re);
  const double* im_half = bring_up_to_half(in.band_steps, im, spare_im);

  // The last step up, the shift back up and the intensity contour, a block
  // at a time. The phase of e^(2 pi i c i / size) is exact at the start of
  // each block and turned within it by a table made once per band.
  constexpr std::size_t block = full_rate_block;
  alignas(32) double step_re[block], step_im[block], z_re[block], z_im[block];
  for (std::size_t t = 0; t < block; ++t) turn(centre, t, in.size, step_re[t], step_im[t]);
  for (std::size_t start = 0; start < in.size; start += block) {
    const std::size_t count = std::min(block, in.size - start);
    if (start >= in.unheard_begin && start + count <= in.unheard_end) {
      std::fill_n(b.work.data + start, count, 0.0);
      continue;
    }
    last_step_up(in.band_steps, in.size, re_half, z_re, start, start + count);
    last_step_up(in.band_steps, in.size, im_half, z_im, start, start + count);
    double base_re, base_im;
    turn(centre, start, in.size, base_re, base_im);
    double* band = b.band.data + start;
    (has_avx2 ? shift_up_avx2 : shift_up_scalar)(z_re, z_im, band, count, base_re, base_im, step_re,
                                                 step_im);
    (has_avx2 ? log_intensity_avx2 : log_intensity_scalar)(band, b.work.data + start, count);
  }
}

/// Filters the full-rate contour in `b.work` to its slow-to-fast
/// modulations; gives them as bring_up_to_half does.
const double* filter_modulations(const shared_input& in, worker_buffers& b) {
  double* down_spare[2] = {b.spare[0].data, b.spare[1].data};
  double* coarse = bring_down(in.contour_steps, b.work.data, in.size, down_spare, in.unheard_begin,
                              in.unheard_end);
  fftw_complex* bins_out = b.spectrum.data;
  const std::size_t coarse_bins = in.contour_steps.coarse_size / 2 + 1,
                    kept = in.modulation_filter.size();
  fftw_execute_dft_r2c(in.contour_plans->forward, coarse, bins_out);
  for (std::size_t k = 0; k < kept; ++k) {
    bins_out[k][0] *= in.modulation_filter[k];
    bins_out[k][1] *= in.modulation_filter[k];
  }
  std::fill(&bins_out[kept][0], &bins_out[coarse_bins][0], 0.0);
  fftw_execute_dft_c2r(in.contour_plans->backward, bins_out, coarse);
  double* up_spare[2] = {b.spare[2].data, b.spare[3].data};
  return bring_up_to_half(in.contour_steps, coarse, up_spare);
}

/// Adds one band's deepened signal, less the band itself when `less_band`,
/// to `b.sum`.
void deepen_one_band(const shared_input& in, const band& bd, bool less_band, worker_buffers& b) {
  // The band and its intensity contour in natural-log units,
  // ln(x) = 10 log10(x) * ln(10) / 10, over all `size` samples.
  if (fits_coarse_grid(in, bd)) {
    make_band_coarse(in, bd, b);
  } else {
    make_band_full(in, bd, b);
    (has_avx2 ? log_intensity_avx2 : log_intensity_scalar)(b.band.data, b.work.data, in.size);
  }
  const double* half = filter_modulations(in, b);
  // The modulation filter folds in the factor 5 that turns the log contour
  // into 10^(dB / 2), so power = exp(contour).
  alignas(32) double contour[full_rate_block];
  for (std::size_t start = 0; start < in.n; start += full_rate_block) {
    const std::size_t count = std::min(full_rate_block, in.n - start);
    last_step_up(in.contour_steps, in.size, half, contour, start, start + count);
    (has_avx2 ? add_deepened_avx2 : add_deepened_scalar)(
        b.band.data + start, contour, bd.ceiling, less_band ? 1.0 : 0.0, b.sum.data + start, count);
  }
}

/// Adds the part of the take outside the enhanced band, unchanged, to `b.sum`.
void add_outside_band(const shared_input& in, const deepen_settings& s, worker_buffers& b) {
  fftw_complex* bins_out = b.spectrum.data;
  const double inverse_size = 1.0 / static_cast<double>(in.size);
  for (std::size_t k = 0; k < in.bins; ++k) {
    double f = static_cast<double>(k) * in.bin_hz;
    double w =
        (1 - pass_weight(f, s.from_hz, s.to_hz, s.band_smoothing_hz, in.nyquist_hz)) * inverse_size;
    bins_out[k][0] = in.spectrum[k][0] * w;
    bins_out[k][1] = in.spectrum[k][1] * w;
  }
  fftw_execute_dft_c2r(in.plans->backward, bins_out, b.band.data);
  for (std::size_t i = 0; i < in.n; ++i) b.sum.data[i] += b.band.data[i];
}

void check(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(std::string("deepen band modulation: ") + what);
}

}  // namespace

void check_deepen_settings(const deepen_settings& s) {
  check(std::isfinite(s.enhancement_db) && s.enhancement_db >= 0,
        "enhancement must be 0 dB or more");
  check(std::isfinite(s.from_hz) && s.from_hz >= 0, "from frequency must be 0 Hz or more");
  check(std::isfinite(s.to_hz) && s.to_hz > s.from_hz, "to frequency must be above from frequency");
  check(std::isfinite(s.slow_modulation_hz) && s.slow_modulation_hz > 0,
        "slow modulation must be above 0 Hz");
  check(std::isfinite(s.fast_modulation_hz) && s.fast_modulation_hz > 0,
        "fast modulation must be above 0 Hz");
  check(std::isfinite(s.band_smoothing_hz) && s.band_smoothing_hz >= 0,
        "band smoothing must be 0 Hz or more");
}

std::vector<double> deepen_band_modulation(std::span<const double> samples, double rate,
                                           const deepen_settings& settings) {
  check(std::isfinite(rate) && rate > 0, "sampling rate must be above 0 Hz");
  check_deepen_settings(settings);
  // A corrupt float file can hold NaN or infinity; enhancing it would give
  // noise or silence that looks like a result.
  check(std::all_of(samples.begin(), samples.end(), [](double x) { return std::isfinite(x); }),
        "the take holds samples that are not finite numbers");
  const std::size_t n = samples.size();
  if (n == 0) return {};
  const std::size_t size = power_of_two_at_least(n);
  const std::size_t bins = size / 2 + 1;
  const double bin_hz = rate / static_cast<double>(size);

  std::unique_ptr<workspace> space = take_workspace(size);
  shared_input in{};
  in.n = n;
  in.size = size;
  in.bins = bins;
  in.bin_hz = bin_hz;
  in.nyquist_hz = 0.5 / (1 / rate);  // as Praat's spectrum reaches
  in.spectrum = space->spectrum.data;
  in.smoothing_hz = settings.band_smoothing_hz;
  in.plans = &plans_for(size, real_pair);

  const std::vector<band> bands = bark_bands(settings, bin_hz, bins);
  double widest = 0;
  for (const band& bd : bands)
    widest = std::max(widest, static_cast<double>(bd.last_bin - bd.first_bin) * bin_hz);
  in.band_steps = steps_down(rate, size, widest / 2 + 2 * bin_hz);
  in.band_plans = &plans_for(in.band_steps.coarse_size, complex_inverse);
  in.band_reach_bins = static_cast<std::size_t>(std::floor((widest / 2 + 2 * bin_hz) / bin_hz));

  // The modulation filter keeps nothing above `kept_hz`: its gain there is
  // below 1e-21. Its response in time, a difference of two Gaussians, is
  // below 1e-21 of its peak from `reach_seconds` on.
  const double alpha = std::sqrt(std::log(2.0));
  const double kept_hz =
      7 * std::max(settings.fast_modulation_hz, settings.slow_modulation_hz) / alpha;
  in.contour_steps = steps_down(rate, size, kept_hz);
  const double reach_seconds =
      7 * alpha /
      (std::numbers::pi * std::min(settings.fast_modulation_hz, settings.slow_modulation_hz));
  // A margin of the half-band filters' reach too, at their coarsest.
  const double margin = std::ceil(reach_seconds * rate) +
                        64.0 * static_cast<double>(size / in.contour_steps.coarse_size);
  in.unheard_begin = in.unheard_end = size;
  if (static_cast<double>(size - n) > 2 * margin) {
    in.unheard_begin = n + static_cast<std::size_t>(margin);
    in.unheard_end = size - static_cast<std::size_t>(margin);
  }
  in.contour_plans = &plans_for(in.contour_steps.coarse_size, real_pair);
  for (std::size_t k = 0; k <= in.contour_steps.coarse_size / 2; ++k) {
    double f = static_cast<double>(k) * bin_hz;
    if (f > kept_hz) break;
    double fast = alpha * f / settings.fast_modulation_hz,
           slow = alpha * f / settings.slow_modulation_hz;
    double h = std::exp(-fast * fast) - std::exp(-slow * slow);
    // The factor 5 turns the filtered log contour into ln(10^(dB / 2)).
    in.modulation_filter.push_back(5 * h / static_cast<double>(in.contour_steps.coarse_size));
  }

  // Where the bands' Hann edges meet below the Nyquist frequency without
  // overlapping, their pass-band weights add up to the enhanced band's, so
  // the part outside it is the take less the bands: no transform is needed
  // for it.
  bool bands_tile = true;
  for (const band& bd : bands) {
    bands_tile = bands_tile && bd.high_hz - bd.low_hz >= 2 * settings.band_smoothing_hz &&
                 (bd.high_hz < in.nyquist_hz || &bd == &bands.back());
  }

  // Two workers, each with its own scratch arrays, take every other band.
  // Each adds up its own share in a fixed order, so the result does not
  // depend on timing.
  worker_buffers& first = space->first;
  worker_buffers& second = space->second;
  std::copy(samples.begin(), samples.end(), first.work.data);
  std::fill(first.work.data + n, first.work.data + size, 0.0);
  fftw_execute_dft_r2c(in.plans->forward, first.work.data, space->spectrum.data);
  if (bands_tile) {
    std::copy(samples.begin(), samples.end(), first.sum.data);
  } else {
    std::fill_n(first.sum.data, n, 0.0);
  }
  std::fill_n(second.sum.data, n, 0.0);

  auto run_share = [&](worker_buffers& buffers, std::size_t start) {
    for (std::size_t i = start; i < bands.size(); i += 2)
      deepen_one_band(in, bands[i], bands_tile, buffers);
  };
  std::thread helper([&] {
    if (!bands_tile) add_outside_band(in, settings, second);
    run_share(second, 1);
  });
  run_share(first, 0);
  helper.join();

  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = first.sum.data[i] + second.sum.data[i];
  keep_workspace(std::move(space));
  return out;
}

void level_for_band_file(std::span<double> sound) {
  double peak = 0;
  for (double x : sound) peak = std::max(peak, std::abs(x));
  if (peak == 0) return;
  double gain = std::min(0.99 / peak, std::pow(10, MAX_LEVELLING_GAIN_DB / 20));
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
