// The takes of a folder as the review lists them: grouped by subject and
// session in recorded order, with their words from the list the session
// used, their earlier versions, and nothing that is not a take.
#include "session/take_catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "audio/wav_file.h"
#include "core/file_digest.h"
#include "core/message.h"
#include "core/session_log.h"
#include "support/test_support.h"

namespace lemtaro {
namespace {

namespace fs = std::filesystem;
using testing::temp_dir;
using testing::write_file;

using log_row = std::map<std::string, std::string>;

/// A session log's text, written as the program writes one: the header,
/// then each row's fields by column name.
std::string log_text(const std::vector<log_row>& rows) {
  std::string text;
  for (const char* column : SESSION_LOG_COLUMNS)
    text += std::string(text.empty() ? "" : ",") + column;
  text += "\n";
  for (const log_row& row : rows) {
    std::string line;
    for (const char* column : SESSION_LOG_COLUMNS) {
      const auto field = row.find(column);
      line +=
          std::string(line.empty() ? "" : ",") + csv_field(field == row.end() ? "" : field->second);
    }
    text += line + "\n";
  }
  return text;
}

void write_take(const fs::path& path, double seconds, int rate = 16000) {
  sound s;
  s.rate = rate;
  s.samples = std::vector<std::int16_t>(static_cast<std::size_t>(seconds * rate), 100);
  fs::create_directories(path.parent_path());
  write_wav(path.string(), s);
}

/// A test folder with a three-pair list, its pictures' names and a take folder.
struct catalogue_folder {
  catalogue_folder() {
    write_file(dir.path / "lemtaro.csv",
               "itemno,picname1,showord1,picname2,showord2\n"
               "1,cat.png,貓,hat.png,帽子\n"
               "2,dog.png,狗,log.png,木頭\n"
               "3,sun.png,太陽,bun.png,包子\n");
    list_sha = file_sha256((dir.path / "lemtaro.csv").string());
    fs::create_directories(wav);
  }
  log_row next(const std::string& subject, const std::string& item, const std::string& shown,
               const std::string& time) const {
    return {{"time", time},          {"event", "next"},         {"subject", subject},
            {"list", "lemtaro.csv"}, {"list_sha256", list_sha}, {"seed", "42"},
            {"shown", shown},        {"itemno", item}};
  }
  log_row take(const std::string& subject, const std::string& item, const std::string& side,
               const std::string& shown, const std::string& started) const {
    return {{"time", started},
            {"event", "take"},
            {"subject", subject},
            {"list", "lemtaro.csv"},
            {"list_sha256", list_sha},
            {"seed", "42"},
            {"shown", shown},
            {"itemno", item},
            {"side", side},
            {"file", "wav/" + subject + "_" + side + "_" + item + ".wav"},
            {"seconds", "2.000"},
            {"peak_dbfs", "-12.50"},
            {"onset_ms", "412.0"},
            {"offset_ms", "980.5"},
            {"started", started}};
  }
  void write_log(const std::string& name, const std::vector<log_row>& rows) const {
    write_file(wav / "sessions" / name, log_text(rows));
  }

