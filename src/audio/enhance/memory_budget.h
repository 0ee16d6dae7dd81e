// Whether a take fits in the memory left: the engine refuses, before it
// starts, a take it could not finish, instead of running the machine out of
// memory halfway.
#pragma once

#include <cstdint>
#include <optional>

#include "core/message.h"

namespace lemtaro::enhance {

/// The bytes this process can still take: the kernel's MemAvailable, and no
/// more than its address-space limit (RLIMIT_AS) leaves, if one is set.
std::uint64_t free_memory_bytes();

/// Makes free_memory_bytes give `bytes` instead (nullopt: measure again), so
/// that tests can act out a machine with more or less memory.
void pretend_free_memory_for_testing(std::optional<std::uint64_t> bytes);

/// "the take of 600 s at 22050 Hz needs about 380 MB to enhance, but only
/// 200 MB are free", or nothing when `needed` fits in `free`.
std::optional<message> refusal_for_take(std::uint64_t needed, std::uint64_t free, double seconds,
                                        double rate);

/// This process's share of memory for one take's work, held until it is
/// destroyed. Takes enhanced side by side each hold one, and a new take is
/// checked against the free memory less the others' shares: when it does
/// not fit beside them it waits for them to finish, and it is refused (with
/// refusal_for_take's words) only when it would not fit with no other take
/// under way. Without this, several long takes started at once could each
/// pass the check and together run the machine out of memory.
///
/// A share asked for on a thread that already holds a larger one is covered
/// by it: a batch takes one share for the whole of a file (reading,
/// enhancing and writing), and the engine's own share within it neither
/// waits for nor counts the same memory twice.
class memory_share {
 public:
  memory_share(std::uint64_t needed, double seconds, double rate);
  ~memory_share();
  memory_share(const memory_share&) = delete;
  memory_share& operator=(const memory_share&) = delete;

 private:
  std::uint64_t held_;  // 0 when covered by an outer share
  std::uint64_t outer_on_this_thread_;
};

/// "the memory ran out while enhancing the take of 600 s at 22050 Hz
/// (it needs about 380 MB)".
message ran_out_for_take(std::uint64_t needed, double seconds, double rate);

}  // namespace lemtaro::enhance
