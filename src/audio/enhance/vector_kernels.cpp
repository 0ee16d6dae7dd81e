/*
 * Picks the fastest set of loops the processor can run, on first use, and keeps it in one atomic
 * pointer that force_kernels can replace.
 */
#include "audio/enhance/vector_kernels.h"

#include <atomic>

#include "audio/enhance/vector_kernels_parts.h"

namespace lemtaro::enhance {
namespace {

std::atomic<const vector_kernels*>& chosen() {
  static std::atomic<const vector_kernels*> kernels{runnable_kernels().front()};
  return kernels;
}

}  // namespace

const vector_kernels* avx2_kernels() {
  static const bool runs = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return runs ? &avx2_kernel_set() : nullptr;
}

std::vector<const vector_kernels*> runnable_kernels() {
  std::vector<const vector_kernels*> sets;
  if (const vector_kernels* fast = avx2_kernels()) sets.push_back(fast);
  sets.push_back(&portable_kernels());
  return sets;
}

const vector_kernels& active_kernels() { return *chosen().load(std::memory_order_relaxed); }

// Only the address is kept, so the set must live as long as it may be used.
void force_kernels(const vector_kernels& kernels) {
  chosen().store(&kernels, std::memory_order_relaxed);
}

}  // namespace lemtaro::enhance