  temp_dir dir;
  fs::path wav = dir.path / "wav";
  std::string list_sha;
};

std::vector<std::string> file_names(const catalogued_session& session) {
  std::vector<std::string> names;
  for (const catalogued_take& take : session.takes) names.push_back(fs::path(take.file).filename());
  return names;
}

TEST(TakeCatalogue, GroupsTakesBySessionAndSubjectInRecordedOrder) {
  catalogue_folder folder;
  folder.write_log("2026-12-01T09-00-00.csv",
                   {{{"event", "start"}, {"time", "2026-12-01T09:00:00.000+00:00"}},
                    folder.next("S01", "2", "1", "2026-12-01T09:00:10.000+00:00"),
                    folder.take("S01", "2", "L", "1", "2026-12-01T09:00:11.250+00:00"),
                    folder.take("S01", "2", "R", "1", "2026-12-01T09:00:14.000+00:00"),
                    folder.next("S01", "1", "2", "2026-12-01T09:00:20.000+00:00"),
                    folder.take("S01", "1", "L", "2", "2026-12-01T09:00:21.000+00:00")});
  // The next day: S01's item 2 left side re-recorded, then a second subject.
  folder.write_log("2026-12-02T09-00-00.csv",
                   {{{"event", "start"}, {"time", "2026-12-02T09:00:00.000+00:00"}},
                    folder.next("S01", "2", "1", "2026-12-02T09:00:05.000+00:00"),
                    folder.take("S01", "2", "L", "1", "2026-12-02T09:00:06.000+00:00"),
                    folder.next("S02", "3", "2", "2026-12-02T09:10:00.000+00:00"),
                    folder.take("S02", "3", "L", "2", "2026-12-02T09:10:01.500+00:00")});
  for (const char* name : {"S01_L_2", "S01_R_2", "S01_L_1", "S02_L_3"})
    write_take(folder.wav / (std::string(name) + ".wav"), 2.0);
  write_take(folder.wav / "earlier" / "S01_L_2_v1.wav", 2.0);
  write_take(folder.wav / "earlier" / "S01_L_2_v1_band.wav", 2.0);
  write_take(folder.wav / "earlier" / "S01_L_2_v2.wav", 2.0);
  write_take(folder.wav / "S01_L_2_band.wav", 2.0);
  // What is not a take: a crash's leftover, a recovered part, a take row
  // whose file was rescued elsewhere, a file not named as a take.
  write_take(folder.wav / ".S01_L_1.wav.Ab12Cd", 1.0);
  write_take(folder.wav / "recovered" / "S01_L_3_2026-12-01T09-00-30.wav", 1.0);
  write_file(folder.wav / "notes.txt", "n");
  // Takes no log names: one of S01, two of S03 (listed in natural order).
  write_take(folder.wav / "S01_R_1.wav", 1.5);
  write_take(folder.wav / "S03_R_10.wav", 0.5);
  write_take(folder.wav / "S03_R_9.wav", 0.5);

  const std::vector<catalogued_session> sessions = catalogue_takes(folder.wav.string());
  ASSERT_EQ(sessions.size(), 5u);
  const std::string first_log = (folder.wav / "sessions" / "2026-12-01T09-00-00.csv").string();
  const std::string second_log = (folder.wav / "sessions" / "2026-12-02T09-00-00.csv").string();
  EXPECT_EQ(sessions[0].session_log, first_log);
  EXPECT_EQ(sessions[0].subject, "S01");
  EXPECT_EQ(file_names(sessions[0]), (std::vector<std::string>{"S01_R_2.wav", "S01_L_1.wav"}));
  EXPECT_EQ(sessions[1].session_log, second_log);
  EXPECT_EQ(sessions[1].subject, "S01");
  EXPECT_EQ(file_names(sessions[1]), (std::vector<std::string>{"S01_L_2.wav"}));
  EXPECT_EQ(sessions[2].session_log, second_log);
  EXPECT_EQ(sessions[2].subject, "S02");
  EXPECT_EQ(file_names(sessions[2]), (std::vector<std::string>{"S02_L_3.wav"}));
  EXPECT_EQ(sessions[3].session_log, "");
  EXPECT_EQ(sessions[3].subject, "S01");
  EXPECT_EQ(file_names(sessions[3]), (std::vector<std::string>{"S01_R_1.wav"}));
  EXPECT_EQ(sessions[4].subject, "S03");
  EXPECT_EQ(file_names(sessions[4]), (std::vector<std::string>{"S03_R_9.wav", "S03_R_10.wav"}));

  // A logged take carries its row, its pair's "next" time and its words.
  const catalogued_take& right = sessions[0].takes[0];
  EXPECT_EQ(right.file, (folder.wav / "S01_R_2.wav").string());
  EXPECT_EQ(right.itemno, "2");
  EXPECT_EQ(right.side, take_side::right);
  EXPECT_EQ(right.shown, 1);
  EXPECT_EQ(right.word, "木頭");
  EXPECT_EQ(right.picture, (folder.dir.path / "pic" / "log.png").string());
  EXPECT_EQ(right.list, "lemtaro.csv");
  EXPECT_EQ(right.list_sha256, folder.list_sha);
  EXPECT_EQ(right.seed, "42");
  EXPECT_DOUBLE_EQ(right.seconds, 2.0);
  EXPECT_EQ(right.peak_dbfs, "-12.50");
  EXPECT_EQ(right.onset_ms, 412.0);
  EXPECT_EQ(right.offset_ms, 980.5);
  EXPECT_EQ(right.started, "2026-12-01T09:00:14.000+00:00");
  EXPECT_EQ(right.pair_shown_at, "2026-12-01T09:00:10.000+00:00");
  EXPECT_TRUE(right.earlier_versions.empty());
  EXPECT_EQ(right.band_file, "");

  // The re-recorded take: its latest session's pair, its versions oldest first.
  const catalogued_take& again = sessions[1].takes[0];
  EXPECT_EQ(again.word, "狗");
  EXPECT_EQ(again.pair_shown_at, "2026-12-02T09:00:05.000+00:00");
  EXPECT_EQ(again.started, "2026-12-02T09:00:06.000+00:00");
  EXPECT_EQ(again.earlier_versions,
            (std::vector<std::string>{(folder.wav / "earlier" / "S01_L_2_v1.wav").string(),
                                      (folder.wav / "earlier" / "S01_L_2_v2.wav").string()}));
  EXPECT_EQ(again.band_file, (folder.wav / "S01_L_2_band.wav").string());

  // A take no log names: what its name and its header say, nothing more.
  const catalogued_take& unlogged = sessions[3].takes[0];
  EXPECT_EQ(unlogged.itemno, "1");
  EXPECT_EQ(unlogged.side, take_side::right);
  EXPECT_DOUBLE_EQ(unlogged.seconds, 1.5);
  EXPECT_EQ(unlogged.word, "");
  EXPECT_EQ(unlogged.shown, 0);
  EXPECT_FALSE(unlogged.onset_ms.has_value());
}

TEST(TakeCatalogue, APairShownAgainByAResumedRunWasShownWhenTheRunResumed) {
  catalogue_folder folder;
  folder.write_log("2026-12-01T09-00-00.csv",
                   {folder.next("S01", "1", "1", "2026-12-01T09:00:10.000+00:00"),
                    folder.take("S01", "1", "L", "1", "2026-12-01T09:00:11.000+00:00"),
                    folder.next("S01", "3", "2", "2026-12-01T09:00:20.000+00:00")});
  log_row resumed = folder.next("S01", "3", "2", "2026-12-01T11:00:00.000+00:00");
  resumed["event"] = "resumed";
  folder.write_log("2026-12-01T11-00-00.csv",
                   {resumed, folder.take("S01", "3", "R", "2", "2026-12-01T11:00:02.000+00:00")});
  write_take(folder.wav / "S01_L_1.wav", 2.0);
  write_take(folder.wav / "S01_R_3.wav", 2.0);
  const std::vector<catalogued_session> sessions = catalogue_takes(folder.wav.string());
  ASSERT_EQ(sessions.size(), 2u);
  ASSERT_EQ(file_names(sessions[1]), (std::vector<std::string>{"S01_R_3.wav"}));
  EXPECT_EQ(sessions[1].takes[0].pair_shown_at, "2026-12-01T11:00:00.000+00:00");
  EXPECT_EQ(sessions[1].takes[0].shown, 2);
  EXPECT_EQ(sessions[0].takes[0].pair_shown_at, "2026-12-01T09:00:10.000+00:00");
}

TEST(TakeCatalogue, AListGoneOrChangedLeavesTheWordsEmpty) {
  struct change {
    const char* what;
    void (*apply)(const fs::path& list);
  };
  const change changes[] = {
      {"list removed", [](const fs::path& list) { fs::remove(list); }},
      {"list edited",
       [](const fs::path& list) {
         write_file(list, "itemno,picname1,showord1,picname2,showord2\n1,x.png,魚,y.png,鳥\n");
       }},
      {"list no longer a list", [](const fs::path& list) { write_file(list, "\"unclosed\n"); }},
  };
  for (const change& c : changes) {
    SCOPED_TRACE(c.what);
    catalogue_folder folder;
    folder.write_log("2026-12-01T09-00-00.csv",
                     {folder.next("S01", "1", "1", "2026-12-01T09:00:10.000+00:00"),
                      folder.take("S01", "1", "L", "1", "2026-12-01T09:00:11.000+00:00")});
    write_take(folder.wav / "S01_L_1.wav", 2.0);
    c.apply(folder.dir.path / "lemtaro.csv");
    const std::vector<catalogued_session> sessions = catalogue_takes(folder.wav.string());
    ASSERT_EQ(sessions.size(), 1u);
    ASSERT_EQ(sessions[0].takes.size(), 1u);
    EXPECT_EQ(sessions[0].takes[0].word, "");
    EXPECT_EQ(sessions[0].takes[0].picture, "");
    EXPECT_EQ(sessions[0].takes[0].itemno, "1");
  }
}

TEST(TakeCatalogue, AnUnreadableLogIsPassedOverAndItsTakesListedAsUnlogged) {
  catalogue_folder folder;
  write_file(folder.wav / "sessions" / "2026-12-01T09-00-00.csv", "no,log,here\n");
  write_take(folder.wav / "S01_L_1.wav", 2.0);
  const std::vector<catalogued_session> sessions = catalogue_takes(folder.wav.string());
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].session_log, "");
  EXPECT_EQ(file_names(sessions[0]), (std::vector<std::string>{"S01_L_1.wav"}));
}

TEST(TakeCatalogue, AFolderWithoutTakesHasNoSessionsAndAFileInItsPlaceFails) {
  temp_dir dir;
  EXPECT_TRUE(catalogue_takes((dir.path / "wav").string()).empty());
  write_file(dir.path / "wav", "not a folder");
  try {
    catalogue_takes((dir.path / "wav").string());
    ADD_FAILURE() << "a file in the take folder's place was read as a folder";
  } catch (const failure& e) {
    EXPECT_NE(std::string(e.what()).find((dir.path / "wav").string()), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace lemtaro
