// The link between the file built for AVX2 and the rest of the engine. The
// AVX2 loops compute the samples left over after their last full vector
// themselves, with the same fused operations and SLEEF functions as their
// vector lanes, never with the portable loops: a sample's value must not
// depend on where a block of work starts, so that the result is the same
// however the work is shared among threads.
#pragma once

namespace lemtaro::enhance {

/// The AVX2 set; defined in the file built for AVX2, and called only where
/// the processor has AVX2 and FMA (avx2_kernels).
struct vector_kernels;
const vector_kernels& avx2_kernel_set();

}  // namespace lemtaro::enhance
