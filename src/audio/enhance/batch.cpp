/*
 * Prepares and runs work on many takes: arguments become a list of inputs, each take gets an
 * output path, and numbered items are spread over threads. band_files_for throws if an output
 * would land on a take or on another output, so it belongs before any writing. run_in_order knows
 * nothing of audio; it takes the work as a callback and reports from the caller's thread in index
 * order.
 */
#include "audio/enhance/batch.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "audio/take_path.h"

namespace lemtaro::enhance {
namespace {

namespace fs = std::filesystem;

constexpr const char* BAND_SUFFIX = "_band.wav";

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Goes by the name alone and opens nothing, so a take whose own name ends in _band.wav counts as a
// band file too.
bool is_band_file(const std::string& path) {
  return ends_with(fs::path(path).filename().string(), BAND_SUFFIX);
}

/// The same file, existing or not: the canonical paths agree, or both exist
/// and are one file (a hard or symbolic link).
bool same_file(const std::string& a, const std::string& b) {
  std::error_code error;
  // equivalent fails when a file does not exist, as an output may not yet; the canonical paths are
  // compared then.
  if (fs::equivalent(a, b, error) && !error) return true;
  const fs::path canonical_a = fs::weakly_canonical(a, error);
  if (error) return false;
  const fs::path canonical_b = fs::weakly_canonical(b, error);
  return !error && canonical_a == canonical_b;
}

}  // namespace

std::vector<batch_input> collect_inputs(const std::vector<std::string>& args) {
  std::vector<batch_input> inputs;
  for (const std::string& arg : args) {
    std::error_code error;
    // A path that does not exist also comes this way and stays in the list.
    if (!fs::is_directory(arg, error)) {
      if (is_band_file(arg)) {
        inputs.push_back({arg, "a band file, not a take"});
      } else {
        inputs.push_back({arg, std::nullopt});
      }
      continue;
    }
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(
             arg, fs::directory_options::follow_directory_symlink |
                      fs::directory_options::skip_permission_denied);
         it != fs::recursive_directory_iterator(); ++it) {
      const std::string path = it->path().string();
      if (it->is_regular_file(error) && it->path().extension() == ".wav" && !is_band_file(path))
        found.push_back(path);
    }
    // Directory iteration has no specified order; sorting makes it repeatable within a folder,
    // while the arguments keep their own order.
    std::sort(found.begin(), found.end());
    for (std::string& path : found) inputs.push_back({std::move(path), std::nullopt});
  }
  return inputs;
}

std::vector<std::string> band_files_for(const std::vector<std::string>& takes,
                                        const std::optional<std::string>& out_path) {
  std::vector<std::string> bands;
  for (const std::string& take : takes) bands.push_back(out_path ? *out_path : band_path(take));
  for (std::size_t i = 0; i < takes.size(); ++i) {
    // Each output is compared with every take, its own included, but each pair of outputs only
    // once. With out_path set, two takes share one output path and are refused here.
    for (std::size_t j = 0; j < takes.size(); ++j) {
      if (same_file(bands[i], takes[j])) {
        throw batch_refusal(
            (out_path ? "-o " + *out_path : "the band file " + bands[i] + " of " + takes[i]) +
            " would write over the take " + takes[j]);
      }
      if (j > i && same_file(bands[i], bands[j])) {
        throw batch_refusal(takes[i] + " and " + takes[j] + " would both write the band file " +
                            bands[i]);
      }
    }
  }
  return bands;
}

std::optional<std::string> band_beyond_nyquist(const deepen_settings& settings, double rate) {
  // A start exactly at Nyquist is too high: 4000 Hz at a rate of 8000 gives the text, at 11025
  // nothing.
  if (settings.from_hz < rate / 2) return std::nullopt;
  std::ostringstream text;
  text << "not enhanced: its band starts at " << settings.from_hz
       << " Hz, at or above its Nyquist frequency of " << rate / 2 << " Hz";
  return text.str();
}

void run_in_order(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
                  const std::function<void(std::size_t)>& report,
                  const std::function<void(std::size_t)>& progress) {
  // 0 jobs become 1, and 8 jobs for 3 items become 3; the inner max keeps the upper bound at 1
  // when count is 0.
  jobs = static_cast<unsigned>(std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(count, 1)));
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<char> done(count, 0);
  std::size_t next = 0, done_count = 0;

  auto worker = [&] {
    for (;;) {
      std::size_t index;
      {
        std::lock_guard lock(mutex);
        if (next == count) return;
        index = next++;
      }
      work(index);  // reports its own failures: it must not throw
      {
        std::lock_guard lock(mutex);
        // Set under the mutex, so the caller sees all that work wrote before it reports this item.
        done[index] = 1;
        ++done_count;
      }
      finished.notify_one();
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned j = 0; j < jobs; ++j) {
    try {
      helpers.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // fewer threads do the same work
    }
  }
  // The caller's thread reports while the helpers work, or does it all when
  // none could start.
  if (helpers.empty()) {
    for (std::size_t i = 0; i < count; ++i) {
      work(i);
      if (progress) progress(i + 1);
      report(i);
    }
    return;
  }
  std::size_t reported = 0, shown = 0;
  while (reported < count) {
    std::unique_lock lock(mutex);
    // Waking on a changed count too keeps progress moving while an early item is slow. If items 1
    // and 2 finish before 0, progress may show 2 with nothing reported; once 0 is done, ready
    // reaches 3 and all three are reported in order.
    finished.wait(lock, [&] { return done[reported] || done_count != shown; });
    const std::size_t now_done = done_count;
    std::size_t ready = reported;
    while (ready < count && done[ready]) ++ready;
    // The callbacks run unlocked, so a slow report does not hold up the helpers.
    lock.unlock();
    if (progress && now_done != shown) progress(now_done);
    shown = now_done;
    for (; reported < ready; ++reported) report(reported);
  }
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace lemtaro::enhance
