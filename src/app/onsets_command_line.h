// The command line of lemtaro-onsets, read apart from its main file so that
// tests can read it in-process.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/take_order.h"

namespace lemtaro {

extern const char* const ONSETS_USAGE;

struct onsets_options {
  std::vector<std::string> inputs;  // takes and folders, as given
  unsigned jobs = 1;
  bool textgrids = false;
  std::optional<take_shard> shard;
  bool help = false;
};

/// A mistake on the command line, said in one line: nothing is done.
struct onsets_usage_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Reads lemtaro-onsets' arguments (without the program's name); `jobs` is
/// the number of takes worked on at once unless -j says otherwise. Throws
/// onsets_usage_error.
onsets_options parse_onsets_options(const std::vector<std::string>& args, unsigned jobs);

}  // namespace lemtaro
