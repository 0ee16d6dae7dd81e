// The window-free parts of lemtaro-enhance: which files a command line
// names, where their band files go, which of them must be refused before
// any work, and running the takes side by side with their reports in order.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/enhance/deepen.h"

namespace lemtaro::enhance {

/// One file to enhance, or one named only to be skipped (`skipped` says why).
struct batch_input {
  std::string take;
  std::optional<std::string> skipped;
};

/// The files the arguments name, in their order: a file as it is, but one
/// whose name ends in "_band.wav" is skipped (it is a band file); a folder
/// gives the takes (*.wav, not band files) in it and below it, sorted by
/// path. A name that is neither is kept, for reading it to report it.
std::vector<batch_input> collect_inputs(const std::vector<std::string>& args);

/// A set of inputs that would overwrite a take or one another: nothing is
/// done.
struct batch_refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// The band file of each take (`out_path` for a single take, else beside it
/// as band_path gives). Throws batch_refusal when a band file would be an
/// input (-o naming a take, or a link to it) or two takes would write the
/// same band file, naming both.
std::vector<std::string> band_files_for(const std::vector<std::string>& takes,
                                        const std::optional<std::string>& out_path);

/// Why a take at `rate` Hz cannot be enhanced with `settings`: its enhanced
/// band starts at or above its Nyquist frequency. Nothing when it can.
std::optional<std::string> band_beyond_nyquist(const deepen_settings& settings, double rate);

/// Runs work(i) for every i < count on `jobs` threads and calls report(i)
/// on the caller's thread in order of i, each as soon as it and all before
/// it are done; progress(done) after each work item finishes.
void run_in_order(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
                  const std::function<void(std::size_t)>& report,
                  const std::function<void(std::size_t)>& progress = {});

}  // namespace lemtaro::enhance
