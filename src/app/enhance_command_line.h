// lemtaro-enhance's command line, read by a plain function so that it can be
// tested without running the program:
//   lemtaro-enhance [options] TAKE.wav|FOLDER...
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/usage_error.h"
#include "audio/enhance/deepen.h"
#include "audio/take_order.h"

namespace lemtaro {

struct enhance_command_line {
  deepen_settings settings;
  std::optional<std::string> out_path;  // -o: the band file of the one take
  std::vector<std::string> inputs;      // takes and folders, in order
  unsigned jobs = 1;                    // takes enhanced at once (-j)
  std::optional<take_shard> shard;      // --shard K/N: only this share of the takes
  bool help = false;
};

/// Reads the arguments after the program's name; `cores` is the number of
/// jobs when -j is not given. Options take their value as "--from 3000",
/// "--from=3000" or, for -o and -j, "-j2"; after "--", and for "-", every
/// argument is an input. Throws usage_error naming the mistake: an unknown
/// option, a value missing or not a number (-j: a whole number from 1 to
/// 1024), no input, or settings out of range (check_deepen_settings). With
/// --help nothing else is checked.
enhance_command_line parse_enhance_command_line(const std::vector<std::string>& args,
                                                unsigned cores);

/// What --help prints.
std::string enhance_usage_text();

}  // namespace lemtaro
