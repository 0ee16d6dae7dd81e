#include "stimuli/card_pool.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "stimuli/csv_table.h"

namespace lemtaro {
namespace {

// Pearson's statistic of `draws` draws over `positions` equally likely cells.
double chi_square(const std::function<std::size_t()>& draw, std::size_t positions, int draws) {
  std::vector<int> seen(positions, 0);
  for (int i = 0; i < draws; ++i) {
    const std::size_t position = draw();
    if (position >= positions) throw std::out_of_range("draw outside the pool");
    ++seen[position];
  }
  const double expected = static_cast<double>(draws) / static_cast<double>(positions);
  double statistic = 0;
  for (int count : seen) statistic += (count - expected) * (count - expected) / expected;
  return statistic;
}

// Upper 0.1% points of the chi-square distribution for positions - 1 degrees
// of freedom: a fair draw exceeds them once in a thousand seeds.
double bound_for(std::size_t positions) {
  switch (positions) {
    case 3:
      return 13.82;
    case 7:
      return 22.46;
    case 10:
      return 27.88;
  }
  throw std::invalid_argument("no bound for this pool size");
}

constexpr int DRAWS = 60000;

TEST(UniformDraw, EveryPositionIsEquallyLikely) {
  for (std::size_t positions : {3u, 7u, 10u}) {
    std::mt19937_64 generator(20240611);
    const double statistic =
        chi_square([&] { return draw_position(positions, generator); }, positions, DRAWS);
    EXPECT_LT(statistic, bound_for(positions)) << positions << " positions";
  }
}

TEST(UniformDraw, TheBoundRejectsBiasedDraws) {
  // The same statistic and bound must catch the faults a draw typically has.
  std::mt19937_64 generator(20240611);
  const std::size_t positions = 10;

  // A modulo over a generator of 16 values: positions 0..5 come twice as often.
  const double small_modulo =
      chi_square([&] { return (generator() & 15u) % positions; }, positions, DRAWS);
  EXPECT_GT(small_modulo, bound_for(positions));

  // The first position twice as likely as each other one.
  const double first_favoured = chi_square(
      [&] {
        const std::size_t slot = draw_position(positions + 1, generator);
        return slot == positions ? 0 : slot;
      },
      positions, DRAWS);
  EXPECT_GT(first_favoured, bound_for(positions));

  // Never the last position.
  const double last_missing =
      chi_square([&] { return draw_position(positions - 1, generator); }, positions, DRAWS);
  EXPECT_GT(last_missing, bound_for(positions));
}

card pair(std::int64_t item, const std::string& word) {
  return card{{"itemno", item}, {"showord1", word}};
}

/// The pool of a list with the columns itemno and showord1, one row per line.
card_pool pool_of(const std::string& rows) {
  return card_pool::of(parse_stimulus_table("itemno,showord1\n" + rows, "t.csv").table);
}

TEST(DrawCard, DrawsEveryCardOfThePoolInProportion) {
  const card_pool pool = pool_of("1,a\n2,b\n3,c\n");
  std::mt19937_64 generator(7);
  const double statistic = chi_square(
      [&] {
        const card drawn = draw_card(pool, generator);
        return static_cast<std::size_t>(std::get<std::int64_t>(drawn.at("itemno")) - 1);
      },
      pool.size(), DRAWS);
  EXPECT_LT(statistic, bound_for(pool.size()));
}

TEST(DrawCard, AnEmptyPoolFails) {
  std::mt19937_64 generator(7);
  for (const card_pool& empty : {pool_of(""), [] {
                                   card_pool drained = pool_of("1,a\n");
                                   drained.clear();
                                   return drained;
                                 }()}) {
    try {
      draw_card(empty, generator);
      ADD_FAILURE() << "an empty pool gave a card";
    } catch (const std::runtime_error& failure) {
      EXPECT_STREQ(failure.what(), "no pair left to show: the stimulus list has no rows");
    }
  }
}

TEST(RemoveFirstEqual, RemovesOnlyTheFirstOfEqualCards) {
  card_pool pool = pool_of("1,a\n2,b\n1,a\n3,c\n");
  remove_first_equal(pool, pair(1, "a"));
  EXPECT_EQ(pool.cards(), (std::vector<card>{pair(2, "b"), pair(1, "a"), pair(3, "c")}));
  EXPECT_EQ(pool.rows, (std::vector<std::uint32_t>{1, 2, 3})) << "the later copy stays";
  remove_first_equal(pool, pair(1, "a"));
  EXPECT_EQ(pool.cards(), (std::vector<card>{pair(2, "b"), pair(3, "c")}));
}

TEST(RemoveFirstEqual, ComparesEveryColumnAndValueType) {
  card_pool pool = pool_of("1,a\n1,\n");
  const std::vector<card> before = pool.cards();
  remove_first_equal(pool, card{{"itemno", std::int64_t{1}}});  // fewer columns
  remove_first_equal(pool, pair(1, "b"));
  remove_first_equal(pool, card{{"itemno", 1.0}, {"showord1", std::string("a")}});
  EXPECT_EQ(pool.cards(), before);

  remove_first_equal(pool, card{{"itemno", std::int64_t{1}}, {"showord1", std::monostate{}}});
  EXPECT_EQ(pool.cards(), (std::vector<card>{before[0]}));
}

}  // namespace
}  // namespace lemtaro
