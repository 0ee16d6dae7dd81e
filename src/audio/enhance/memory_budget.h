// Whether a take fits in the memory left: the engine refuses, before it
// starts, a take it could not finish, instead of running the machine out of
// memory halfway.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lemtaro::enhance {

/// The bytes this process can still take: the kernel's MemAvailable, and no
/// more than its address-space limit (RLIMIT_AS) leaves, if one is set.
std::uint64_t free_memory_bytes();

/// Makes free_memory_bytes give `bytes` instead (nullopt: measure again), so
/// that tests can act out a machine with more or less memory.
void pretend_free_memory_for_testing(std::optional<std::uint64_t> bytes);

/// "the take of 600 s at 22050 Hz needs about 380 MB to enhance, but only
/// 200 MB are free", or nothing when `needed` fits in `free`.
std::optional<std::string> refusal_for_take(std::uint64_t needed, std::uint64_t free,
                                            double seconds, double rate);

/// "the memory ran out while enhancing the take of 600 s at 22050 Hz
/// (it needs about 380 MB)".
std::string ran_out_for_take(std::uint64_t needed, double seconds, double rate);

}  // namespace lemtaro::enhance
