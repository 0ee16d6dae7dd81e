// "Deepen band modulation", step by step as Praat computes it:
//   1. the spectrum of the take padded with zeros to a power of two;
//   2. pass-band weights with Hann edges, and stop-band weights 1 minus them;
//   3. the output started as the part outside the enhanced band;
//   4. for each one-Bark band inside it: a. the band alone, b. its intensity
//      in dB, c. that filtered to its slow-to-fast modulations, d. as power,
//      e. the band's ceiling, f. the factor 1 / (1 / power + 1 / ceiling),
//      g. the band times the factor added to the output;
//   5. the output levelled to a peak of 0.99 (by a capped gain).
// The transforms, the changes of rate, the per-sample loops and the threads
// are parts this file calls.

#include "audio/enhance/deepen.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <string>

#include "audio/enhance/fft.h"
#include "audio/enhance/half_band.h"
#include "audio/enhance/memory_budget.h"
#include "audio/enhance/vector_kernels.h"
#include "audio/enhance/worker_team.h"
#include "core/message.h"

namespace lemtaro {
namespace {

using enhance::aligned_doubles;
using enhance::bring_down;
using enhance::bring_up;
using enhance::fft_plan;
using enhance::rate_steps;
using enhance::transform_kind;
using enhance::vector_kernels;
using enhance::worker_team;

std::size_t power_of_two_at_least(std::size_t n) {
  std::size_t size = 1;
  while (size < n) size *= 2;
  return size;
}

// --- Step 2: Hann band weights ----------------------------------------------------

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

// --- Step 4: the one-Bark bands -----------------------------------------------------

/// Praat's Bark scale and its inverse.
double hertz_to_bark(double hz) { return 7 * std::asinh(hz / 650); }
double bark_to_hertz(double bark) { return 650 * std::sinh(bark / 7); }

struct band {
  double low_hz, high_hz;
  double ceiling;                   // step 4e
  std::size_t first_bin, last_bin;  // where its pass-band weight may be above 0
};

/// One-Bark bands from `from_hz` up to `to_hz`, each with the ceiling of its
/// gain: up to the full enhancement for bands near 13 Bark.
std::vector<band> bark_bands(const deepen_settings& s, double bin_hz, std::size_t bins) {
  const double maximum_factor = std::pow(10, s.enhancement_db / 20);
  const double top = static_cast<double>(bins - 1);
  auto bin_at = [&](double hz, double (*round)(double)) {
    return static_cast<std::size_t>(std::clamp(round(hz / bin_hz), 0.0, top));
  };
  std::vector<band> bands;
  for (double low = s.from_hz; low < s.to_hz;) {
    const double bark = hertz_to_bark(low);
    const double high = std::min(bark_to_hertz(bark + 1), s.to_hz);
    const double middle = bark + 0.5;
    const double ceiling =
        1 + (maximum_factor - 1) * (0.5 - 0.5 * std::cos(std::numbers::pi * middle / 13));
    bands.push_back({low, high, ceiling, bin_at(low - s.band_smoothing_hz, std::floor),
                     bin_at(high + s.band_smoothing_hz, std::ceil)});
    low = high;
  }
  return bands;
}

// --- What a call works out before it computes ----------------------------------------

/// Full-rate samples are made and used a block at a time, while in cache.
constexpr std::size_t FULL_RATE_BLOCK = 1024;

/// How far the half-band filters that bring a band up to the full rate, and
/// those that bring its contour down and back up, reject what would fold
/// onto the signal (their ripple in the pass band is as small). A band's
/// errors count on its own amplitude; the contour's count five times over
/// (step 4d's 10^(dB / 2)) on a contour of some 14 natural-log units, so its
/// filters reject more. With these figures the band files of the Praat
/// comparisons in the tests differ from Praat's in about one sample of 6000,
/// by one step; with 180 dB throughout in almost none, for some 10% more
/// work.
constexpr double BAND_ATTENUATION_DB = 140;
constexpr double CONTOUR_ATTENUATION_DB = 160;

/// Takes whose bands together have up to this many samples (32 MB; a take
/// of 27 s at 22050 Hz with the program's seven bands) keep every band's
/// samples and filtered contour from steps 4a to 4d, and do steps 4e to 4g
/// for all bands at once, a block of the output at a time while it is in
/// cache. Longer takes make each band's samples again for its step 4g.
constexpr std::size_t LARGEST_KEPT_BANDS = std::size_t{1} << 22;

struct take_layout {
  std::size_t n, size, bins;  // take length, transform length, bins 0..size/2
  double rate, bin_hz, nyquist_hz;
  deepen_settings settings;
  unsigned threads;
  std::vector<band> bands;
  std::size_t first_kept_bin, kept_bins;  // the bins any band reads
  // Where the bands' Hann edges meet below the Nyquist frequency without
  // overlapping, their pass-band weights add up to the enhanced band's, so
  // the part outside it (step 3) is the take less the bands: no transform
  // is needed for it.
  bool bands_tile;
  // A band is made shifted down to 0 Hz on a coarse grid (step 4a), and its
  // intensity contour filtered on another (step 4c).
  rate_steps band_steps, contour_steps;
  std::vector<double> modulation_filter;  // per coarse bin, with the inverse transform's scale
  // The padding after the take, far enough from both of its ends, has no
  // say in the take's filtered contour (the modulation filter's response has
  // died away by 1e-10 there): its contour is left at 0.
  std::size_t unheard_begin, unheard_end;
  bool keeps_bands;  // see LARGEST_KEPT_BANDS
};

take_layout lay_out(std::size_t n, double rate, const deepen_settings& settings, unsigned threads) {
  take_layout lay{};
  lay.n = n;
  lay.size = power_of_two_at_least(n);
  lay.bins = lay.size / 2 + 1;
  lay.rate = rate;
  lay.bin_hz = rate / static_cast<double>(lay.size);
  lay.nyquist_hz = 0.5 / (1 / rate);  // as Praat's spectrum reaches
  lay.settings = settings;
  lay.threads = std::max(1u, threads);
  lay.bands = bark_bands(settings, lay.bin_hz, lay.bins);

  std::size_t first = lay.bins, last = 0;
  double widest = 0;
  lay.bands_tile = true;
  for (const band& bd : lay.bands) {
    first = std::min(first, bd.first_bin);
    last = std::max(last, bd.last_bin);
    widest = std::max(widest, static_cast<double>(bd.last_bin - bd.first_bin) * lay.bin_hz);
    lay.bands_tile = lay.bands_tile && bd.high_hz - bd.low_hz >= 2 * settings.band_smoothing_hz &&
                     (bd.high_hz < lay.nyquist_hz || &bd == &lay.bands.back());
  }
  lay.first_kept_bin = first;
  lay.kept_bins = last + 1 - first;
  lay.band_steps =
      enhance::steps_down(rate, lay.size, widest / 2 + 2 * lay.bin_hz, BAND_ATTENUATION_DB);

  // The modulation filter keeps nothing above `kept_hz`: its gain there is
  // below 1e-21. Its response in time, a difference of two Gaussians, is
  // below 1e-10 of its peak from `reach_seconds` on: a contour of some 70
  // units (step 4d's five times 14 natural-log units) there changes the
  // take's by less than 1e-8, far below a 16-bit step.
  const double alpha = std::sqrt(std::log(2.0));
  const double fastest = std::max(settings.fast_modulation_hz, settings.slow_modulation_hz);
  const double slowest = std::min(settings.fast_modulation_hz, settings.slow_modulation_hz);
  const double kept_hz = 7 * fastest / alpha;
  lay.contour_steps = enhance::steps_down(rate, lay.size, kept_hz, CONTOUR_ATTENUATION_DB);
  const std::size_t coarse = lay.contour_steps.coarse_size;
  for (std::size_t k = 0; k <= coarse / 2; ++k) {
    const double f = static_cast<double>(k) * lay.bin_hz;
    if (f > kept_hz) break;
    const double fast = alpha * f / settings.fast_modulation_hz;
    const double slow = alpha * f / settings.slow_modulation_hz;
    const double h = std::exp(-fast * fast) - std::exp(-slow * slow);
    // Step 4d's 10^(dB / 2) is exp of 5 times the contour in natural-log units.
    lay.modulation_filter.push_back(5 * h / static_cast<double>(coarse));
  }

  const double reach_seconds = 4.8 * alpha / (std::numbers::pi * slowest);
  // A margin of the half-band filters' reach too, at their coarsest.
  const double margin =
      std::ceil(reach_seconds * rate) + 64.0 * static_cast<double>(lay.size / coarse);
  lay.keeps_bands = n * lay.bands.size() <= LARGEST_KEPT_BANDS;
  lay.unheard_begin = lay.unheard_end = lay.size;
  if (static_cast<double>(lay.size - n) > 2 * margin) {
    lay.unheard_begin = n + static_cast<std::size_t>(margin);
    lay.unheard_end = lay.size - static_cast<std::size_t>(margin);
  }
  return lay;
}

/// The bytes a call needs beyond the take and the result, at its peak: the
/// full spectrum while it is made, or the bands' arrays while they work.
std::uint64_t bytes_needed(const take_layout& lay) {
  const std::uint64_t double_bytes = sizeof(double);
  const std::uint64_t spectrum = double_bytes * (lay.size + 2);
  // FFTW's tables for a transform take about as much as its array.
  const std::uint64_t spectrum_plan = spectrum;
  const std::uint64_t kept = 2 * double_bytes * lay.kept_bins;
  const std::uint64_t band = 2 * double_bytes * lay.band_steps.coarse_size;
  const std::uint64_t contour = double_bytes * (lay.contour_steps.coarse_size + 2);
  const std::uint64_t per_thread = std::uint64_t{2} << 20;
  const std::uint64_t kept_bands =
      lay.keeps_bands ? (double_bytes * lay.n + contour) * lay.bands.size() : 0;
  const std::uint64_t grids = lay.keeps_bands ? std::max(2u, lay.threads) : 2;
  return std::max(spectrum + spectrum_plan + kept,
                  kept + grids * band + 2 * contour + kept_bands + per_thread * lay.threads);
}

// --- Steps 1 and 3: the spectrum, and the part outside the enhanced band -------------

/// The spectrum of the take padded to `size` samples (step 1), kept only for
/// the bins the bands read; and the output started (step 3).
aligned_doubles spectrum_and_base(const take_layout& lay, std::span<const double> samples,
                                  std::vector<double>& out) {
  aligned_doubles spectrum(lay.size + 2);
  double* x = spectrum.data();
  std::copy(samples.begin(), samples.end(), x);
  std::fill(x + lay.n, x + lay.size + 2, 0.0);
  fft_plan(transform_kind::real_forward, lay.size, x).run(x);

  aligned_doubles kept(2 * lay.kept_bins);
  std::copy(x + 2 * lay.first_kept_bin, x + 2 * (lay.first_kept_bin + lay.kept_bins), kept.data());

  if (lay.bands_tile) {
    spectrum = aligned_doubles();  // before the output takes its place
    out.assign(samples.begin(), samples.end());
    return kept;
  }
  // The stop-band weights of the whole enhanced band, transformed back.
  const deepen_settings& s = lay.settings;
  const double inverse_size = 1.0 / static_cast<double>(lay.size);
  for (std::size_t k = 0; k < lay.bins; ++k) {
    const double f = static_cast<double>(k) * lay.bin_hz;
    const double w = (1 - pass_weight(f, s.from_hz, s.to_hz, s.band_smoothing_hz, lay.nyquist_hz)) *
                     inverse_size;
    x[2 * k] *= w;
    x[2 * k + 1] *= w;
  }
  fft_plan(transform_kind::real_backward, lay.size, x).run(x);
  out.assign(x, x + lay.n);
  return kept;
}

// --- Step 4: each band ---------------------------------------------------------------

/// e^(2 pi i centre t / size), exactly rounded, for any t.
void turn(std::size_t centre, std::ptrdiff_t t, std::size_t size, double& re, double& im) {
  const auto s = static_cast<std::ptrdiff_t>(size);
  const auto wrapped = static_cast<std::size_t>(((t % s) + s) % s);
  const double phase = 2 * std::numbers::pi * static_cast<double>((centre * wrapped) % size) /
                       static_cast<double>(size);
  re = std::cos(phase);
  im = std::sin(phase);
}

/// Step 4a made on a coarse grid: shifted down by its centre bin c, the band
/// is z[i] = (1/size) sum over m of B[c + m] e^(2 pi i m i / size), whose
/// values at every D-th sample are a short inverse transform of the band's
/// bins; brought up to the full rate, band[i] = 2 Re(z[i] e^(2 pi i c i / size)).
struct band_on_grid {
  const take_layout& lay;
  const vector_kernels& kernels;
  const band& bd;
  std::size_t centre;
  const double* z;      // interleaved re, im on the band's coarse grid
  const double* turns;  // e^(2 pi i c t / size) for t < FULL_RATE_BLOCK: re, then im

