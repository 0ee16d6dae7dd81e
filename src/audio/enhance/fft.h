// Arrays and transforms for the engine: aligned arrays that we allocate
// ourselves, so that running out of memory is an exception and never one of
// FFTW's aborts, and FFTW plans made on them, kept for the sizes that come
// again and again. Only the engine includes fftw3.h.
#pragma once

#include <cstddef>
#include <memory>

namespace lemtaro::enhance {

/// `count` doubles aligned to 64 bytes, uninitialised. Throws std::bad_alloc
/// when there is no memory for them.
class aligned_doubles {
 public:
  aligned_doubles() = default;
  explicit aligned_doubles(std::size_t count);
  double* data() const { return values_.get(); }
  std::size_t size() const { return count_; }

 private:
  struct release {
    void operator()(double* p) const;
  };
  std::unique_ptr<double, release> values_;
  std::size_t count_ = 0;
};

/// Transforms done in place, unnormalised.
enum class transform_kind {
  real_forward,      // size reals -> size/2+1 complex values (array of size+2 doubles)
  real_backward,     // size/2+1 complex values -> size reals, destroying its input
  complex_backward,  // size complex values (2 size doubles), e^(+2 pi i k t / size)
};

/// A plan for one transform, usable from several threads at once on any
/// array aligned as aligned_doubles gives them.
class fft_plan {
 public:
  /// Plans on `array` (which the plan does not change) or takes the kept
  /// plan. Throws a failure when FFTW cannot plan it.
  fft_plan(transform_kind kind, std::size_t size, double* array);
  void run(double* array) const;

 private:
  transform_kind kind_;
  std::shared_ptr<void> plan_;
};

}  // namespace lemtaro::enhance
