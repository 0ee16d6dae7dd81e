// The takes a command line names, for the tools that work on takes outside
// the program (lemtaro-enhance and the like): files as they are named,
// folders searched for the takes in them and below them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "audio/take_order.h"

namespace lemtaro {

/// One file named by the command line: a take to work on, one passed over
/// (`skipped` says why), or a folder or file that could not be read
/// (`unreadable` is the message naming it: a failure of the run).
struct take_input {
  std::string take;
  std::optional<std::string> skipped;
  std::optional<std::string> unreadable;
};

/// Whether the file name of `path` ends in "_band.wav", as a band file's does.
bool has_band_file_name(const std::string& path);

/// The files the arguments name, in their order. A file is taken as it is,
/// but one whose name ends in "_band.wav" is skipped (a band file). A folder
/// gives the takes (*.wav, not band files) in it and in the folders below it,
/// links followed and each folder searched once (by the first of its paths),
/// sorted by path; among them
/// stands, in its place, each folder that cannot be read ("cannot read the
/// folder "wav/locked": Permission denied") and each entry that could be a
/// take or a folder but whose file cannot be reached ("cannot read
/// "wav/0_L_1.wav": No such file or directory", a link to nothing). A name
/// that is neither file nor folder is kept as a take, for reading it to
/// report it.
std::vector<take_input> collect_inputs(const std::vector<std::string>& args);

/// `inputs` in natural order (natural_less on their paths: S01_L_2 before
/// S01_L_10), only those of `shard` when one is given.
std::vector<take_input> in_natural_order(std::vector<take_input> inputs,
                                         const std::optional<take_shard>& shard);

}  // namespace lemtaro
