#include "audio/enhance/fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "core/message.h"

namespace lemtaro::enhance {
namespace {

// FFTW's planner, and destroying plans, are not thread-safe.
std::mutex& planner_mutex() {
  static std::mutex mutex;
  return mutex;
}

/// Plans of everyday take lengths (up to about 47 s at 22050 Hz) are kept
/// for the life of the program: takes come one after another at one length.
/// Longer ones go with their call, and their tables with them.
constexpr std::size_t LARGEST_KEPT_PLAN = std::size_t{1} << 20;

struct plan_deleter {
  void operator()(void* plan) const {
    std::lock_guard lock(planner_mutex());
    fftw_destroy_plan(static_cast<fftw_plan>(plan));
  }
};

struct kept_plans {
  std::mutex mutex;
  std::map<std::pair<transform_kind, std::size_t>, std::shared_ptr<void>> plans;
};

kept_plans& kept() {
  planner_mutex();          // made first, so that it outlives the kept plans
  static kept_plans plans;  // destroyed when the program ends, after every call
  return plans;
}

std::shared_ptr<void> make_plan(transform_kind kind, std::size_t size, double* array) {
  const int n = static_cast<int>(size);
  auto* complex = reinterpret_cast<fftw_complex*>(array);
  fftw_plan plan = nullptr;
  {
    std::lock_guard lock(planner_mutex());
    switch (kind) {
      case transform_kind::real_forward:
        plan = fftw_plan_dft_r2c_1d(n, array, complex, FFTW_ESTIMATE);
        break;
      case transform_kind::real_backward:
        plan = fftw_plan_dft_c2r_1d(n, complex, array, FFTW_ESTIMATE);
        break;
      case transform_kind::complex_backward:
        plan = fftw_plan_dft_1d(n, complex, complex, FFTW_BACKWARD, FFTW_ESTIMATE);
        break;
    }
  }
  if (!plan) throw failure(message_id::cannot_plan_transform, {std::to_string(size)});
  return std::shared_ptr<void>(plan, plan_deleter());
}

}  // namespace

void aligned_doubles::release::operator()(double* p) const { std::free(p); }

aligned_doubles::aligned_doubles(std::size_t count) : count_(count) {
  constexpr std::size_t alignment = 64;
  if (count > (std::numeric_limits<std::size_t>::max() - alignment) / sizeof(double))
    throw std::bad_alloc();
  std::size_t bytes =
      (std::max<std::size_t>(count, 1) * sizeof(double) + alignment - 1) / alignment * alignment;
  values_.reset(static_cast<double*>(std::aligned_alloc(alignment, bytes)));
  if (!values_) throw std::bad_alloc();
}

fft_plan::fft_plan(transform_kind kind, std::size_t size, double* array) : kind_(kind) {
  if (size > LARGEST_KEPT_PLAN) {
    plan_ = make_plan(kind, size, array);
    return;
  }
  kept_plans& cache = kept();
  std::lock_guard lock(cache.mutex);
  std::shared_ptr<void>& entry = cache.plans[{kind, size}];
  if (!entry) entry = make_plan(kind, size, array);
  plan_ = entry;
}

void fft_plan::run(double* array) const {
  auto plan = static_cast<fftw_plan>(plan_.get());
  auto* complex = reinterpret_cast<fftw_complex*>(array);
  switch (kind_) {
    case transform_kind::real_forward:
      fftw_execute_dft_r2c(plan, array, complex);
      break;
    case transform_kind::real_backward:
      fftw_execute_dft_c2r(plan, complex, array);
      break;
    case transform_kind::complex_backward:
      fftw_execute_dft(plan, complex, complex);
      break;
  }
}

}  // namespace lemtaro::enhance
