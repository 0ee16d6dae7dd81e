#include "analysis/spectrogram.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace lemtaro {
namespace {

struct fftw_free_deleter {
  void operator()(void* p) const { fftwf_free(p); }
};
template <typename T>
using fftw_array = std::unique_ptr<T[], fftw_free_deleter>;

template <typename T>
fftw_array<T> fftw_allocate(std::size_t n) {
  auto* p = static_cast<T*>(fftwf_malloc(sizeof(T) * n));
  if (!p) throw std::bad_alloc();
  return fftw_array<T>(p);
}

/// One plan per transform size, made once and kept until the program ends:
/// FFTW's planner is not thread-safe, executing a plan on arrays of one's own
/// is. The single-precision library is apart from the enhancement engine's,
/// so the two planners never meet.
struct plan_cache {
  std::mutex planner;
  std::map<int, fftwf_plan> plans;
  ~plan_cache() {
    for (auto& [size, plan] : plans) {
      if (plan) fftwf_destroy_plan(plan);
    }
  }
};

fftwf_plan plan_for(int size) {
  static plan_cache cache;
  const std::lock_guard lock(cache.planner);
  fftwf_plan& plan = cache.plans[size];
  if (!plan) {
    auto in = fftw_allocate<float>(static_cast<std::size_t>(size));
    auto out = fftw_allocate<fftwf_complex>(static_cast<std::size_t>(size / 2 + 1));
    plan = fftwf_plan_dft_r2c_1d(size, in.get(), out.get(), FFTW_ESTIMATE);
    if (!plan) throw std::runtime_error("cannot plan a transform of " + std::to_string(size));
  }
  return plan;
}

int next_power_of_two(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

}  // namespace

spectrogram make_spectrogram(std::span<const float> samples, int rate, int columns) {
  if (rate <= 0) throw std::invalid_argument("the spectrogram needs a positive rate");
  spectrogram result;
  if (columns <= 0) return result;
  const int window = std::max(16, static_cast<int>(std::lround(rate * SPECTROGRAM_WINDOW_SECONDS)));
  // The window padded with zeros to a power of two: bins about 90 Hz apart
  // at 22050 Hz, finer than the window resolves.
  const int size = next_power_of_two(window);
  const double top_hz = std::min(SPECTROGRAM_TOP_HZ, rate / 2.0);
  result.columns = columns;
  result.rows = static_cast<int>(std::floor(top_hz * size / rate)) + 1;
  result.top_hz = (result.rows - 1) * static_cast<double>(rate) / size;
  result.db.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(result.rows),
                   SPECTROGRAM_FLOOR_DB);

  std::vector<float> hann(static_cast<std::size_t>(window));
  double window_sum = 0;
  for (int i = 0; i < window; ++i) {
    hann[static_cast<std::size_t>(i)] =
        static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / window));
    window_sum += hann[static_cast<std::size_t>(i)];
  }
  // A full-scale sine gives a peak of window_sum / 2 in its bin: 0 dB.
  const double full_scale_power = window_sum * window_sum / 4;
  const auto floor_power =
      static_cast<float>(full_scale_power * std::pow(10.0, SPECTROGRAM_FLOOR_DB / 10.0));
  const auto to_full_scale = static_cast<float>(1 / full_scale_power);

  const fftwf_plan plan = plan_for(size);
  auto in = fftw_allocate<float>(static_cast<std::size_t>(size));
  auto out = fftw_allocate<fftwf_complex>(static_cast<std::size_t>(size / 2 + 1));
  const auto n = static_cast<std::ptrdiff_t>(samples.size());
  for (int c = 0; c < columns; ++c) {
    const auto centre = static_cast<std::ptrdiff_t>((c + 0.5) * static_cast<double>(n) / columns);
    const std::ptrdiff_t start = centre - window / 2;
    std::fill(in.get(), in.get() + size, 0.0f);
    bool any = false;
    for (int i = 0; i < window; ++i) {
      const std::ptrdiff_t at = start + i;
      if (at < 0 || at >= n) continue;
      const float s = samples[static_cast<std::size_t>(at)];
      in[static_cast<std::size_t>(i)] = s * hann[static_cast<std::size_t>(i)];
      any = any || s != 0.0f;
    }
    if (!any) continue;  // silence is the floor, with no transform
    fftwf_execute_dft_r2c(plan, in.get(), out.get());
    float* column = result.db.data() + static_cast<std::size_t>(c) * result.rows;
    for (int r = 0; r < result.rows; ++r) {
      const float re = out[static_cast<std::size_t>(r)][0];
      const float im = out[static_cast<std::size_t>(r)][1];
      const float power = std::max(re * re + im * im, floor_power);
      column[r] = 10 * std::log10(power * to_full_scale);
    }
  }
  return result;
}

}  // namespace lemtaro
