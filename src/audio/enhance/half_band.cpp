/*
 * Designs half-band filters and uses them to move signals between the full rate and a coarse grid,
 * a block at a time. bring_up pulls: next() asks for the inputs it needs, and fill() recurses
 * through the levels until it copies from the coarse array. bring_down pushes: each batch of
 * full-rate samples lets halve_available() make what it can, level by level, down to the output.
 * Both keep references to the steps and kernels and pointers to the caller's arrays, which must
 * outlive them.
 */
#include "audio/enhance/half_band.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace lemtaro::enhance {
namespace {

// Sums the power series of I0, each term being the last times (x / 2k)^2, until a term is too
// small to change a double.
double bessel_i0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; term > 1e-17 * sum; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// Indices go negative and must round down, where C++ division truncates towards zero: -3 gives
// -((1 + 3) / 2) = -2, not -1.
std::ptrdiff_t floor_half(std::ptrdiff_t x) { return x >= 0 ? x / 2 : -((1 - x) / 2); }
std::ptrdiff_t even_below(std::ptrdiff_t x) { return 2 * floor_half(x); }

std::ptrdiff_t taps_of(const half_band& filter) {
  return static_cast<std::ptrdiff_t>(filter.odd_taps.size());
}

}  // namespace

/// A Kaiser-windowed sinc cut at a quarter of the rate.
half_band design_half_band(double pass, double attenuation_db) {
  // The gap between pass band and stop band; pass must stay below 1/4 to leave one. steps_down
  // gives at most 1/8.
  const double transition = 0.5 - 2 * pass;
  const double beta = 0.1102 * (attenuation_db - 8.7);
  const double length = (attenuation_db - 7.95) / (14.36 * transition) + 1;
  // K odd taps on each side span 4K - 1 samples. With pass 1/8 and 100 dB, length is about 26.6,
  // so K = ceil(27.6 / 4) = 7, spanning 27.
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

// Each filter is designed for the rate it runs at, so pass doubles from step to step. A long
// signal at 48000 Hz with a reach of 500 Hz is halved four times, to 3000 Hz, as 1500 is below 4 *
// 500. The size needs a factor of two for each halving, or the division would change the circular
// length.
rate_steps steps_down(double rate, std::size_t size, double reach_hz, double attenuation_db) {
  rate_steps steps{{}, size};
  while (rate / 2 >= 4 * reach_hz && steps.coarse_size >= 128) {
    steps.halvings.push_back(design_half_band(reach_hz / rate, attenuation_db));
    rate /= 2;
    steps.coarse_size /= 2;
  }
  return steps;
}

// Halving: sample j of the lower rate is made from samples
// 2j - (2K - 1) .. 2j + (2K - 1) of the higher one.
sample_span full_rate_support(const rate_steps& steps, std::ptrdiff_t coarse_begin,
                              std::ptrdiff_t coarse_end) {
  sample_span span{coarse_begin, coarse_end};
  for (std::size_t s = steps.halvings.size(); s-- > 0;) {
    const std::ptrdiff_t k = taps_of(steps.halvings[s]);
    // The end is exclusive: sample end - 1 reads up to 2 (end - 1) + 2K - 1. With K = 7, [0, 10)
    // becomes [-13, 32).
    span = {2 * span.begin - (2 * k - 1), 2 * span.end + 2 * k - 2};
  }
  return span;
}

double* level_samples::extend(std::size_t count) {
  if (storage.size() < length + count) storage.resize(2 * (length + count));
  double* where = storage.data() + length;
  length += count;
  return where;
}

void level_samples::drop_before(std::ptrdiff_t index) {
  if (index <= begin) return;
  // An index past the end empties the buffer and leaves begin at the old end, so the next samples
  // follow without a gap.
  const std::size_t dropped = std::min(length, static_cast<std::size_t>(index - begin));
  std::memmove(storage.data(), storage.data() + dropped, (length - dropped) * sizeof(double));
  length -= dropped;
  begin += static_cast<std::ptrdiff_t>(dropped);
}

// --- Up --------------------------------------------------------------------------
//
// Doubling: sample 2j of the higher rate is sample j of the lower one, and
// sample 2j + 1 is made from samples j - (K - 1) .. j + K.

bring_up::bring_up(const rate_steps& steps, const vector_kernels& kernels, const double* coarse,
                   std::size_t stride, std::ptrdiff_t first)
    : steps_(steps),
      kernels_(kernels),
      coarse_(coarse),
      stride_(stride),
      position_(first),
      levels_(steps.halvings.size()) {
  // Each level starts where the one above it first reads it; a level made by
  // doubling starts on an even sample.
  std::ptrdiff_t above = first;
  for (std::size_t l = 1; l <= levels_.size(); ++l) {
    std::ptrdiff_t begin = floor_half(above) - (taps_of(steps.halvings[l - 1]) - 1);
    if (l < levels_.size()) begin = even_below(begin);
    levels_[l - 1].begin = begin;
    above = begin;
  }
}

void bring_up::fill(std::size_t level, std::ptrdiff_t from, std::ptrdiff_t until) {
  level_samples& samples = levels_[level - 1];
  const bool coarsest = level == levels_.size();
  samples.drop_before(coarsest ? from : even_below(from));
  if (samples.end() >= until) return;
  const std::ptrdiff_t start = samples.end();
  std::size_t count = static_cast<std::size_t>(until - start);
  if (coarsest) {
    const auto size = static_cast<std::ptrdiff_t>(steps_.coarse_size);
    double* out = samples.extend(count);
    // The remainder of a negative start is negative or 0, hence the added size: -3 on a grid of 64
    // gives 61.
    std::ptrdiff_t j = ((start % size) + size) % size;
    for (std::size_t t = 0; t < count; ++t) {
      out[t] = coarse_[static_cast<std::size_t>(j) * stride_];
      if (++j == size) j = 0;
    }
    return;
  }
  // Samples are made in pairs, so there may be one beyond until; it is kept for the next call.
  count += count % 2;
  const half_band& filter = steps_.halvings[level];
  const std::ptrdiff_t k = taps_of(filter);
  // This must come before at() below, since filling can move the next level's storage.
  fill(level + 1, start / 2 - (k - 1), (start + static_cast<std::ptrdiff_t>(count)) / 2 + k);
  double* out = samples.extend(count);
  kernels_.double_rate(filter.odd_taps.data(), filter.odd_taps.size(), levels_[level].at(start / 2),
                       out, count);
}

void bring_up::next(double* out, std::size_t count) {
  if (levels_.empty()) {
    const auto size = static_cast<std::ptrdiff_t>(steps_.coarse_size);
    std::ptrdiff_t j = ((position_ % size) + size) % size;
    for (std::size_t t = 0; t < count; ++t) {
      out[t] = coarse_[static_cast<std::size_t>(j) * stride_];
      if (++j == size) j = 0;
    }
  } else {
    const half_band& filter = steps_.halvings[0];
    const std::ptrdiff_t k = taps_of(filter);
    // For position 0, count 512 and K = 7 this asks for [-6, 263): output 511 reads inputs up to
    // 255 + 7 = 262.
    fill(1, position_ / 2 - (k - 1), (position_ + static_cast<std::ptrdiff_t>(count)) / 2 + k);
    kernels_.double_rate(filter.odd_taps.data(), filter.odd_taps.size(),
                         levels_[0].at(position_ / 2), out, count);
  }
  position_ += static_cast<std::ptrdiff_t>(count);
}

// --- Down ------------------------------------------------------------------------

bring_down::bring_down(const rate_steps& steps, const vector_kernels& kernels,
                       std::ptrdiff_t coarse_begin, std::ptrdiff_t coarse_end, double* out)
    : steps_(steps),
      kernels_(kernels),
      coarse_begin_(coarse_begin),
      coarse_end_(coarse_end),
      out_(out),
      levels_(steps.halvings.size()),
      next_out_(steps.halvings.size()),
      end_out_(steps.halvings.size()) {
  std::ptrdiff_t begin = coarse_begin, end = coarse_end;
  for (std::size_t s = steps.halvings.size(); s-- > 0;) {
    next_out_[s] = begin;
    end_out_[s] = end;
    const std::ptrdiff_t k = taps_of(steps.halvings[s]);
    begin = 2 * begin - (2 * k - 1);
    end = 2 * end + 2 * k - 2;
    levels_[s].begin = begin;
  }
  // A halving's first input is odd, so the caller gives one sample more than needed, such as -14
  // for -13.
  first_full_rate_ = even_below(begin);
  (levels_.empty() ? unchanged_ : levels_[0]).begin = first_full_rate_;
}

// The samples count as present at once, so all of them must be written before took().
double* bring_down::room(std::size_t count) {
  return (levels_.empty() ? unchanged_ : levels_[0]).extend(count);
}

void bring_down::took() {
  if (!levels_.empty()) {
    halve_available(0);
    return;
  }
  const std::ptrdiff_t from = std::max(unchanged_.begin, coarse_begin_);
  const std::ptrdiff_t to = std::min(unchanged_.end(), coarse_end_);
  if (from < to) std::copy(unchanged_.at(from), unchanged_.at(to), out_ + (from - coarse_begin_));
  unchanged_.drop_before(unchanged_.end());
}

void bring_down::take(const double* samples, std::size_t count) {
  std::copy(samples, samples + count, room(count));
  took();
}

void bring_down::halve_available(std::size_t level) {
  level_samples& in = levels_[level];
  const half_band& filter = steps_.halvings[level];
  // With K = 7 and input ending at 32, ready is floor_half(18) + 1 = 10: sample 9 reads input 31,
  // the last one there.
  const std::ptrdiff_t k = taps_of(filter);
  // Sample j needs the input up to 2j + 2K - 1.
  const std::ptrdiff_t ready = std::min(end_out_[level], floor_half(in.end() - 2 * k) + 1);
  const std::ptrdiff_t first = next_out_[level];
  if (ready <= first) return;
  const auto count = static_cast<std::size_t>(ready - first);
  const bool last = level + 1 == levels_.size();
  // The next level's buffer began at this halving's first output, so appending keeps its indices
  // right.
  double* out = last ? out_ + (first - coarse_begin_) : levels_[level + 1].extend(count);
  kernels_.halve_rate(filter.odd_taps.data(), filter.odd_taps.size(), in.at(2 * first), out, count);
  next_out_[level] = ready;
  // Sample ready, the next to be made, reads back to this input.
  in.drop_before(2 * ready - (2 * k - 1));
  if (!last) halve_available(level + 1);
}

}  // namespace lemtaro::enhance
