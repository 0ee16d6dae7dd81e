// The order takes are worked in by the researchers' tools, and the share of
// them one of several runs takes: a corpus too large for one machine is split
// by the runs themselves, with no list of files to hand out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lemtaro {

/// Natural order of paths: runs of digits compared by their value (S01_L_2
/// before S01_L_10), everything else byte by byte; paths that differ only in
/// leading zeros are told apart by their bytes, so the order is total.
bool natural_less(std::string_view a, std::string_view b);

/// Shard `index` of `count` (1 <= index <= count): every count-th take of the
/// natural order, starting at the index-th.
struct take_shard {
  std::size_t index = 1, count = 1;
};

/// Reads "K/N" as shard K of N; throws std::invalid_argument, saying what
/// it needs, for anything else.
take_shard parse_shard(const std::string& text);

/// The positions in `paths` of the paths in natural order, only those of
/// `shard` when one is given.
std::vector<std::size_t> natural_order(const std::vector<std::string>& paths,
                                       const std::optional<take_shard>& shard);

}  // namespace lemtaro
