// The window-free parts of lemtaro-enhance: where the band files of the
// takes a command line names go, which of them must be refused before any
// work, how the cores are shared, and running the takes side by side with
// their reports in order. The takes themselves come from take_inputs.h.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/enhance/deepen.h"

namespace lemtaro::enhance {

/// A set of inputs that would overwrite a take or one another: nothing is
/// done.
struct batch_refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// The band file of each take (`out_path` for a single take, else beside it
/// as band_path gives). Throws batch_refusal when a band file would be an
/// input (-o naming a take, or a link to it), two takes would write the same
/// band file, naming both, or a band file's path holds something that is
/// not a band file (band_place_of: it may be a take).
std::vector<std::string> band_files_for(const std::vector<std::string>& takes,
                                        const std::optional<std::string>& out_path);

/// How a batch shares the machine: the takes enhanced at once, and the
/// threads each of them is given.
struct job_plan {
  unsigned takes_at_once = 1;
  unsigned threads_per_take = 1;
};

/// The plan for `asked` jobs (-j) over `takes` takes on `cores` cores: no
/// more takes at once than there are takes; fewer takes than jobs share out
/// the jobs left within each take, but one take never gets more threads than
/// there are cores (each thread adds to the memory a take needs).
job_plan plan_jobs(unsigned asked, std::size_t takes, unsigned cores);

/// Why a take at `rate` Hz cannot be enhanced with `settings`: its enhanced
/// band starts at or above its Nyquist frequency. Nothing when it can.
std::optional<std::string> band_beyond_nyquist(const deepen_settings& settings, double rate);

/// Runs work(i) for every i < count on `jobs` threads and calls report(i)
/// on the caller's thread in order of i, each as soon as it and all before
/// it are done; progress(done) after each work item finishes. A work item
/// that throws stops the run: no work starts after it, the items done by
/// then are reported in order up to the first that is not, and its
/// exception is rethrown here once every thread has stopped. A report or progress that throws stops
/// the run as well, the work under way finishing first.
void run_in_order(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
                  const std::function<void(std::size_t)>& report,
                  const std::function<void(std::size_t)>& progress = {});

}  // namespace lemtaro::enhance
