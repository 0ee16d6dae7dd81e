// The engine's threads: every share of every step done once, and a failure
// on any thread, within a step or between steps, back on the caller's with
// no thread left running.

#include "audio/enhance/worker_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace lemtaro::enhance {
namespace {

TEST(worker_team, every_thread_does_its_share_of_every_step_and_one_step_ends_before_the_next) {
  for (unsigned threads : {1u, 2u, 5u}) {
    constexpr int STEPS = 6;
    std::vector<std::atomic<int>> shares(STEPS * threads);
    std::atomic<int> alone_runs{0};
    std::atomic<bool> overlapped{false};
    worker_team::run(threads, [&](worker_team& team, unsigned index) {
      for (int step = 0; step < STEPS; ++step) {
        team.share(index, [&](unsigned i) {
          // Every share of the step before must be done already.
          for (unsigned t = 0; step > 0 && t < threads; ++t)
            overlapped = overlapped || shares[(step - 1) * threads + t] != 1;
          ++shares[step * threads + i];
        });
        team.alone(index, [&] { ++alone_runs; });
      }
    });
    for (std::size_t s = 0; s < shares.size(); ++s) EXPECT_EQ(shares[s], 1) << threads << " " << s;
    EXPECT_EQ(alone_runs, STEPS) << threads << " threads";
    EXPECT_FALSE(overlapped) << threads << " threads";
  }
}

struct failure_case {
  unsigned threads;
  unsigned failing_thread;
  int failing_step;
};

TEST(worker_team, a_failure_on_any_thread_comes_back_to_the_caller_and_stops_the_later_steps) {
  const failure_case cases[] = {{2, 1, 0}, {2, 0, 2}, {2, 1, 3}, {3, 2, 1}, {1, 0, 1}};
  for (const failure_case& c : cases) {
    const std::string expected =
        "step " + std::to_string(c.failing_step) + " on thread " + std::to_string(c.failing_thread);
    std::atomic<int> later_steps{0};
    try {
      worker_team::run(c.threads, [&](worker_team& team, unsigned index) {
        for (int step = 0; step < 4; ++step) {
          team.share(index, [&](unsigned i) {
            if (step > c.failing_step) ++later_steps;
            if (step == c.failing_step && i == c.failing_thread)
              throw std::runtime_error("step " + std::to_string(step) + " on thread " +
                                       std::to_string(i));
          });
        }
      });
      ADD_FAILURE() << expected << ": no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), expected);
    }
    EXPECT_EQ(later_steps, 0) << expected;
  }
}

struct outside_case {
  const char* what;
  unsigned threads;
  unsigned failing_thread;
  int steps_before;  // the steps the failing thread goes through before it throws
};

TEST(worker_team, a_failure_between_steps_comes_back_to_the_caller_and_no_thread_waits_for_ever) {
  constexpr int STEPS = 4;
  const outside_case cases[] = {
      {"the caller's thread before any step", 3, 0, 0},
      {"a helper before any step", 3, 2, 0},
      {"a helper between two steps", 2, 1, 2},
      {"the caller's thread after the last step", 2, 0, STEPS},
      {"the only thread", 1, 0, 1},
  };
  for (const outside_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<int> later_steps{0};
    try {
      worker_team::run(c.threads, [&](worker_team& team, unsigned index) {
        for (int step = 0; step < STEPS; ++step) {
          if (index == c.failing_thread && step == c.steps_before)
            throw std::runtime_error("between steps");
          team.share(index, [&](unsigned) {
            if (step > c.steps_before) ++later_steps;
          });
        }
        if (index == c.failing_thread) throw std::runtime_error("between steps");
      });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "between steps");
    }
    EXPECT_EQ(later_steps, 0);
  }
}

}  // namespace
}  // namespace lemtaro::enhance
