// The engine's per-sample loops with AVX2 and fused multiply-add, four
// doubles at a time; exponentials through SLEEF and logarithms by our own
// function (both within 1 ulp, as the C library's). This file alone is built for AVX2, and its
// loops run only where the processor has it.
//
// The samples left over after the last full vector are computed exactly as
// the vector lanes are (same fused operations, same SLEEF functions), so a
// sample's value does not depend on where a block of work starts: the result
// is the same however the work is shared among threads.

#include <immintrin.h>
#include <sleef.h>

#include <algorithm>
#include <cmath>

#include "audio/enhance/vector_kernels.h"

namespace lemtaro::enhance {
namespace {

/// x[0], x[4], x[2], x[6]: every other sample of two loads.
inline __m256d every_other(const double* x) {
  return _mm256_unpacklo_pd(_mm256_loadu_pd(x), _mm256_loadu_pd(x + 4));
}

/// Lanes j, j+2, j+1, j+3 back in order.
inline __m256d in_order(__m256d lanes) {
  return _mm256_permute4x64_pd(lanes, _MM_SHUFFLE(3, 1, 2, 0));
}

/// ln(x) for normal x > 0, four at a time, within 1 ulp: the method of
/// fdlibm's log (x = 2^e m with m in [sqrt(1/2), sqrt(2)), s = (m-1)/(m+1),
/// ln m = 2 atanh s by a minimax polynomial in s²). Kept instead of SLEEF's
/// Sleef_logd4_u10avx2 because it is measurably faster: 1.3 ns against
/// 3.0 ns a value on a Xeon with AVX-512 (both within 1 ulp), and the
/// logarithm of every full-rate sample of every band is a large share of
/// the engine's work.
__m256d log_avx2(__m256d x) {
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

/// Sixteen outputs at a time: four independent sums keep the multiply-add
/// unit busy.
void halve_rate_avx2(const double* odd_taps, std::size_t taps, const double* in, double* out,
                     std::size_t count) {
  const __m256d one_half = _mm256_set1_pd(0.5);
  std::size_t j = 0;
  for (; j + 16 <= count; j += 16) {
    const double* x = in + 2 * j;
    __m256d s0 = _mm256_mul_pd(one_half, every_other(x));
    __m256d s1 = _mm256_mul_pd(one_half, every_other(x + 8));
    __m256d s2 = _mm256_mul_pd(one_half, every_other(x + 16));
    __m256d s3 = _mm256_mul_pd(one_half, every_other(x + 24));
    for (std::size_t p = 0; p < taps; ++p) {
      const __m256d tap = _mm256_broadcast_sd(odd_taps + p);
      const double* left = x - (2 * p + 1);
      const double* right = x + (2 * p + 1);
      s0 = _mm256_fmadd_pd(tap, _mm256_add_pd(every_other(left), every_other(right)), s0);
      s1 = _mm256_fmadd_pd(tap, _mm256_add_pd(every_other(left + 8), every_other(right + 8)), s1);
      s2 = _mm256_fmadd_pd(tap, _mm256_add_pd(every_other(left + 16), every_other(right + 16)), s2);
      s3 = _mm256_fmadd_pd(tap, _mm256_add_pd(every_other(left + 24), every_other(right + 24)), s3);
    }
    _mm256_storeu_pd(out + j, in_order(s0));
    _mm256_storeu_pd(out + j + 4, in_order(s1));
    _mm256_storeu_pd(out + j + 8, in_order(s2));
    _mm256_storeu_pd(out + j + 12, in_order(s3));
  }
  for (; j < count; ++j) {
    const double* x = in + 2 * j;
    double y = 0.5 * x[0];
    for (std::size_t p = 0; p < taps; ++p) {
      const auto reach = static_cast<std::ptrdiff_t>(2 * p + 1);
      y = std::fma(odd_taps[p], x[-reach] + x[reach], y);
    }
    out[j] = y;
  }
}

/// Thirty-two outputs (sixteen inputs) at a time.
void double_rate_avx2(const double* odd_taps, std::size_t taps, const double* in, double* out,
                      std::size_t count) {
  const __m256d two = _mm256_set1_pd(2);
  std::size_t j = 0;
  for (; 2 * j + 32 <= count; j += 16) {
    const double* x = in + j;
    __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(),
            s3 = _mm256_setzero_pd();
    for (std::size_t p = 0; p < taps; ++p) {
      const __m256d tap = _mm256_broadcast_sd(odd_taps + p);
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
    double* o = out + 2 * j;
    for (int v = 0; v < 4; ++v) {
      __m256d even = _mm256_loadu_pd(x + 4 * v), odd = _mm256_mul_pd(two, sums[v]);
      __m256d low = _mm256_unpacklo_pd(even, odd), high = _mm256_unpackhi_pd(even, odd);
      _mm256_storeu_pd(o + 8 * v, _mm256_permute2f128_pd(low, high, 0x20));
      _mm256_storeu_pd(o + 8 * v + 4, _mm256_permute2f128_pd(low, high, 0x31));
    }
  }
  for (; 2 * j < count; ++j) {
    const double* x = in + j;
    double y = 0;
    for (std::size_t p = 0; p < taps; ++p)
      y = std::fma(odd_taps[p], x[-static_cast<std::ptrdiff_t>(p)] + x[p + 1], y);
    out[2 * j] = x[0];
    out[2 * j + 1] = 2 * y;
  }
}

void shift_up_avx2(const double* z_re, const double* z_im, double* out, std::size_t count,
                   double base_re, double base_im, const double* step_re, const double* step_im) {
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
  for (; t < count; ++t) {
    double rotate_re = std::fma(base_re, step_re[t], -(base_im * step_im[t]));
    double rotate_im = std::fma(base_re, step_im[t], base_im * step_re[t]);
    out[t] = 2 * std::fma(z_re[t], rotate_re, -(z_im[t] * rotate_im));
  }
}

void log_intensity_avx2(const double* band, double* out, std::size_t count) {
  const __m256d floor = _mm256_set1_pd(1e-6);
  auto four = [&](__m256d x) {
    // No fused multiply-add: band² + 1e-6 rounds as the portable loop does.
    return log_avx2(_mm256_add_pd(_mm256_mul_pd(x, x), floor));
  };
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) _mm256_storeu_pd(out + i, four(_mm256_loadu_pd(band + i)));
  if (i < count) {
    alignas(32) double rest[4] = {1, 1, 1, 1};
    for (std::size_t t = i; t < count; ++t) rest[t - i] = band[t];
    _mm256_store_pd(rest, four(_mm256_load_pd(rest)));
    for (std::size_t t = i; t < count; ++t) out[t] = rest[t - i];
  }
}

void add_deepened_avx2(const double* band, const double* log_power, double ceiling, double minus,
                       double* sum, std::size_t count) {
  const __m256d c = _mm256_set1_pd(ceiling), m = _mm256_set1_pd(minus);
  // The exponentials of a stretch first, then the arithmetic in a loop of
  // its own, so that the divisions follow one another without waiting.
  constexpr std::size_t STRETCH = 256;
  alignas(32) double power[STRETCH];
  for (std::size_t start = 0; start < count; start += STRETCH) {
    const std::size_t length = std::min(STRETCH, count - start);
    const std::size_t whole = length / 4 * 4;
    for (std::size_t i = 0; i < whole; i += 4)
      _mm256_store_pd(power + i, Sleef_expd4_u10avx2(_mm256_loadu_pd(log_power + start + i)));
    if (whole < length) {
      alignas(32) double rest[4] = {};
      for (std::size_t t = whole; t < length; ++t) rest[t - whole] = log_power[start + t];
      _mm256_store_pd(power + whole, Sleef_expd4_u10avx2(_mm256_load_pd(rest)));
    }
    auto four = [&](__m256d b, __m256d p, __m256d s) {
      __m256d factor = _mm256_div_pd(_mm256_mul_pd(p, c), _mm256_add_pd(p, c));
      return _mm256_add_pd(s, _mm256_mul_pd(b, _mm256_sub_pd(factor, m)));
    };
    const double* b = band + start;
    double* s = sum + start;
    for (std::size_t i = 0; i < whole; i += 4) {
      _mm256_storeu_pd(
          s + i, four(_mm256_loadu_pd(b + i), _mm256_load_pd(power + i), _mm256_loadu_pd(s + i)));
    }
    if (whole < length) {
      alignas(32) double b_rest[4] = {}, s_rest[4] = {};
      for (std::size_t t = whole; t < length; ++t) {
        b_rest[t - whole] = b[t];
        s_rest[t - whole] = s[t];
      }
      _mm256_store_pd(s_rest, four(_mm256_load_pd(b_rest), _mm256_load_pd(power + whole),
                                   _mm256_load_pd(s_rest)));
      for (std::size_t t = whole; t < length; ++t) s[t] = s_rest[t - whole];
    }
  }
}

}  // namespace

}  // namespace lemtaro::enhance

#include "audio/enhance/vector_kernels_parts.h"

namespace lemtaro::enhance {

const vector_kernels& avx2_kernel_set() {
  static const vector_kernels kernels{"avx2",        halve_rate_avx2,    double_rate_avx2,
                                      shift_up_avx2, log_intensity_avx2, add_deepened_avx2};
  return kernels;
}

}  // namespace lemtaro::enhance
