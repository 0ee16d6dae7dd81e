// Times what a record press costs beyond capturing and playing: the checks
// before capture (room on disk included), writing the take as it arrives in
// tenth-of-a-second chunks to a temporary file, syncing it, renaming it into
// place (an earlier take moved aside first when there is one), reading it
// back and the level check: the wait between the capture's end and the
// playback's start. The folder syncs and the session log's row run while the
// take plays back; they are timed on their own line. Beside it, the floor:
// libsndfile alone writing the same samples to the same name, syncing and
// reading them back. Goal: the wait within 1.5 times the floor with fsync.
//
// Then the enhanced button's own latency for a 2-second take at 22050 Hz,
// everything but the playback (read the take, enhance, save the band file,
// read it back). Goal: under 30 ms.
//
// Run from the build folder: bench/take_bench

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/band_file.h"
#include "audio/enhance/deepen.h"
#include "audio/take_file.h"
#include "audio/take_level.h"
#include "audio/take_path.h"
#include "audio/take_recording.h"
#include "audio/wav_file.h"
#include "core/session_log.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr int RATE = 22050;
constexpr int SECONDS = 2;
constexpr int ROUNDS = 60;

/// A take-like signal: a wavering vowel at speech level with some hiss.
std::vector<std::int16_t> take_samples() {
  std::vector<std::int16_t> s(static_cast<std::size_t>(RATE) * SECONDS);
  std::uint32_t noise = 12345;
  for (std::size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / RATE;
    noise = noise * 1664525u + 1013904223u;
    double hiss = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.02;
    double vowel = 0.3 * std::sin(2 * M_PI * 130 * t) + 0.15 * std::sin(2 * M_PI * 700 * t) +
                   0.05 * std::sin(2 * M_PI * 3400 * t);
    s[i] = static_cast<std::int16_t>(
        std::lround((vowel * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)) + hiss) * 32767));
  }
  return s;
}

/// Median and fastest of `ROUNDS` runs of `step`, in milliseconds.
struct timing {
  double median_ms, fastest_ms;
};

timing summary(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.front()};
}

double milliseconds_of(const std::function<void()>& step) {
  auto start = clock_type::now();
  step();
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

timing time_of(const std::function<void()>& step) {
  step();  // warm the caches and the file system
  std::vector<double> ms;
  for (int i = 0; i < ROUNDS; ++i) ms.push_back(milliseconds_of(step));
  return summary(ms);
}

/// libsndfile alone: write the samples as a 16-bit WAV file at `path`, then
/// read them back as 16-bit samples.
void libsndfile_floor(const std::string& path, const std::vector<std::int16_t>& samples,
                      bool sync) {
  SF_INFO info{};
  info.samplerate = RATE;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!out) throw std::runtime_error(sf_strerror(nullptr));
  sf_write_short(out, samples.data(), static_cast<sf_count_t>(samples.size()));
  if (sync) sf_write_sync(out);
  sf_close(out);
  if (sync) {
    // sf_write_sync only flushes libsndfile's buffers: fsync as write_wav does.
    FILE* f = std::fopen(path.c_str(), "rb");
    fsync(fileno(f));
    std::fclose(f);
  }
  SF_INFO in_info{};
  SNDFILE* in = sf_open(path.c_str(), SFM_READ, &in_info);
  if (!in) throw std::runtime_error(sf_strerror(nullptr));
  std::vector<std::int16_t> back(static_cast<std::size_t>(in_info.frames));
  sf_read_short(in, back.data(), static_cast<sf_count_t>(back.size()));
  sf_close(in);
}

void print(const char* what, const timing& t) {
  std::printf("  %-58s median %7.3f ms   fastest %7.3f ms\n", what, t.median_ms, t.fastest_ms);
}

}  // namespace

