// The portable loops by name, so that the AVX2 build finishes the few
// samples that do not fill a vector with them.
#pragma once

#include <cstddef>

namespace lemtaro::enhance {

void halve_rate_portable(const double* odd_taps, std::size_t taps, const double* in, double* out,
                         std::size_t count);
void double_rate_portable(const double* odd_taps, std::size_t taps, const double* in, double* out,
                          std::size_t count);
void shift_up_portable(const double* z_re, const double* z_im, double* out, std::size_t count,
                       double base_re, double base_im, const double* step_re,
                       const double* step_im);
void log_intensity_portable(const double* band, double* out, std::size_t count);
void add_deepened_portable(const double* band, const double* log_power, double ceiling,
                           double minus, double* sum, std::size_t count);

/// The AVX2 set; defined in the file built for AVX2, called only where the
/// processor has it.
struct vector_kernels;
const vector_kernels& avx2_kernel_set();

}  // namespace lemtaro::enhance
