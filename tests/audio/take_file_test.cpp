// The record press's steps that need no window: the checks before capture,
// and saving a take and reading it back.
#include "audio/take_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "audio/wav_bytes.h"
#include "support/fake_audio.h"
#include "support/small_disk.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace lemtaro {
namespace {

using testing::data_bytes;
using testing::parse_header;
using testing::read_file;
using testing::temp_dir;
using testing::wav_header;

/// A record press with the run's defaults, taking into `dir`/wav.
take_request request_in(const fs::path& dir) {
  return {(dir / "wav").string(), "0", "0", take_side::left, 2, 22050, sample_type::int16};
}

TEST(TakeFileTest, PlanCapturesSecondsTimesRateAndCreatesTheMissingFolder) {
  temp_dir dir;
  take_request request = request_in(dir.path);
  request.seconds = 3;
  request.rate = 16000;
  request.type = sample_type::float32;
  request.subject = "S01";
  request.item_text = "12";
  request.side = take_side::right;
  take_plan plan = prepare_take(request);
  EXPECT_EQ(plan.path, request.folder + "/S01_R_12.wav");
  EXPECT_EQ(plan.type, sample_type::float32);
  EXPECT_EQ(plan.rate, 16000);
  EXPECT_EQ(plan.frames, 48000u);
  EXPECT_TRUE(fs::is_directory(request.folder));
  EXPECT_TRUE(fs::is_empty(request.folder));
}

struct refusal_case {
  const char* what;
  void (*spoil)(take_request&);
  const char* message;
};

TEST(TakeFileTest, RefusesBeforeCaptureAndCreatesNothing) {
  const refusal_case cases[] = {
      {"no length", [](take_request& r) { r.seconds = 0; },
       "a take of 0 s is out of range: 1 to 600 seconds"},
      {"too long", [](take_request& r) { r.seconds = 601; },
       "a take of 601 s is out of range: 1 to 600 seconds"},
      {"rate", [](take_request& r) { r.rate = 0; }, "cannot record at 0 Hz"},
      {"escaping subject", [](take_request& r) { r.subject = "../x"; },
       "subject number \"../x\" cannot name a take: it holds a path separator"},
      {"overlong subject", [](take_request& r) { r.subject = std::string(300, 'x'); },
       "is too long for a file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir dir;
    take_request request = request_in(dir.path);
    c.spoil(request);
    try {
      prepare_take(request);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos) << failure.what();
    }
    EXPECT_TRUE(fs::is_empty(dir.path)) << "the take folder was created";
  }
}

TEST(TakeFileTest, RefusesATakeFolderThatIsAFile) {
  temp_dir dir;
  take_request request = request_in(dir.path);
  testing::write_file(request.folder, "not a folder");
  EXPECT_THROW(prepare_take(request), std::runtime_error);
  EXPECT_EQ(read_file(request.folder), "not a folder");
}

TEST(TakeFileTest, RefusesAReadOnlyTakeFolderBeforeCapture) {
  // File modes do not stop root: when run as root, the check runs in a child
  // process that has become the unprivileged user "nobody".
  temp_dir dir;
  take_request request = request_in(dir.path);
  fs::create_directory(request.folder);
  testing::write_file(request.folder + "/0_L_0.wav", "earlier take");
  fs::permissions(dir.path, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(request.folder, fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    try {
      prepare_take(request);
      _exit(1);
    } catch (const std::runtime_error& failure) {
      const std::string expected =
          "cannot save takes in \"" + request.folder + "\": Permission denied";
      _exit(failure.what() == expected ? 0 : 2);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: accepted; 2: another message; 3: cannot drop root";
  EXPECT_EQ(read_file(request.folder + "/0_L_0.wav"), "earlier take");
}

TEST(TakeFileTest, RefusesBeforeCaptureWhenTheDiskHasNoRoomForTheTake) {
  temp_dir dir;
  testing::small_file_system disk(dir.path / "wav", 2 << 20);
  take_request request = request_in(dir.path);
  request.seconds = 10;  // 441 000 bytes, as much again for the band file
  EXPECT_NO_THROW(prepare_take(request));
  disk.fill_leaving(room_for_take(10 * 22050, sample_type::int16) - 4096);
  try {
    prepare_take(request);
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& failure) {
    EXPECT_NE(std::string(failure.what()).find("not enough room in \"" + request.folder + "\""),
              std::string::npos)
        << failure.what();
  }
  request.seconds = 2;  // a shorter take still fits
  EXPECT_NO_THROW(prepare_take(request));
}

TEST(TakeFileTest, SavesEachSampleTypeSampleForSample) {
  struct saved_case {
    const char* what;
    sound take;
    std::uint16_t format_tag;
  };
  const saved_case cases[] = {
      {"int16 as 16-bit PCM", sound{22050, testing::test_signal_int16(22050 * 2, 22050)}, 1},
      {"float32 as IEEE float", sound{16000, testing::test_signal_float(16000, 16000)}, 3},
  };
  for (const saved_case& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir dir;
    const fs::path path = dir.path / "0_L_0.wav";
    const sound back = save_and_read_back(path, c.take, c.take.type());

    const std::string bytes = read_file(path);
    testing::expect_mono_wav(bytes, c.format_tag, c.take.rate, c.take.frames());
    std::visit(
        [&](const auto& samples) { EXPECT_EQ(data_bytes(bytes), testing::raw_bytes(samples)); },
        c.take.samples);
    EXPECT_EQ(back.rate, c.take.rate);
    EXPECT_EQ(back.samples, c.take.samples);
  }
}

TEST(TakeFileTest, ReadsBackConvertedToTheAskedType) {
  temp_dir dir;
  const std::vector<std::int16_t> samples = {0, 16384, -32768, 1};
  sound back = save_and_read_back(dir.path / "t.wav", sound{8000, samples}, sample_type::float32);
  EXPECT_EQ(std::get<std::vector<float>>(back.samples),
            (std::vector<float>{0.0f, 0.5f, -1.0f, 1.0f / 32768}));
}

TEST(TakeFileTest, ReplacesTheEarlierTakeAndLeavesOthersAlone) {
  temp_dir dir;
  const fs::path take = dir.path / "S01_L_3.wav", other = dir.path / "S01_R_3.wav";
  save_and_read_back(take, sound{8000, std::vector<std::int16_t>(800, 1)}, sample_type::int16);
  save_and_read_back(other, sound{8000, std::vector<std::int16_t>(800, 2)}, sample_type::int16);
  const std::string other_before = read_file(other);
  const std::vector<std::int16_t> second(400, -5);
  save_and_read_back(take, sound{8000, second}, sample_type::int16);
  EXPECT_EQ(data_bytes(read_file(take)), testing::raw_bytes(second));
  EXPECT_EQ(read_file(other), other_before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

TEST(TakeFileTest, FailedWriteKeepsTheEarlierTakeWhole) {
  temp_dir dir;
  const fs::path take = dir.path / "0_L_0.wav";
  save_and_read_back(take, sound{22050, std::vector<std::int16_t>(100, 7)}, sample_type::int16);
  const std::string before = read_file(take);
  {
    // No file may grow past 4 KB: the new take (88 KB) cannot be written.
    testing::file_size_limit limit(4096);
    EXPECT_THROW(save_and_read_back(take, sound{22050, testing::test_signal_int16(44100, 22050)},
                                    sample_type::int16),
                 std::runtime_error);
  }
  EXPECT_EQ(read_file(take), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1)
      << "a temporary file was left behind";
}

}  // namespace
}  // namespace lemtaro