  /// Makes z from the kept spectrum, and the turns.
  static void make(const take_layout& lay, const band& bd, const double* kept, double* z,
                   double* turns, const fft_plan& inverse) {
    const std::size_t coarse = lay.band_steps.coarse_size;
    const std::size_t centre = (bd.first_bin + bd.last_bin) / 2;
    const double inverse_size = 1.0 / static_cast<double>(lay.size);
    std::fill(z, z + 2 * coarse, 0.0);
    for (std::size_t k = bd.first_bin; k <= bd.last_bin; ++k) {
      double w = pass_weight(static_cast<double>(k) * lay.bin_hz, bd.low_hz, bd.high_hz,
                             lay.settings.band_smoothing_hz, lay.nyquist_hz) *
                 inverse_size;
      // Bins 0 and size/2 have no mirror image that 2 Re(...) would add.
      if (k == 0 || k == lay.size / 2) w *= 0.5;
      const std::size_t m = (k + coarse - centre) % coarse;
      const double* bin = kept + 2 * (k - lay.first_kept_bin);
      z[2 * m] = bin[0] * w;
      z[2 * m + 1] = bin[1] * w;
    }
    inverse.run(z);
    for (std::size_t t = 0; t < FULL_RATE_BLOCK; ++t) {
      turn(centre, static_cast<std::ptrdiff_t>(t), lay.size, turns[t], turns[FULL_RATE_BLOCK + t]);
    }
  }

