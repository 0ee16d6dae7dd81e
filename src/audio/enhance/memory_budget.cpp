/*
 * Measures the memory left and shares it out among takes running side by side. A memory_share
 * books its bytes in shared_out under shares_mutex, waiting on share_released while other shares
 * leave too little, and its destructor gives them back. A per-thread figure lets a smaller share
 * inside a larger one pass without booking.
 */
#include "audio/enhance/memory_budget.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>

namespace lemtaro::enhance {
namespace {

constexpr std::uint64_t NOT_PRETENDING = std::numeric_limits<std::uint64_t>::max();
std::atomic<std::uint64_t> pretended_free{NOT_PRETENDING};

/// A "Name: N kB" figure of a /proc file, in bytes; nullopt when absent.
std::optional<std::uint64_t> kilobytes_figure(const char* file, const std::string& name) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // Matches only at the start of a line, and the colon keeps a longer name from matching.
    if (line.rfind(name + ":", 0) != 0) continue;
    std::istringstream fields(line.substr(name.size() + 1));
    std::uint64_t kilobytes = 0;
    if (fields >> kilobytes) return kilobytes * 1024;
  }
  return std::nullopt;
}

// The shares of the takes under way.
std::mutex shares_mutex;
std::condition_variable share_released;
std::uint64_t shared_out = 0;
// The share this thread holds, if any.
thread_local std::uint64_t held_on_this_thread = 0;

// Adds half of 2^20 before the shift, so the figure is rounded to the nearest.
std::string megabytes(std::uint64_t bytes) {
  return std::to_string((bytes + (std::uint64_t{1} << 19)) >> 20);
}

/// A take's length as its messages give it: whole seconds from 10 s on,
/// tenths below.
std::string seconds_text(double seconds) {
  std::ostringstream text;
  text << (seconds >= 10 ? std::round(seconds) : std::round(seconds * 10) / 10);
  return text.str();
}

// A stream writes 22050 where std::to_string would write 22050.000000.
std::string rate_text(double rate) {
  std::ostringstream text;
  text << rate;
  return text.str();
}

}  // namespace

std::uint64_t free_memory_bytes() {
  if (std::uint64_t pretended = pretended_free.load(); pretended != NOT_PRETENDING)
    return pretended;
  // Without the figure memory counts as unlimited, so that no take is refused for want of a
  // measurement.
  std::uint64_t free = kilobytes_figure("/proc/meminfo", "MemAvailable")
                           .value_or(std::numeric_limits<std::uint64_t>::max());
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    std::uint64_t used = kilobytes_figure("/proc/self/status", "VmSize").value_or(0);
    // Use above the limit gives 0 instead of wrapping round to a huge number.
    std::uint64_t left = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
    free = std::min(free, left);
  }
  return free;
}

void pretend_free_memory_for_testing(std::optional<std::uint64_t> bytes) {
  pretended_free.store(bytes.value_or(NOT_PRETENDING));
}

std::optional<message> refusal_for_take(std::uint64_t needed, std::uint64_t free, double seconds,
                                        double rate) {
  if (needed <= free) return std::nullopt;
  return message(message_id::take_needs_more_memory,
                 {seconds_text(seconds), rate_text(rate), megabytes(needed), megabytes(free)});
}

memory_share::memory_share(std::uint64_t needed, double seconds, double rate)
    : held_(needed), outer_on_this_thread_(held_on_this_thread) {
  if (needed <= held_on_this_thread) {
    held_ = 0;
    return;
  }
  std::unique_lock lock(shares_mutex);
  // What the others hold is partly allocated already and so counted twice;
  // that errs towards waiting, never towards running out.
  auto left_beside_others = [] {
    const std::uint64_t free = free_memory_bytes();
    return free > shared_out ? free - shared_out : 0;
  };
  // With 1000 MB free and 600 shared out, a take of 500 waits, as 400 are left. Once nothing is
  // shared out the wait ends even if the take does not fit, so that it is refused below and does
  // not wait for ever.
  share_released.wait(lock, [&] { return shared_out == 0 || needed <= left_beside_others(); });
  if (auto refusal = refusal_for_take(needed, left_beside_others(), seconds, rate))
    throw failure(*refusal);
  // Booked under the same lock as the check, so no other take can claim the memory in between.
  shared_out += needed;
  held_on_this_thread = needed;
}

memory_share::~memory_share() {
  if (held_ == 0) return;
  // The figure belongs to the thread, so a share must be destroyed on the thread that made it,
  // inner shares first.
  held_on_this_thread = outer_on_this_thread_;
  {
    std::lock_guard lock(shares_mutex);
    shared_out -= held_;
  }
  // Waiting takes need different amounts, so each must check again.
  share_released.notify_all();
}

message ran_out_for_take(std::uint64_t needed, double seconds, double rate) {
  return message(message_id::memory_ran_out,
                 {seconds_text(seconds), rate_text(rate), megabytes(needed)});
}

}  // namespace lemtaro::enhance
