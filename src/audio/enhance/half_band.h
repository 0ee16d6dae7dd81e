// Changing the rate of narrow signals by factors of two.
//
// Praat makes each band, and filters each band's intensity contour, with
// transforms of the full length; these are most of its work. Both signals
// are narrow: a band is a few hundred hertz wide around its centre, and the
// modulation filter keeps nothing of the contour above a few hundred hertz.
// So the engine makes a band, shifted down to 0 Hz, with a short transform
// on a grid a few times coarser than its width, and brings the contour down
// to such a grid, filters it there with two short transforms, and brings it
// back. The rate is halved or doubled step by step with half-band filters
// that pass the narrow signal and reject what would fold onto it within a
// ripple far below a 16-bit step (see the engine for the figures). Everything is circular, as the
// full-length transforms are. The full-rate signals are never held whole: they are made, used and
// passed on a block at a time, so that a long take needs little memory.
#pragma once

#include <cstddef>
#include <vector>

#include "audio/enhance/vector_kernels.h"

namespace lemtaro::enhance {

/// One half-band filter: taps h[1], h[3], ..., h[2K-1] of a symmetric filter
/// whose middle tap is 1/2 and whose other even taps are 0. Its gain is 1 at
/// 0 Hz; it is flat (within the same ripple) up to `pass` of the rate and
/// `attenuation_db` down from 1/2 - `pass` on.
struct half_band {
  std::vector<double> odd_taps;
};

half_band design_half_band(double pass, double attenuation_db);

/// The half-band filters from a full-rate signal of `size` samples down to
/// the coarsest grid that keeps a signal reaching `reach_hz` intact.
struct rate_steps {
  std::vector<half_band> halvings;  // from the full rate down
  std::size_t coarse_size;          // samples on the coarsest grid
};

/// Halves the rate while it stays at least 4 times `reach_hz` (and the
/// grid at least 128 samples), with filters of the given attenuation.
rate_steps steps_down(double rate, std::size_t size, double reach_hz, double attenuation_db);

/// The full-rate samples [begin, end) that the coarse samples
/// [coarse_begin, coarse_end) of bring_down are made from.
struct sample_span {
  std::ptrdiff_t begin, end;
};
sample_span full_rate_support(const rate_steps& steps, std::ptrdiff_t coarse_begin,
                              std::ptrdiff_t coarse_end);

/// A level's samples [begin, begin + length), kept while they are needed.
struct level_samples {
  std::vector<double> storage;
  std::ptrdiff_t begin = 0;
  std::size_t length = 0;
  std::ptrdiff_t end() const { return begin + static_cast<std::ptrdiff_t>(length); }
  double* at(std::ptrdiff_t index) { return storage.data() + (index - begin); }
  /// Room for `count` more samples at the end; gives where they go.
  double* extend(std::size_t count);
  /// Forgets the samples before `index`.
  void drop_before(std::ptrdiff_t index);
};

/// Brings a circular signal on the coarse grid up to the full rate, giving
/// its samples in order from `first` (even; may be negative, as the signal
/// is circular). coarse[j * stride] is its sample j, 0 <= j < coarse_size.
class bring_up {
 public:
  bring_up(const rate_steps& steps, const vector_kernels& kernels, const double* coarse,
           std::size_t stride, std::ptrdiff_t first);
  /// The next `count` (even) samples.
  void next(double* out, std::size_t count);

 private:
  void fill(std::size_t level, std::ptrdiff_t from, std::ptrdiff_t until);

  const rate_steps& steps_;
  const vector_kernels& kernels_;
  const double* coarse_;
  std::size_t stride_;
  std::ptrdiff_t position_;
  std::vector<level_samples> levels_;  // levels_[l - 1] for l = 1..halvings
};

/// Brings a full-rate signal, given in order, down to the coarse grid, making
/// the coarse samples [coarse_begin, coarse_end) into `out`. It takes the
/// full-rate samples from first_full_rate() (even, at or just before the
/// begin of full_rate_support(steps, coarse_begin, coarse_end)) to that
/// span's end, written straight into its own buffer.
class bring_down {
 public:
  bring_down(const rate_steps& steps, const vector_kernels& kernels, std::ptrdiff_t coarse_begin,
             std::ptrdiff_t coarse_end, double* out);
  std::ptrdiff_t first_full_rate() const { return first_full_rate_; }
  /// Where the next `count` full-rate samples go; took() once they are there.
  double* room(std::size_t count);
  void took();
  /// The next `count` full-rate samples, copied in.
  void take(const double* samples, std::size_t count);

 private:
  void halve_available(std::size_t level);

  const rate_steps& steps_;
  const vector_kernels& kernels_;
  std::ptrdiff_t coarse_begin_, coarse_end_, first_full_rate_;
  double* out_;
  level_samples unchanged_;               // the input when the rate is not changed
  std::vector<level_samples> levels_;     // the input of each halving
  std::vector<std::ptrdiff_t> next_out_;  // the next sample each halving makes
  std::vector<std::ptrdiff_t> end_out_;   // where each halving stops
};

}  // namespace lemtaro::enhance
