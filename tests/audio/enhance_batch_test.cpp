// How lemtaro-enhance shares the machine among the takes of a batch.
#include "audio/enhance_batch.h"

#include <gtest/gtest.h>

namespace lemtaro::enhance {
namespace {

struct plan_case {
  unsigned asked;
  std::size_t takes;
  unsigned cores;
  unsigned takes_at_once, threads_per_take;
};

TEST(plan_jobs, never_more_takes_at_once_than_takes_nor_threads_per_take_than_cores) {
  const plan_case cases[] = {
      {2, 200, 2, 2, 1},     // the default: one take per core
      {8, 3, 4, 3, 2},       // fewer takes share the jobs left
      {2, 1, 2, 1, 2},       // one take gets the cores
      {1024, 1, 2, 1, 2},    // however many jobs are asked for
      {1024, 2, 16, 2, 16},  // up to the cores each
      {1, 5, 8, 1, 1},       // one job: one take at a time on one thread
      {4, 0, 2, 1, 2},       // nothing to do
  };
  for (const plan_case& c : cases) {
    const job_plan plan = plan_jobs(c.asked, c.takes, c.cores);
    EXPECT_EQ(plan.takes_at_once, c.takes_at_once)
        << "-j " << c.asked << ", " << c.takes << " takes, " << c.cores << " cores";
    EXPECT_EQ(plan.threads_per_take, c.threads_per_take)
        << "-j " << c.asked << ", " << c.takes << " takes, " << c.cores << " cores";
  }
}

}  // namespace
}  // namespace lemtaro::enhance