  /// The band's full-rate samples from `first` (even) on, a block at a time.
  struct samples {
    samples(const band_on_grid& grid, std::ptrdiff_t first)
        : grid(grid),
          re(grid.lay.band_steps, grid.kernels, grid.z, 2, first),
          im(grid.lay.band_steps, grid.kernels, grid.z + 1, 2, first),
          position(first) {}
    /// The next `count` (<= FULL_RATE_BLOCK) samples into `out`. The phase
    /// is exact at every multiple of FULL_RATE_BLOCK and turned from there,
    /// so that a sample does not depend on where the work started.
    void next(double* out, std::size_t count) {
      const std::size_t even = count + count % 2;
      re.next(z_re, even);
      im.next(z_im, even);
      constexpr auto block = static_cast<std::ptrdiff_t>(FULL_RATE_BLOCK);
      for (std::size_t done = 0; done < count;) {
        const std::ptrdiff_t at = position + static_cast<std::ptrdiff_t>(done);
        const std::ptrdiff_t block_start = at - (((at % block) + block) % block);
        const auto offset = static_cast<std::size_t>(at - block_start);
        const std::size_t part = std::min(count - done, FULL_RATE_BLOCK - offset);
        double base_re, base_im;
        turn(grid.centre, block_start, grid.lay.size, base_re, base_im);
        grid.kernels.shift_up(z_re + done, z_im + done, out + done, part, base_re, base_im,
                              grid.turns + offset, grid.turns + FULL_RATE_BLOCK + offset);
        done += part;
      }
      position += static_cast<std::ptrdiff_t>(even);
    }
    const band_on_grid& grid;
    bring_up re, im;
    std::ptrdiff_t position;
    alignas(32) double z_re[FULL_RATE_BLOCK], z_im[FULL_RATE_BLOCK];
  };
};

/// Step 4b for the coarse contour samples [begin, end): the band's intensity
/// in natural-log units, ln(x) = 10 log10(x) ln(10) / 10, brought down to the
/// contour's coarse grid. With a `kept_band`, the band's samples within the
/// take that these contour samples stand for are kept there for step 4g.
void intensity_contour(const band_on_grid& grid, std::ptrdiff_t begin, std::ptrdiff_t end,
                       double* contour, double* kept_band) {
  const take_layout& lay = grid.lay;
  const auto factor = static_cast<std::ptrdiff_t>(lay.size / lay.contour_steps.coarse_size);
  const auto n = static_cast<std::ptrdiff_t>(lay.n);
  const std::ptrdiff_t own_begin = std::clamp<std::ptrdiff_t>(begin * factor, 0, n);
  const std::ptrdiff_t own_end = std::clamp<std::ptrdiff_t>(end * factor, 0, n);
  const enhance::sample_span span = enhance::full_rate_support(lay.contour_steps, begin, end);
  bring_down down(lay.contour_steps, grid.kernels, begin, end, contour + begin);
  const std::ptrdiff_t first = down.first_full_rate();
  auto band = std::make_unique<band_on_grid::samples>(grid, first);
  const auto size = static_cast<std::ptrdiff_t>(lay.size);
  for (std::ptrdiff_t position = first; position < span.end;) {
    const auto count =
        static_cast<std::size_t>(std::min<std::ptrdiff_t>(FULL_RATE_BLOCK, span.end - position));
    double* values = down.room(count);
    band->next(values, count);
    if (kept_band) {
      const std::ptrdiff_t from = std::max(position, own_begin);
      const std::ptrdiff_t to = std::min(position + static_cast<std::ptrdiff_t>(count), own_end);
      if (from < to)
        std::copy(values + (from - position), values + (to - position), kept_band + from);
    }
    grid.kernels.log_intensity(values, values, count);
    const auto wrapped = static_cast<std::size_t>(((position % size) + size) % size);
    if (wrapped + count > lay.unheard_begin && wrapped < lay.unheard_end) {
      for (std::size_t t = 0, i = wrapped; t < count; ++t, i = i + 1 == lay.size ? 0 : i + 1) {
        if (i >= lay.unheard_begin && i < lay.unheard_end) values[t] = 0;
      }
    }
    down.took();
    position += static_cast<std::ptrdiff_t>(count);
  }
}

/// Step 4c on the contour's coarse grid: its slow-to-fast modulations, with
/// step 4d's scale folded in (in place; `contour` holds coarse + 2 values).
void filter_modulations(const take_layout& lay, double* contour, const fft_plan& forward,
                        const fft_plan& backward) {
  forward.run(contour);
  const std::size_t coarse_bins = lay.contour_steps.coarse_size / 2 + 1;
  const std::size_t kept = lay.modulation_filter.size();
  for (std::size_t k = 0; k < kept; ++k) {
    contour[2 * k] *= lay.modulation_filter[k];
    contour[2 * k + 1] *= lay.modulation_filter[k];
  }
  std::fill(contour + 2 * kept, contour + 2 * coarse_bins, 0.0);
  backward.run(contour);
}

/// Steps 4d to 4g for the output samples [begin, end) (begin even), the
/// band made again: adds band * factor, less the band itself when
/// `less_band`, to `out`.
void add_deepened_band(const band_on_grid& grid, const double* filtered, bool less_band,
                       std::size_t begin, std::size_t end, double* out) {
  const take_layout& lay = grid.lay;
  auto band = std::make_unique<band_on_grid::samples>(grid, static_cast<std::ptrdiff_t>(begin));
  bring_up power(lay.contour_steps, grid.kernels, filtered, 1, static_cast<std::ptrdiff_t>(begin));
  alignas(32) double values[FULL_RATE_BLOCK], log_power[FULL_RATE_BLOCK];
  for (std::size_t position = begin; position < end; position += FULL_RATE_BLOCK) {
    const std::size_t count = std::min(FULL_RATE_BLOCK, end - position);
    band->next(values, count);
    power.next(log_power, count + count % 2);
    grid.kernels.add_deepened(values, log_power, grid.bd.ceiling, less_band ? 1.0 : 0.0,
                              out + position, count);
  }
}

/// Steps 4d to 4g of every band for the output samples [begin, end) (begin
/// even), from the kept bands (n samples each) and their filtered contours
/// (`contour_stride` apart), the bands in order for each sample.
void add_deepened_bands(const take_layout& lay, const vector_kernels& kernels,
                        const double* kept_bands, const double* contours,
                        std::size_t contour_stride, std::size_t begin, std::size_t end,
                        double* out) {
  std::vector<std::unique_ptr<bring_up>> powers;
  for (std::size_t b = 0; b < lay.bands.size(); ++b) {
    powers.push_back(std::make_unique<bring_up>(lay.contour_steps, kernels,
                                                contours + b * contour_stride, 1,
                                                static_cast<std::ptrdiff_t>(begin)));
  }
  alignas(32) double log_power[FULL_RATE_BLOCK];
  const double minus = lay.bands_tile ? 1.0 : 0.0;
  for (std::size_t position = begin; position < end; position += FULL_RATE_BLOCK) {
    const std::size_t count = std::min(FULL_RATE_BLOCK, end - position);
    for (std::size_t b = 0; b < lay.bands.size(); ++b) {
      powers[b]->next(log_power, count + count % 2);
      kernels.add_deepened(kept_bands + b * lay.n + position, log_power, lay.bands[b].ceiling,
                           minus, out + position, count);
    }
  }
}

/// Shares `count` items out among `threads`: the first item of share
/// `index`, a multiple of `multiple` (even, so that full-rate shares start on
/// a coarse sample).
std::size_t share_start(std::size_t count, unsigned threads, unsigned index, std::size_t multiple) {
  const std::size_t start = count * index / threads;
  return index == threads ? count : start - start % multiple;
}

/// Step 4 for every band, on the team's threads: each step is shared out by
/// time, so every output sample adds up its bands in the same order however
/// many threads there are.
void deepen_bands(const take_layout& lay, const double* kept, std::vector<double>& out) {
  const vector_kernels& kernels = enhance::active_kernels();
  const std::size_t band_coarse = lay.band_steps.coarse_size;
  const std::size_t contour_coarse = lay.contour_steps.coarse_size;
  // A band's grid for each thread where the threads make whole bands;
  // otherwise two, the next band made while this one's contour is filtered.
  std::vector<aligned_doubles> z, turns;
  for (unsigned g = 0; g < (lay.keeps_bands ? lay.threads : 2); ++g) {
    z.emplace_back(2 * band_coarse);
    turns.emplace_back(2 * FULL_RATE_BLOCK);
  }
  // One contour, or every band's (each on its own 64 bytes, as FFTW's plans
  // expect), and every band's samples within the take where they are kept.
  const std::size_t contour_stride = (contour_coarse + 2 + 7) / 8 * 8;
  const std::size_t band_count = lay.bands.size();
  aligned_doubles contours(contour_stride * (lay.keeps_bands ? band_count : 1));
  aligned_doubles kept_bands;
  if (lay.keeps_bands) kept_bands = aligned_doubles(lay.n * band_count);
  auto contour_of = [&](std::size_t b) {
    return contours.data() + (lay.keeps_bands ? b * contour_stride : 0);
  };
  auto kept_band_of = [&](std::size_t b) {
    return lay.keeps_bands ? kept_bands.data() + b * lay.n : nullptr;
  };
  const fft_plan band_inverse(transform_kind::complex_backward, band_coarse, z[0].data());
  const fft_plan contour_forward(transform_kind::real_forward, contour_coarse, contours.data());
  const fft_plan contour_backward(transform_kind::real_backward, contour_coarse, contours.data());

  // Contour samples whose every full-rate sample lies in the unheard padding
  // are 0; the others are shared out.
  const enhance::sample_span first_support = enhance::full_rate_support(lay.contour_steps, 0, 1);
  const auto factor = static_cast<std::ptrdiff_t>(lay.size / contour_coarse);
  const auto coarse_end = static_cast<std::ptrdiff_t>(contour_coarse);
  std::ptrdiff_t silent_begin = coarse_end, silent_end = coarse_end;
  if (lay.unheard_begin < lay.unheard_end) {
    const auto unheard_begin = static_cast<std::ptrdiff_t>(lay.unheard_begin);
    const auto unheard_end = static_cast<std::ptrdiff_t>(lay.unheard_end);
    silent_begin = (unheard_begin - first_support.begin + factor - 1) / factor;
    silent_end = (unheard_end - first_support.end) / factor + 1;
    silent_begin = std::max<std::ptrdiff_t>(silent_begin, 0);
    silent_end = std::min(silent_end, coarse_end);
    if (silent_end <= silent_begin) silent_begin = silent_end = coarse_end;
  }
  const std::size_t heard = static_cast<std::size_t>(silent_begin + (coarse_end - silent_end));
  // The k-th heard contour sample, skipping the silent ones.
  auto heard_sample = [&](std::size_t k) {
    const auto index = static_cast<std::ptrdiff_t>(k);
    return index < silent_begin ? index : index + (silent_end - silent_begin);
  };

  // Steps 4a to 4b for the heard contour samples [from, to): one run on
  // either side of the silent ones.
  auto make_contour = [&](const band_on_grid& grid, std::size_t from, std::size_t to,
                          double* contour, double* kept_band) {
    if (from == to) return;
    std::ptrdiff_t begin = heard_sample(from);
    const std::ptrdiff_t end = heard_sample(to - 1) + 1;
    if (begin < silent_begin && end > silent_end) {
      intensity_contour(grid, begin, silent_begin, contour, kept_band);
      begin = silent_end;
    }
    intensity_contour(grid, begin, end, contour, kept_band);
  };
  auto filter_contour = [&](double* contour) {
    std::fill(contour + silent_begin, contour + silent_end, 0.0);
    filter_modulations(lay, contour, contour_forward, contour_backward);
  };
  auto grid_of = [&](std::size_t b, std::size_t g) {
    const band& bd = lay.bands[b];
    return band_on_grid{lay,         kernels,        bd, (bd.first_bin + bd.last_bin) / 2,
                        z[g].data(), turns[g].data()};
  };

  if (lay.keeps_bands) {
    // Each thread makes whole bands, steps 4a to 4d, and then all share
    // steps 4e to 4g of every band by time: the threads seldom wait for one
    // another, which counts on a busy machine.
    worker_team::run(lay.threads, [&](worker_team& team, unsigned index) {
      const unsigned threads = team.size();
      team.share(index, [&](unsigned i) {
        for (std::size_t b = i; b < band_count; b += threads) {
          band_on_grid::make(lay, lay.bands[b], kept, z[i].data(), turns[i].data(), band_inverse);
          make_contour(grid_of(b, i), 0, heard, contour_of(b), kept_band_of(b));
          filter_contour(contour_of(b));
        }
      });
      team.share(index, [&](unsigned i) {
        const std::size_t from = share_start(lay.n, threads, i, FULL_RATE_BLOCK);
        const std::size_t to = share_start(lay.n, threads, i + 1, FULL_RATE_BLOCK);
        if (from < to) {
          add_deepened_bands(lay, kernels, kept_bands.data(), contours.data(), contour_stride, from,
                             to, out.data());
        }
      });
    });
    return;
  }

  // A long take: every step of a band shared by time, one band after another.
  worker_team::run(lay.threads, [&](worker_team& team, unsigned index) {
    const unsigned threads = team.size();
    team.alone(index, [&] {
      band_on_grid::make(lay, lay.bands[0], kept, z[0].data(), turns[0].data(), band_inverse);
    });
    for (std::size_t b = 0; b < band_count; ++b) {
      const band_on_grid grid = grid_of(b, b % 2);
      double* contour = contour_of(b);
      team.share(index, [&](unsigned i) {
        make_contour(grid, share_start(heard, threads, i, 1), share_start(heard, threads, i + 1, 1),
                     contour, nullptr);
      });
      // The last thread makes the next band while the first filters this one's contour.
      team.share(index, [&](unsigned i) {
        if (i == 0) filter_contour(contour);
        if (i == threads - 1 && b + 1 < band_count) {
          band_on_grid::make(lay, lay.bands[b + 1], kept, z[(b + 1) % 2].data(),
                             turns[(b + 1) % 2].data(), band_inverse);
        }
      });
      team.share(index, [&](unsigned i) {
        const std::size_t from = share_start(lay.n, threads, i, FULL_RATE_BLOCK);
        const std::size_t to = share_start(lay.n, threads, i + 1, FULL_RATE_BLOCK);
        if (from < to) add_deepened_band(grid, contour, lay.bands_tile, from, to, out.data());
      });
    }
  });
}

void check(bool ok, message_id what) {
  if (!ok) throw argument_failure(message_id::deepen_refused, {message(what)});
}

void check_take(std::span<const double> samples, double rate) {
  check(std::isfinite(rate) && rate > 0, message_id::rate_not_above_zero);
  // A corrupt float file can hold NaN or infinity; enhancing it would give
  // noise or silence that looks like a result.
  check(std::all_of(samples.begin(), samples.end(), [](double x) { return std::isfinite(x); }),
        message_id::samples_not_finite);
}

}  // namespace

void check_deepen_settings(const deepen_settings& s) {
  check(std::isfinite(s.enhancement_db) && s.enhancement_db >= 0,
        message_id::enhancement_below_zero);
  check(std::isfinite(s.from_hz) && s.from_hz >= 0, message_id::from_below_zero);
  check(std::isfinite(s.to_hz) && s.to_hz > s.from_hz, message_id::to_not_above_from);
  check(std::isfinite(s.slow_modulation_hz) && s.slow_modulation_hz > 0,
        message_id::slow_not_above_zero);
  check(std::isfinite(s.fast_modulation_hz) && s.fast_modulation_hz > 0,
        message_id::fast_not_above_zero);
  check(std::isfinite(s.band_smoothing_hz) && s.band_smoothing_hz >= 0,
        message_id::smoothing_below_zero);
}

std::uint64_t memory_to_deepen(std::size_t samples, double rate, const deepen_settings& settings,
                               unsigned threads) {
  check(std::isfinite(rate) && rate > 0, message_id::rate_not_above_zero);
  check_deepen_settings(settings);
  if (samples == 0) return 0;
  return bytes_needed(lay_out(samples, rate, settings, threads));
}

std::vector<double> deepen_band_modulation(std::span<const double> samples, double rate,
                                           const deepen_settings& settings, unsigned threads) {
  check_take(samples, rate);
  check_deepen_settings(settings);
  const std::size_t n = samples.size();
  if (n == 0) return {};
  const take_layout lay = lay_out(n, rate, settings, threads);

  const std::uint64_t needed = bytes_needed(lay) + sizeof(double) * n;
  const double seconds = static_cast<double>(n) / rate;
  const enhance::memory_share share(needed, seconds, rate);

  try {
    std::vector<double> out;
    const aligned_doubles kept = spectrum_and_base(lay, samples, out);
    deepen_bands(lay, kept.data(), out);
    return out;
  } catch (const std::bad_alloc&) {
    throw failure(enhance::ran_out_for_take(needed, seconds, rate));
  }
}

// --- Step 5: level -------------------------------------------------------------------

void level_for_band_file(std::span<double> sound) {
  double peak = 0;
  for (double x : sound) peak = std::max(peak, std::abs(x));
  if (peak == 0) return;
  double gain = std::min(0.99 / peak, std::pow(10, MAX_LEVELLING_GAIN_DB / 20));
  for (double& x : sound) x *= gain;
}

std::vector<double> enhance_for_band_file(std::span<const double> samples, double rate,
                                          const deepen_settings& settings, unsigned threads) {
  std::vector<double> out = deepen_band_modulation(samples, rate, settings, threads);
  level_for_band_file(out);
  return out;
}

}  // namespace lemtaro
