// Keeping takes: earlier versions moved aside, crash leftovers recovered,
// room checked, captures rescued.
#include "audio/take_keeping.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "audio/wav_bytes.h"
#include "core/session_log.h"
#include "support/fake_audio.h"
#include "support/small_disk.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace lemtaro {
namespace {

using testing::read_file;
using testing::temp_dir;
using testing::write_file;

struct version_case {
  const char* what;
  std::vector<std::string> before;           // files in the take folder, "earlier/..." included
  std::string take;                          // the take about to be replaced
  std::map<std::string, std::string> after;  // where each earlier file's bytes are now
};

TEST(KeepEarlierVersion, MovesTheTakeAndItsBandFileToTheNextFreeVersion) {
  const version_case cases[] = {
      {"no earlier take",
       {"S1_L_3_band.wav"},
       "S1_L_3.wav",
       {{"S1_L_3_band.wav", "S1_L_3_band.wav"}}},
      {"first version", {"S1_L_3.wav"}, "S1_L_3.wav", {{"S1_L_3.wav", "earlier/S1_L_3_v1.wav"}}},
      {"with its band file",
       {"S1_L_3.wav", "S1_L_3_band.wav"},
       "S1_L_3.wav",
       {{"S1_L_3.wav", "earlier/S1_L_3_v1.wav"},
        {"S1_L_3_band.wav", "earlier/S1_L_3_v1_band.wav"}}},
      {"after the highest version, gaps not reused",
       {"S1_L_3.wav", "earlier/S1_L_3_v1.wav", "earlier/S1_L_3_v4_band.wav",
        "earlier/S1_L_3_v9x.wav", "earlier/S1_L_33_v7.wav"},
       "S1_L_3.wav",
       {{"S1_L_3.wav", "earlier/S1_L_3_v5.wav"},
        {"earlier/S1_L_3_v1.wav", "earlier/S1_L_3_v1.wav"},
        {"earlier/S1_L_33_v7.wav", "earlier/S1_L_33_v7.wav"}}},
      // A dot in the item number cuts the band name early; no dot is added.
      {"real item number",
       {"S1_R_3.5.wav", "S1_R_3_band.wav"},
       "S1_R_3.5.wav",
       {{"S1_R_3.5.wav", "earlier/S1_R_3.5_v1.wav"},
        {"S1_R_3_band.wav", "earlier/S1_R_3.5_v1_band.wav"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir dir;
    for (const std::string& name : c.before) write_file(dir.path / name, "bytes of " + name);
    const std::vector<moved_file> moved = keep_earlier_version((dir.path / c.take).string());
    EXPECT_FALSE(fs::exists(dir.path / c.take));
    for (const auto& [was, now] : c.after)
      EXPECT_EQ(read_file(dir.path / now), "bytes of " + was) << was;
    std::size_t moves = 0;
    for (const auto& [was, now] : c.after) moves += was != now;
    ASSERT_EQ(moved.size(), moves);
    if (moves > 0) {
      EXPECT_EQ(moved[0].from, (dir.path / c.take).string());
      EXPECT_EQ(moved[0].to, (dir.path / c.after.at(c.take)).string());
    }
  }
}

TEST(RecoverTemporaryTakes, MovesLeftoversWithTheirTimeAndLeavesTheRest) {
  temp_dir dir;
  const fs::path wav = dir.path / "wav";
  write_file(wav / ".S1_L_3.wav.a1B2c3", "killed take");
  write_file(wav / ".S1_L_3_band.wav.ZZZZZZ", "killed band file");
  write_file(wav / ".S1_L_4.wav.x1", "not a temporary name");
  write_file(wav / "S1_L_5.wav", "a take");
  write_file(wav / ".hidden", "someone's file");
  // A take still being captured by another run holds a lock on its file.
  write_file(wav / ".S1_R_3.wav.busy01", "being captured");
  const int busy = open((wav / ".S1_R_3.wav.busy01").c_str(), O_RDONLY);
  ASSERT_EQ(flock(busy, LOCK_EX), 0);
  const auto changed = fs::last_write_time(wav / ".S1_L_3.wav.a1B2c3");

  const std::vector<moved_file> moved = recover_temporary_takes(wav.string());
  close(busy);

  ASSERT_EQ(moved.size(), 2u);
  const std::string time = file_time_text(std::chrono::file_clock::to_sys(changed));
  EXPECT_EQ(moved[0].from, (wav / ".S1_L_3.wav.a1B2c3").string());
  EXPECT_EQ(moved[0].to, (wav / "recovered" / ("S1_L_3_" + time + ".wav")).string());
  EXPECT_EQ(read_file(moved[0].to), "killed take");
  EXPECT_EQ(read_file(moved[1].to), "killed band file");
  EXPECT_EQ(fs::path(moved[1].to).filename().string().rfind("S1_L_3_band_", 0), 0u);
  for (const char* stays : {".S1_L_4.wav.x1", "S1_L_5.wav", ".hidden", ".S1_R_3.wav.busy01"})
    EXPECT_TRUE(fs::exists(wav / stays)) << stays;

  // Two leftovers of the same take and second get distinct names.
  write_file(wav / ".S1_L_3.wav.aaaaaa", "first");
  write_file(wav / ".S1_L_3.wav.bbbbbb", "second");
  fs::last_write_time(wav / ".S1_L_3.wav.aaaaaa", changed);
  fs::last_write_time(wav / ".S1_L_3.wav.bbbbbb", changed);
  const std::vector<moved_file> again = recover_temporary_takes(wav.string());
  ASSERT_EQ(again.size(), 3u);  // the lock is gone now
  EXPECT_EQ(read_file(wav / "recovered" / ("S1_L_3_" + time + ".wav")), "killed take");
  EXPECT_EQ(read_file(wav / "recovered" / ("S1_L_3_" + time + "_2.wav")), "first");
  EXPECT_EQ(read_file(wav / "recovered" / ("S1_L_3_" + time + "_3.wav")), "second");
}

TEST(RecoverTemporaryTakes, RepairsTheLengthsOfATakeCutShort) {
  temp_dir dir;
  const fs::path wav = dir.path / "wav";
  const auto samples = testing::test_signal_float(800, 8000);
  const fs::path whole = dir.path / "whole.wav";
  write_wav(whole.string(), {8000, samples});
  // As a kill leaves it: lengths of an empty file in the header, the frames
  // after it, and half a frame at the end.
  std::string bytes = read_file(whole);
  const auto header = testing::parse_header(bytes);
  const std::size_t data_at = bytes.size() - header.data_bytes;
  for (std::size_t at : {std::size_t{4}, data_at - 4}) {
    const std::uint32_t zero_length = at == 4 ? static_cast<std::uint32_t>(data_at - 8) : 0;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(zero_length >> (8 * i));
  }
  write_file(wav / ".S1_L_3.wav.Zz9Yy8", bytes + "xy");
  const std::vector<moved_file> moved = recover_temporary_takes(wav.string());
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(read_file(moved[0].to), read_file(whole));
}

TEST(RecoverTemporaryTakes, NothingToDoInAMissingFolder) {
  temp_dir dir;
  EXPECT_TRUE(recover_temporary_takes((dir.path / "wav").string()).empty());
  EXPECT_FALSE(fs::exists(dir.path / "wav"));
}

TEST(CheckRoom, RefusesWhenTheFileSystemHasLessThanAsked) {
  temp_dir dir;
  testing::small_file_system disk(dir.path / "wav", 1 << 20);
  EXPECT_NO_THROW(check_room(disk.folder, 512 * 1024));
  disk.fill_leaving(100 * 1024);
  try {
    check_room(disk.folder, 512 * 1024);
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& failure) {
    const std::string text = failure.what();
    EXPECT_NE(text.find("not enough room in \"" + disk.folder.string() + "\""), std::string::npos)
        << text;
    EXPECT_NE(text.find("0.5 MB needed"), std::string::npos) << text;
  }
}

TEST(RescueCapture, SavesTheWholeCaptureUnderANewName) {
  temp_dir dir;
  const auto samples = testing::test_signal_int16(8000, 8000);
  const auto when = std::chrono::system_clock::now();
  const fs::path rescue = dir.path / "data" / "lemtaro" / "rescue";
  const std::string first =
      rescue_capture(rescue.string(), "wav/S1_L_3.wav", {8000, samples}, when);
  const std::string second =
      rescue_capture(rescue.string(), "wav/S1_L_3.wav", {8000, samples}, when);
  EXPECT_EQ(first, (rescue / ("S1_L_3_" + file_time_text(when) + ".wav")).string());
  EXPECT_EQ(second, (rescue / ("S1_L_3_" + file_time_text(when) + "_2.wav")).string());
  EXPECT_EQ(testing::data_bytes(read_file(first)), testing::raw_bytes(samples));
}

}  // namespace
}  // namespace lemtaro
