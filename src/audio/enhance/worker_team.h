// A few threads working through the same steps together: each step is
// shared out among them, and all finish one before any starts the next.
// A failure on any thread, within a step or between steps, stops the work on
// all of them and comes back to the caller as the exception it was; no
// thread is ever left running.
#pragma once

#include <atomic>
#include <barrier>
#include <exception>
#include <functional>
#include <mutex>

namespace lemtaro::enhance {

class worker_team {
 public:
  /// The thread `index` (0 .. size - 1) does its share of a step.
  template <typename Work>
  void share(unsigned index, Work work) {
    if (!failed_.load()) {
      try {
        work(index);
      } catch (...) {
        fail(std::current_exception());
      }
    }
    barrier_.arrive_and_wait();
  }

  /// Thread 0 alone does a step; the others wait for it.
  template <typename Work>
  void alone(unsigned index, Work work) {
    share(index, [&](unsigned i) {
      if (i == 0) work();
    });
  }

  unsigned size() const { return size_; }

  /// Runs `body(team, index)` on `threads` threads (the caller's among them)
  /// and waits for all; rethrows the first failure. Every thread's body goes
  /// through the same steps (share and alone, in the same order).
  static void run(unsigned threads, const std::function<void(worker_team&, unsigned)>& body);

 private:
  explicit worker_team(unsigned threads) : size_(threads), barrier_(threads) {}
  void fail(std::exception_ptr error);

  unsigned size_;
  std::barrier<> barrier_;
  std::atomic<bool> failed_{false};
  std::mutex error_mutex_;
  std::exception_ptr error_;
};

}  // namespace lemtaro::enhance
