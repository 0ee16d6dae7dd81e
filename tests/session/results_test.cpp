// The results of a scored folder: takes.csv and summary.csv checked against
// figures worked out by hand (tests/support/scored_folder.h tells them),
// files never replaced, and TextGrids that Praat reads.
#include "session/results.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/csv_rows.h"
#include "support/praat_textgrid.h"
#include "support/scored_folder.h"
#include "support/test_support.h"

namespace lemtaro {
namespace {

namespace fs = std::filesystem;
using testing::csv_rows;
using testing::read_file;
using testing::scored_folder;
using testing::write_file;

using table = std::vector<std::map<std::string, std::string>>;

/// The rows of a table written with a byte-order mark, which must be there.
table rows_of(const std::string& text) {
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  return csv_rows(text.substr(3));
}

TEST(Results, TakesTableHasOneRowPerCurrentTakeWithItsLatestScoreThatHolds) {
  scored_folder folder;
  const table rows = rows_of(takes_table(gather_results(folder.dir.path.string())));
  struct expected_take {
    const char *file, *shown, *side, *word, *auto_onset, *hand_onset, *latency, *code, *label, *cue,
        *self_corrected, *rater, *earlier;
  };
  const expected_take expected[] = {
      {"wav/S01_L_2.wav", "1", "L", "狗", "500.0", "", "1500.0", "correct", "正確", "0", "0",
       "王醫師", "0"},
      {"wav/S01_R_2.wav", "1", "R", "木頭", "800.0", "750.0", "4750.0", "semantic", "語意錯誤", "1",
       "0", "王醫師", "0"},
      {"wav/S01_L_1.wav", "2", "L", "貓", "1200.0", "", "1700.0", "semantic", "語意錯誤", "0", "1",
       "王醫師", "0"},
      {"wav/S01_R_1.wav", "2", "R", "帽子", "", "", "", "no_response", "無反應", "0", "0", "王醫師",
       "0"},
      {"wav/S01_L_3.wav", "3", "L", "太陽", "400.0", "", "5400.0", "correct", "正確", "0", "1",
       "林醫師", "1"},
      {"wav/S01_R_3.wav", "3", "R", "包子", "600.0", "", "8600.0", "", "", "", "", "", "0"},
      {"wav/S02_L_4.wav", "1", "L", "魚", "300.0", "", "1300.0", "correct", "正確", "0", "0",
       "林醫師", "0"},
      {"wav/S02_R_4.wav", "1", "R", "盤子", "500.0", "450.0", "4450.0", "correct", "正確", "0", "0",
       "林醫師", "0"},
      {"wav/S02_L_1.wav", "2", "L", "貓", "700.0", "", "1200.0", "correct", "正確", "0", "0",
       "林醫師", "0"},
      {"wav/S03_L_9.wav", "", "L", "", "", "", "", "", "", "", "", "", "0"},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    const expected_take& e = expected[i];
    SCOPED_TRACE(e.file);
    EXPECT_EQ(row.count("<fields>"), 0u) << "every row has every column";
    EXPECT_EQ(row.at("file"), e.file);
    EXPECT_EQ(row.at("shown"), e.shown);
    EXPECT_EQ(row.at("side"), e.side);
    EXPECT_EQ(row.at("word"), e.word);
    EXPECT_EQ(row.at("auto_onset_ms"), e.auto_onset);
    EXPECT_EQ(row.at("hand_onset_ms"), e.hand_onset);
    EXPECT_EQ(row.at("latency_ms"), e.latency);
    EXPECT_EQ(row.at("code"), e.code);
    EXPECT_EQ(row.at("label"), e.label);
    EXPECT_EQ(row.at("cue"), e.cue);
    EXPECT_EQ(row.at("self_corrected"), e.self_corrected);
    EXPECT_EQ(row.at("rater"), e.rater);
    EXPECT_EQ(row.at("earlier_versions"), e.earlier);
  }
  // The columns a statistics program reads, with what the log says.
  const auto& first = rows[0];
  EXPECT_EQ(first.at("subject"), "S01");
  EXPECT_EQ(first.at("session_log"), "wav/sessions/2026-12-01T09-00-00.csv");
  EXPECT_EQ(first.at("list"), "lemtaro.csv");
  EXPECT_EQ(first.at("list_sha256"), folder.list_sha);
  EXPECT_EQ(first.at("seed"), "2026");
  EXPECT_EQ(first.at("itemno"), "2");
  EXPECT_EQ(first.at("picture"), "pic/dog.png");
  EXPECT_EQ(first.at("seconds"), "2.000");
  EXPECT_EQ(first.at("peak_dbfs"), "-50.31");
  EXPECT_EQ(first.at("auto_offset_ms"), "1100.0");
  EXPECT_EQ(first.at("scored_at"), "2026-12-10T14:00:00.000+08:00");
  EXPECT_EQ(rows.back().at("session_log"), "");
  EXPECT_EQ(rows.back().at("seconds"), "1.000") << "from the file's header";
}

TEST(Results, SummaryHasTheTotalsAndTheRatersAgreementPerSubjectAndSession) {
  scored_folder folder;
  const table rows = rows_of(summary_table(gather_results(folder.dir.path.string())));
  ASSERT_EQ(rows.size(), 3u);
  const std::map<std::string, std::string> s01{
      {"subject", "S01"},
      {"session_log", "wav/sessions/2026-12-01T09-00-00.csv"},
      {"date", "2026-12-01"},
      {"list", "lemtaro.csv"},
      {"raters", "林醫師; 王醫師"},
      {"items_shown", "3"},
      {"takes", "6"},
      {"scored", "5"},
      {"correct", "2"},
      {"correct_percent", "40.0"},
      {"n_correct", "2"},
      {"n_semantic", "2"},
      {"n_phonological", "0"},
      {"n_mixed", "0"},
      {"n_unrelated", "0"},
      {"n_neologism", "0"},
      {"n_no_response", "1"},
      {"cues", "1"},
      {"self_corrections", "2"},
      {"correct_latency_median_ms", "3450.0"},
      {"correct_latency_mean_ms", "3450.0"},
      // Over the four takes both scored: three alike; by chance
      // (2*1 + 1*2 + 1*1) / 16 = 0.3125, so kappa = (0.75 - 0.3125) / 0.6875.
      {"agreement_raters", "林醫師; 王醫師"},
      {"agreement_takes", "4"},
      {"agreement_percent", "75.0"},
      {"agreement_kappa", "0.636"},
  };
  const std::map<std::string, std::string> s02{
      {"subject", "S02"},
      {"session_log", "wav/sessions/2026-12-02T10-00-00.csv"},
      {"date", "2026-12-02"},
      {"list", "lemtaro.csv"},
      {"raters", "林醫師"},
      {"items_shown", "2"},
      {"takes", "3"},
      {"scored", "3"},
      {"correct", "3"},
      {"correct_percent", "100.0"},
      {"n_correct", "3"},
      {"n_semantic", "0"},
      {"n_phonological", "0"},
      {"n_mixed", "0"},
      {"n_unrelated", "0"},
      {"n_neologism", "0"},
      {"n_no_response", "0"},
      {"cues", "0"},
      {"self_corrections", "0"},
      // 1200, 1300, 4450: the mean 6950 / 3.
      {"correct_latency_median_ms", "1300.0"},
      {"correct_latency_mean_ms", "2316.7"},
      {"agreement_raters", ""},
      {"agreement_takes", ""},
      {"agreement_percent", ""},
      {"agreement_kappa", ""},
  };
  const std::map<std::string, std::string> s03{
      {"subject", "S03"},
      {"session_log", ""},
      {"date", ""},
      {"list", ""},
      {"raters", ""},
      {"items_shown", ""},
      {"takes", "1"},
      {"scored", "0"},
      {"correct", "0"},
      {"correct_percent", ""},
      {"n_correct", "0"},
      {"cues", "0"},
      {"correct_latency_median_ms", ""},
      {"agreement_kappa", ""},
  };
  for (const auto& [row, expected] : {std::pair{rows[0], s01}, {rows[1], s02}, {rows[2], s03}}) {
    SCOPED_TRACE(expected.at("subject"));
    for (const auto& [column, value] : expected) {
      ASSERT_TRUE(row.count(column)) << column;
      EXPECT_EQ(row.at(column), value) << column;
    }
  }
}

TEST(Results, TheReportsValuesHoldEachSessionsItemsInTheOrderShown) {
  scored_folder folder;
  const study_results results = gather_results(folder.dir.path.string());
  ASSERT_EQ(results.sessions.size(), 3u);
  const session_results& s01 = results.sessions[0];
  EXPECT_EQ(s01.subject, "S01");
  EXPECT_EQ(s01.date, "2026-12-01");
  EXPECT_EQ(s01.raters, (std::vector<std::string>{"林醫師", "王醫師"}));
  ASSERT_EQ(s01.items.size(), 6u);
  EXPECT_EQ(s01.items[1].word, "木頭");
  EXPECT_EQ(s01.items[1].side, take_side::right);
  EXPECT_EQ(s01.items[1].label, "語意錯誤");
  EXPECT_DOUBLE_EQ(*s01.items[1].latency_ms, 4750);
  ASSERT_TRUE(s01.agreement.has_value());
  EXPECT_NEAR(*s01.agreement->kappa, 0.4375 / 0.6875, 1e-12);
  EXPECT_EQ(s01.agreement->agreed, 3);
  EXPECT_EQ(results.correct_code, "correct");
}

TEST(Results, AreWrittenUnderNewNamesAndNeverReplaceAFile) {
  scored_folder folder;
  const study_results results = gather_results(folder.dir.path.string());
  const std::string out = default_results_folder(folder.dir.path.string());
  const export_outcome first = write_results(results, out, false);
  EXPECT_EQ(first.written, (std::vector<std::string>{out + "/takes.csv", out + "/summary.csv"}));
  EXPECT_EQ(read_file(out + "/takes.csv"), takes_table(results));

  // A researcher's edited copy under the first free number stays as it is.
  write_file(out + "/summary_2.csv", "edited by hand\n");
  const export_outcome second = write_results(results, out, false);
  EXPECT_EQ(second.written,
            (std::vector<std::string>{out + "/takes_3.csv", out + "/summary_3.csv"}));
  EXPECT_EQ(read_file(out + "/summary_2.csv"), "edited by hand\n");
  EXPECT_EQ(read_file(out + "/summary.csv"), summary_table(results));
  EXPECT_FALSE(fs::exists(out + "/takes_2.csv"));
}

TEST(Results, TextGridsHoldTheResponseLabelledWithWordAndCodeAndPraatReadsEveryOne) {
  scored_folder folder;
  const study_results results = gather_results(folder.dir.path.string());
  const std::string out = (folder.dir.path / "out").string();
  const export_outcome outcome = write_results(results, out, true);
  ASSERT_EQ(outcome.written.size(), 2u + 10u);
  struct expected_grid {
    const char* name;
    std::vector<testing::praat_interval> intervals;
  };
  const expected_grid expected[] = {
      // The hand-set onset, the automatic offset.
      {"S01_R_2", {{0, 0.75, ""}, {0.75, 1.5, "木頭 semantic"}, {1.5, 2, ""}}},
      {"S01_L_3", {{0, 0.4, ""}, {0.4, 1.0, "太陽 correct"}, {1.0, 2, ""}}},
      {"S01_R_3", {{0, 0.6, ""}, {0.6, 1.2, "包子"}, {1.2, 2, ""}}},  // unscored
      {"S01_R_1", {{0, 2, ""}}},                                      // no speech
      {"S03_L_9", {{0, 1, ""}}},
  };
  for (const expected_grid& e : expected) {
    SCOPED_TRACE(e.name);
    const testing::praat_tier tier =
        testing::read_with_praat(fs::path(out) / "textgrids" / (std::string(e.name) + ".TextGrid"));
    ASSERT_EQ(tier.intervals.size(), e.intervals.size());
    for (std::size_t i = 0; i < e.intervals.size(); ++i) {
      EXPECT_NEAR(tier.intervals[i].from, e.intervals[i].from, 1e-6) << i;
      EXPECT_NEAR(tier.intervals[i].to, e.intervals[i].to, 1e-6) << i;
      EXPECT_EQ(tier.intervals[i].label, e.intervals[i].label) << i;
    }
  }
  for (const std::string& path : outcome.written) {
    if (fs::path(path).extension() == ".TextGrid") {
      EXPECT_EQ(testing::read_with_praat(path).tiers, 1) << path;
    }
  }

  // A TextGrid a person corrected is never replaced by a later export.
  const fs::path corrected = fs::path(out) / "textgrids" / "S01_L_2.TextGrid";
  write_file(corrected, "corrected by hand");
  const export_outcome again = write_results(results, out, true);
  EXPECT_EQ(read_file(corrected), "corrected by hand");
  EXPECT_EQ(again.textgrids_kept.size(), 10u);
  EXPECT_EQ(again.written.size(), 2u);
}

}  // namespace
}  // namespace lemtaro
