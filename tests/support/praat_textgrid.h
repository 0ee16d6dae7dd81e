// A TextGrid as Praat itself reads it: the tests hold what lemtaro writes to
// the program it is written for.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace lemtaro::testing {

struct praat_interval {
  double from = 0, to = 0;
  std::string label;
};

/// What Praat reads from a TextGrid with one tier.
struct praat_tier {
  int tiers = 0;
  std::string name;
  std::vector<praat_interval> intervals;
};

inline std::string find_praat() { return find_on_path("praat"); }

constexpr const char* READ_TEXTGRID_SCRIPT = R"(form Read
  sentence Path
endform
Read from file: path$
tiers = Get number of tiers
name$ = Get tier name: 1
intervals = Get number of intervals: 1
writeInfoLine: tiers
appendInfoLine: name$
for i to intervals
  left = Get start time of interval: 1, i
  right = Get end time of interval: 1, i
  label$ = Get label of interval: 1, i
  appendInfoLine: fixed$(left, 6), " ", fixed$(right, 6), " ", label$
endfor
)";

/// Reads `textgrid` with Praat (`Read from file:` in `praat --run`); fails the
/// test when Praat is missing or cannot read it.
inline praat_tier read_with_praat(const std::filesystem::path& textgrid) {
  praat_tier tier;
  const std::string praat = find_praat();
  EXPECT_FALSE(praat.empty()) << "praat is not on PATH: TextGrids are read back with Praat "
                                 "(install Debian's package praat, see tools/install-deps.sh)";
  if (praat.empty()) return tier;
  const temp_dir scratch;
  const std::filesystem::path script = scratch.path / "read.praat";
  write_file(script, READ_TEXTGRID_SCRIPT);
  const process_result r =
      run_process({praat, "--run", script.string(), std::filesystem::absolute(textgrid).string()},
                  scratch.path);
  EXPECT_EQ(r.exit_status, 0) << "Praat cannot read " << textgrid << ":\n" << r.err;
  std::istringstream out(r.out);
  out >> tier.tiers;
  out.ignore();
  std::getline(out, tier.name);
  for (std::string line; std::getline(out, line);) {
    std::istringstream fields(line);
    praat_interval i;
    fields >> i.from >> i.to;
    fields.ignore();
    std::getline(fields, i.label);
    tier.intervals.push_back(i);
  }
  return tier;
}

}  // namespace lemtaro::testing
