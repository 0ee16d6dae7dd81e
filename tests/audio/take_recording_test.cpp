// A take on disk while it is captured: a valid WAV file at every moment,
// renamed into place at the end, and what a kill leaves behind recovered.
#include "audio/take_recording.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "audio/take_keeping.h"
#include "audio/wav_bytes.h"
#include "support/fake_audio.h"
#include "support/slow_audio.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace lemtaro {
namespace {

using testing::data_bytes;
using testing::parse_header;
using testing::raw_bytes;
using testing::read_file;
using testing::temp_dir;

constexpr int RATE = 8000;

take_plan plan_in(const fs::path& dir, sample_type type = sample_type::int16) {
  fs::create_directories(dir / "wav");
  return {(dir / "wav" / "S1_L_3.wav").string(), type, RATE, 12 * RATE / 10};
}

/// The hidden temporary files in `folder`.
std::vector<fs::path> temporaries_in(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (is_temporary_name(entry.path().filename().string(), temporary_kind::growing_take))
      found.push_back(entry.path());
  }
  return found;
}

TEST(TakeRecording, IsAWavFileAtEveryMomentAndLandsInPlace) {
  temp_dir dir;
  const take_plan plan = plan_in(dir.path);
  const auto samples = testing::test_signal_int16(plan.frames, RATE);
  testing::write_file(plan.path, "earlier take");
  take_recording recording(plan);
  ASSERT_EQ(temporaries_in(dir.path / "wav").size(), 1u);
  EXPECT_EQ(temporaries_in(dir.path / "wav")[0], recording.temporary_path());

  // Chunks a tenth of a second apart: the header is brought up to date at
  // each half-second sync.
  const auto start = take_recording::clock::now();
  std::size_t synced = 0;
  for (std::size_t chunk = 0; chunk * (RATE / 10) < samples.size(); ++chunk) {
    const std::size_t done = chunk * (RATE / 10);
    const auto arrived = start + std::chrono::milliseconds(100 * (chunk + 1));
    recording.append(std::span<const std::int16_t>(samples.data() + done, RATE / 10), false,
                     arrived);
    if ((chunk + 1) % 5 == 0) synced = done + RATE / 10;
    // What a kill at this moment would leave: a WAV file whose header counts
    // the frames up to the last sync, and which the recovery makes whole.
    const std::string bytes = read_file(recording.temporary_path());
    EXPECT_EQ(testing::little_endian<std::uint32_t>(bytes, 40), synced * 2) << "chunk " << chunk;
    const fs::path copy = dir.path / "copy.wav";
    testing::write_file(copy, bytes);
    ASSERT_TRUE(repair_wav_lengths(copy.string()));
    EXPECT_EQ(
        data_bytes(read_file(copy)),
        raw_bytes(std::vector<std::int16_t>(samples.begin(), samples.begin() + done + RATE / 10)));
  }
  EXPECT_EQ(read_file(plan.path), "earlier take") << "replaced before the take was whole";

  const std::vector<moved_file> kept = recording.commit(plan.frames);
  recording.sync_folders();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_file(kept[0].to), "earlier take");
  EXPECT_EQ(data_bytes(read_file(plan.path)), raw_bytes(samples));
  EXPECT_EQ(parse_header(read_file(plan.path)).data_bytes, samples.size() * 2);
  EXPECT_TRUE(temporaries_in(dir.path / "wav").empty());
  EXPECT_EQ(recording.gaps(), 0u);
}

TEST(TakeRecording, AFailedWriteIsKeptAndTheCommitRefused) {
  temp_dir dir;
  const take_plan plan = plan_in(dir.path, sample_type::float32);
  const auto samples = testing::test_signal_float(plan.frames, RATE);
  testing::write_file(plan.path, "earlier take");
  take_recording recording(plan);
  {
    testing::file_size_limit limit(4096);  // about 0.1 s of float samples
    for (std::size_t done = 0; done < samples.size(); done += RATE / 10)
      recording.append(std::span<const float>(samples.data() + done, RATE / 10), false);
  }
  ASSERT_TRUE(recording.write_failure());
  EXPECT_EQ(recording.write_failure()->id, message_id::cannot_write_file);
  EXPECT_EQ(recording.write_failure()->args.at(0), message(plan.path));
  EXPECT_THROW(recording.commit(plan.frames), std::runtime_error);
  EXPECT_EQ(read_file(plan.path), "earlier take");
  EXPECT_TRUE(fs::exists(recording.temporary_path())) << "frames that reached the disk were lost";
  EXPECT_FALSE(fs::exists(dir.path / "wav" / "earlier"));
}

TEST(TakeRecording, CommitRefusesATakeShorterThanTheCapture) {
  temp_dir dir;
  const take_plan plan = plan_in(dir.path);
  take_recording recording(plan);
  const auto samples = testing::test_signal_int16(RATE / 10, RATE);
  recording.append(std::span<const std::int16_t>(samples), false);
  EXPECT_THROW(recording.commit(plan.frames), std::runtime_error);
  EXPECT_FALSE(fs::exists(plan.path));
}

