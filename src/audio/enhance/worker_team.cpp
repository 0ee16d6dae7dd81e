#include "audio/enhance/worker_team.h"

#include <thread>
#include <vector>

namespace lemtaro::enhance {

void worker_team::fail(std::exception_ptr error) {
  std::lock_guard lock(error_mutex_);
  if (!error_) error_ = error;
  failed_.store(true);
}

void worker_team::run(unsigned threads, const std::function<void(worker_team&, unsigned)>& body) {
  if (threads < 1) threads = 1;
  worker_team team(threads);
  // A body that fails outside a step (a step's own failures are caught in
  // share) leaves the team: the others no longer wait for it at the
  // barrier, and its failure stops the steps of all.
  auto take_part = [&team, &body](unsigned index) {
    try {
      body(team, index);
    } catch (...) {
      team.fail(std::current_exception());
      team.barrier_.arrive_and_drop();
    }
  };
  {
    // Joined before the team's failure is looked at, whatever happened.
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (unsigned index = 1; index < threads; ++index) {
      try {
        helpers.emplace_back(take_part, index);
      } catch (...) {
        // A thread that could not start takes no part: the work is void, and
        // the others must not wait for it at the barrier.
        team.fail(std::current_exception());
        for (unsigned missing = index; missing < threads; ++missing)
          team.barrier_.arrive_and_drop();
        break;
      }
    }
    take_part(0);
  }
  if (team.error_) std::rethrow_exception(team.error_);
}

}  // namespace lemtaro::enhance
