// The order the researchers' tools work in, and the shards of it.

#include "audio/take_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace lemtaro {
namespace {

TEST(natural_less, compares_numbers_by_value_and_the_rest_byte_by_byte) {
  // Each list is in natural order.
  const std::vector<std::vector<std::string>> orders = {
      {"S01_L_1.wav", "S01_L_2.wav", "S01_L_10.wav", "S01_L_11.wav", "S01_R_1.wav"},
      {"wav/S2_L_3.wav", "wav/S10_L_1.wav", "wav2/S1_L_1.wav"},
      {"a/1/x.wav", "a/2/x.wav", "a/10/x.wav"},
      {"a", "a1", "a1b", "a2", "ab"},
      {"take7.0.wav", "take07.1.wav", "take7.wav"},
      {"x01.wav", "x1.wav", "x001a.wav"},
      {"n99999999999999999999999.wav", "n100000000000000000000000.wav"},
  };
  for (const auto& order : orders) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      for (std::size_t j = 0; j < order.size(); ++j) {
        EXPECT_EQ(natural_less(order[i], order[j]), i < j) << order[i] << " vs " << order[j];
      }
    }
  }
}

TEST(parse_shard, reads_k_of_n_and_refuses_anything_else) {
  const take_shard one = parse_shard("1/1"), third = parse_shard("3/16");
  EXPECT_EQ(one.index, 1u);
  EXPECT_EQ(one.count, 1u);
  EXPECT_EQ(third.index, 3u);
  EXPECT_EQ(third.count, 16u);
  for (const char* bad : {"", "1", "/3", "1/", "0/3", "4/3", "1/0", "-1/3", "+1/3", "1/3/5", "a/b",
                          "1.5/3", " 1/3", "1/3 ", "99999999999999999999999/1"}) {
    try {
      parse_shard(bad);
      ADD_FAILURE() << "\"" << bad << "\" was taken";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), std::string("--shard needs K/N, whole numbers with 1 <= K "
                                                   "<= N, not \"") +
                                           bad + "\"");
    }
  }
}

TEST(natural_order, shards_take_every_nth_and_together_take_each_once) {
  const std::vector<std::string> paths = {"S01_L_10.wav", "S01_L_2.wav",  "S01_L_1.wav",
                                          "S01_R_1.wav",  "S01_L_11.wav", "S01_L_3.wav",
                                          "S02_L_1.wav"};
  EXPECT_EQ(natural_order(paths, std::nullopt), (std::vector<std::size_t>{2, 1, 5, 0, 4, 3, 6}));
  EXPECT_EQ(natural_order(paths, take_shard{1, 3}), (std::vector<std::size_t>{2, 0, 6}));
  EXPECT_EQ(natural_order(paths, take_shard{2, 3}), (std::vector<std::size_t>{1, 4}));
  EXPECT_EQ(natural_order(paths, take_shard{3, 3}), (std::vector<std::size_t>{5, 3}));
  // More shards than takes: the last ones are empty, and that is no error.
  EXPECT_EQ(natural_order(paths, take_shard{7, 10}), (std::vector<std::size_t>{6}));
  EXPECT_TRUE(natural_order(paths, take_shard{8, 10}).empty());
  EXPECT_TRUE(natural_order({}, take_shard{1, 2}).empty());
}

}  // namespace
}  // namespace lemtaro