TEST(TakeRecording, APartOfATakeIsKeptWhenTheCaptureFails) {
  temp_dir dir;
  const take_plan plan = plan_in(dir.path);
  const auto samples = testing::test_signal_int16(3 * RATE / 10, RATE);
  take_recording recording(plan);
  recording.append(std::span<const std::int16_t>(samples), false);
  const std::string kept = recording.keep_partial();
  EXPECT_EQ(fs::path(kept).parent_path(), dir.path / "wav" / "recovered");
  EXPECT_EQ(fs::path(kept).filename().string().rfind("S1_L_3_", 0), 0u) << kept;
  const std::string bytes = read_file(kept);
  EXPECT_EQ(parse_header(bytes).data_bytes, samples.size() * 2);
  EXPECT_EQ(data_bytes(bytes), raw_bytes(samples));
  EXPECT_TRUE(temporaries_in(dir.path / "wav").empty());
  EXPECT_FALSE(fs::exists(plan.path));

  take_recording nothing_captured(plan);
  EXPECT_EQ(nothing_captured.keep_partial(), "");
  EXPECT_TRUE(temporaries_in(dir.path / "wav").empty());
}

TEST(TakeRecording, UnusedTemporaryFileIsRemoved) {
  temp_dir dir;
  const take_plan plan = plan_in(dir.path);
  { take_recording recording(plan); }
  EXPECT_TRUE(fs::is_empty(dir.path / "wav"));
}

TEST(TakeRecording, CountsGapsAndEstimatesTheFramesLostFromTheClock) {
  temp_dir dir;
  const take_plan plan = plan_in(dir.path);
  take_recording recording(plan);
  const auto chunk = testing::test_signal_int16(RATE / 10, RATE);
  const std::span<const std::int16_t> tenth(chunk);
  auto at = take_recording::clock::now();
  using std::chrono::milliseconds;
  recording.append(tenth, false, at);                      // 0.0-0.1 s
  recording.append(tenth, false, at + milliseconds(100));  // 0.1-0.2 s
  recording.append(tenth, true, at + milliseconds(500));   // 0.3 s lost before it
  EXPECT_EQ(recording.gaps(), 1u);
  EXPECT_NEAR(static_cast<double>(recording.frames_lost_estimate()), 0.3 * RATE, 1.0);
  recording.append(tenth, true, at + milliseconds(550));  // the clock sees nothing lost
  EXPECT_EQ(recording.gaps(), 2u);
  EXPECT_NEAR(static_cast<double>(recording.frames_lost_estimate()), 0.3 * RATE, 1.0);
}

TEST(TakeRecording, AKillDuringCaptureLeavesATakeTheNextStartRecovers) {
  temp_dir dir;
  // Six seconds of sound at the pace of a microphone; the capture wants 10 s.
  const auto said = testing::test_signal_int16(6 * RATE, RATE);
  testing::slow_audio audio(raw_bytes(said), RATE, std::chrono::milliseconds(500), false);
  const take_plan plan{(dir.path / "wav" / "S1_L_3.wav").string(), sample_type::int16, RATE,
                       static_cast<std::size_t>(10 * RATE)};
  fs::create_directories(dir.path / "wav");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    take_recording recording(plan);
    capture_request request{plan.frames, plan.rate, plan.type, {}, {}, {}};
    request.on_chunk = [&](const sound_chunk& chunk, bool dropped) {
      recording.append(chunk, dropped);
    };
    capture_sound(request);
    _exit(0);
  }
  audio.start();
  // Killed once two seconds have reached the file.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::vector<fs::path> growing;
  while (std::chrono::steady_clock::now() < deadline) {
    growing = temporaries_in(dir.path / "wav");
    if (!growing.empty() && fs::file_size(growing[0]) > 2 * RATE * 2 + 44) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(growing.size(), 1u) << "no take grew on disk";

  const std::vector<moved_file> recovered =
      recover_temporary_takes((dir.path / "wav").string()).recovered;
  ASSERT_EQ(recovered.size(), 1u);
  EXPECT_EQ(fs::path(recovered[0].to).parent_path(), dir.path / "wav" / "recovered");
  const std::string bytes = read_file(recovered[0].to);
  const std::string kept = data_bytes(bytes);
  EXPECT_EQ(parse_header(bytes).data_bytes, kept.size());
  EXPECT_GE(kept.size(), 2u * RATE * 2) << "more than the last half second was lost";
  const std::string expected = raw_bytes(said).substr(0, kept.size());
  const auto differ = std::mismatch(kept.begin(), kept.end(), expected.begin());
  EXPECT_TRUE(differ.first == kept.end()) << "the kept frames differ from byte "
                                          << (differ.first - kept.begin()) << " of " << kept.size();
}

}  // namespace
}  // namespace lemtaro