int main() {
  using namespace lemtaro;
  const fs::path dir =
      fs::temp_directory_path() / ("lemtaro-take-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::vector<std::int16_t> samples = take_samples();
  const sound captured{RATE, samples};

  const take_request request{(dir / "wav").string(), "S01", "12", take_side::left, SECONDS, RATE,
                             sample_type::int16};

  std::printf("A %d-second take at %d Hz, 16-bit, in %s (%d rounds)\n\n", SECONDS, RATE,
              dir.c_str(), ROUNDS);

  session_log log((dir / "wav").string(), std::chrono::system_clock::now());
  // The record press as the handler runs it, but for the capture itself:
  // the chunks come as fast as they can be written.
  std::unique_ptr<take_recording> recording;
  std::string last_path;
  auto record_press = [&] {
    take_plan plan = prepare_take(request);
    recording = std::make_unique<take_recording>(plan);
    constexpr std::size_t CHUNK = RATE / 10;
    for (std::size_t done = 0; done < samples.size(); done += CHUNK) {
      const std::size_t n = std::min(CHUNK, samples.size() - done);
      recording->append(std::span<const std::int16_t>(samples.data() + done, n), false);
    }
    recording->commit(samples.size());
    sound back = read_wav(plan.path, plan.type);
    std::string warning = take_level_warning(plan.path, captured);
    last_path = plan.path;
    if (back.frames() != samples.size() || !warning.empty())
      throw std::runtime_error("unexpected take");
  };
  // What runs beside the playback: the folder syncs and the log's row.
  auto during_playback = [&] {
    recording->sync_folders();
    session_row row;
    row.event = "take";
    row.file = last_path;
    row.peak_dbfs = std::to_string(peak_dbfs(captured));
    log.write(row);
  };
  const std::string take =
      checked_take_path(request.folder, request.subject, request.item_text, take_side::left);
  // Each round times a first take of its name, what runs beside its
  // playback, a take recorded again (the earlier one moved aside first) and
  // the two floors, one after the other, so that all meet the same load of
  // the machine and its disk.
  std::vector<double> first_ms, beside_ms, again_ms, floor_ms, floor_synced_ms;
  for (int round = -1; round < ROUNDS; ++round) {  // round -1 warms up
    fs::remove(take);
    const double first = milliseconds_of(record_press);
    const double beside = milliseconds_of(during_playback);
    const double again = milliseconds_of(record_press);
    during_playback();
    const double plain = milliseconds_of([&] { libsndfile_floor(take, samples, false); });
    const double synced = milliseconds_of([&] { libsndfile_floor(take, samples, true); });
    if (round < 0) continue;
    first_ms.push_back(first);
    beside_ms.push_back(beside);
    again_ms.push_back(again);
    floor_ms.push_back(plain);
    floor_synced_ms.push_back(synced);
  }
  const timing handler = summary(first_ms), beside = summary(beside_ms), again = summary(again_ms),
               floor = summary(floor_ms), floor_synced = summary(floor_synced_ms);

  std::printf("Record press, all but capture and playback:\n");
  print("checks, chunks to temp, fsync, rename, read back, level", handler);
  print("the same, recorded again (earlier take moved aside)", again);
  print("beside the playback: folder syncs and the log's row", beside);
  print("floor: libsndfile write + read", floor);
  print("floor with fsync: libsndfile write + fsync + read", floor_synced);
  std::printf("  ratio to the floor:            %5.2f\n", handler.median_ms / floor.median_ms);
  std::printf("  ratio to the floor with fsync: %5.2f (goal <= 1.50)\n",
              handler.median_ms / floor_synced.median_ms);
  std::printf("  recorded again, to it:         %5.2f (goal <= 1.50)\n\n",
              again.median_ms / floor_synced.median_ms);

  std::printf("Enhanced button, all but playback:\n");
  try {
    int take_rate = 0;
    std::vector<double> real = read_wav_real(take, take_rate);
    const timing engine = time_of([&] { enhance_for_band_file(real, take_rate); });
    const timing button =
        time_of([&] { make_band_file(take, take_side::left, sample_type::int16); });
    print("read take, enhance, save band file, read back", button);
    print("reference: the engine alone", engine);
    std::printf("  ratio to the 30 ms goal:      %5.2f (goal < 1.00)\n", button.median_ms / 30.0);
  } catch (const std::exception& failure) {
    std::printf("  not measured: %s\n", failure.what());
  }

  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
