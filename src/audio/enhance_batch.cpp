#include "audio/enhance_batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "audio/band_file.h"
#include "audio/take_path.h"

namespace lemtaro::enhance {
namespace {

namespace fs = std::filesystem;

/// What makes a path one file: where it leads once links are followed (as
/// far as it exists), and the file it names if it exists (a hard link has
/// another path to the same device and inode).
struct file_key {
  std::string path;
  std::optional<std::pair<std::uintmax_t, std::uintmax_t>> device_and_inode;
};

file_key key_of(const std::string& path) {
  std::error_code error;
  file_key key{fs::weakly_canonical(path, error).string(), std::nullopt};
  if (error) key.path = fs::absolute(path, error).lexically_normal().string();
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) key.device_and_inode = {status.st_dev, status.st_ino};
  return key;
}

/// The index of the file among `keys` that is `key`, if any.
struct file_index {
  std::map<std::string, std::size_t> by_path;
  std::map<std::pair<std::uintmax_t, std::uintmax_t>, std::size_t> by_inode;

  void add(const file_key& key, std::size_t index) {
    by_path.emplace(key.path, index);
    if (key.device_and_inode) by_inode.emplace(*key.device_and_inode, index);
  }
  std::optional<std::size_t> find(const file_key& key) const {
    if (auto it = by_path.find(key.path); it != by_path.end()) return it->second;
    if (key.device_and_inode) {
      if (auto it = by_inode.find(*key.device_and_inode); it != by_inode.end()) return it->second;
    }
    return std::nullopt;
  }
};

}  // namespace

std::vector<std::string> band_files_for(const std::vector<std::string>& takes,
                                        const std::optional<std::string>& out_path) {
  std::vector<std::string> bands;
  file_index take_files, band_files;
  for (std::size_t j = 0; j < takes.size(); ++j) take_files.add(key_of(takes[j]), j);
  for (std::size_t i = 0; i < takes.size(); ++i) {
    bands.push_back(out_path ? *out_path : band_path(takes[i]));
    const file_key band = key_of(bands[i]);
    if (auto take = take_files.find(band)) {
      throw batch_refusal(
          (out_path ? "-o " + *out_path : "the band file " + bands[i] + " of " + takes[i]) +
          " would write over the take " + takes[*take]);
    }
    if (auto earlier = band_files.find(band)) {
      throw batch_refusal(takes[*earlier] + " and " + takes[i] +
                          " would both write the band file " + bands[*earlier]);
    }
    band_files.add(band, i);
  }
  for (std::size_t i = 0; i < takes.size(); ++i) {
    if (band_place_of(bands[i]) == band_place::other) {
      throw batch_refusal(
          (out_path ? "-o " + *out_path : "the band file " + bands[i] + " of " + takes[i]) +
          " would write over a file that is not a band file (it may be a take)");
    }
  }
  return bands;
}

job_plan plan_jobs(unsigned asked, std::size_t takes, unsigned cores) {
  job_plan plan;
  plan.takes_at_once =
      static_cast<unsigned>(std::clamp<std::size_t>(asked, 1, std::max<std::size_t>(takes, 1)));
  plan.threads_per_take = std::clamp(asked / plan.takes_at_once, 1u, std::max(cores, 1u));
  return plan;
}

std::optional<std::string> band_beyond_nyquist(const deepen_settings& settings, double rate) {
  if (settings.from_hz < rate / 2) return std::nullopt;
  std::ostringstream text;
  text << "not enhanced: its band starts at " << settings.from_hz
       << " Hz, at or above its Nyquist frequency of " << rate / 2 << " Hz";
  return text.str();
}

void run_in_order(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
                  const std::function<void(std::size_t)>& report,
                  const std::function<void(std::size_t)>& progress) {
  jobs = static_cast<unsigned>(std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(count, 1)));
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<char> done(count, 0);
  std::size_t next = 0, done_count = 0;
  std::exception_ptr failure;  // the first work item that threw

  auto worker = [&](std::stop_token stop) {
    for (;;) {
      std::size_t index;
      {
        std::lock_guard lock(mutex);
        if (next == count || failure || stop.stop_requested()) return;
        index = next++;
      }
      try {
        work(index);
      } catch (...) {
        {
          std::lock_guard lock(mutex);
          if (!failure) failure = std::current_exception();
        }
        finished.notify_one();
        return;
      }
      {
        std::lock_guard lock(mutex);
        done[index] = 1;
        ++done_count;
      }
      finished.notify_one();
    }
  };
  // Declared after what the workers share, so that it is gone first: a
  // std::jthread asks its worker to stop and joins it, however this
  // function is left (a report that throws included).
  std::vector<std::jthread> helpers;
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
    finished.wait(lock, [&] { return done[reported] || done_count != shown || failure; });
    const std::size_t now_done = done_count;
    std::size_t ready = reported;
    while (ready < count && done[ready]) ++ready;
    const std::exception_ptr failed = failure;
    lock.unlock();
    if (progress && now_done != shown) progress(now_done);
    shown = now_done;
    for (; reported < ready; ++reported) report(reported);
    if (failed) std::rethrow_exception(failed);
  }
}

}  // namespace lemtaro::enhance
