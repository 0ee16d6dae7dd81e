#include "audio/take_recording.h"

#include <fcntl.h>
#include <sndfile.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "audio/file_mode.h"
#include "audio/sound_file_open.h"

namespace lemtaro {
namespace {

std::string folder_of(const std::string& path) {
  const std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : ".";
}

}  // namespace

take_recording::take_recording(const take_plan& plan) : plan_(plan) {
  const std::filesystem::path target(plan.path);
  temporary_ = folder_of(plan.path) + "/." + target.filename().string() + ".XXXXXX";
  auto refuse = [&](const std::string& why) {
    throw std::runtime_error("cannot write \"" + plan_.path + "\": " + why);
  };
  fd_ = mkstemp(temporary_.data());
  if (fd_ < 0) refuse(std::strerror(errno));
  // mkstemp makes the file private; a take gets the permissions any new file
  // of this user gets.
  if (fchmod(fd_, new_file_mode()) != 0 || flock(fd_, LOCK_EX) != 0) {
    const int error = errno;
    discard();
    refuse(std::strerror(error));
  }
  SF_INFO info{};
  info.samplerate = plan.rate;
  info.channels = 1;
  info.format =
      SF_FORMAT_WAV | (plan.type == sample_type::int16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
  // The descriptor stays ours, for fsync and the lock.
  std::string why;
  file_ = open_sound_fd(fd_, SFM_WRITE, info, why);
  if (!file_) {
    discard();
    refuse(why);
  }
}

take_recording::~take_recording() {
  close_file();
  if (!committed_ && frames_written_ == 0 && !temporary_.empty()) std::remove(temporary_.c_str());
  if (fd_ >= 0) close(fd_);
}

void take_recording::fail(const std::string& why) {
  if (failure_.empty()) failure_ = "cannot write \"" + plan_.path + "\": " + why;
}

void take_recording::append(const sound_chunk& chunk, bool dropped_before,
                            clock::time_point arrived) {
  const std::size_t frames = std::visit([](const auto& s) { return s.size(); }, chunk);
  if (started_ == clock::time_point{}) {
    // The first chunk's frames were being captured for as long as they last.
    started_ = arrived - std::chrono::duration_cast<clock::duration>(
                             std::chrono::duration<double>(double(frames) / plan_.rate));
    last_sync_ = started_;
  }
  if (dropped_before) {
    ++gaps_;
    // What the clock says should have arrived by now, against what did.
    const double expected = std::chrono::duration<double>(arrived - started_).count() * plan_.rate;
    const double received = static_cast<double>(frames_written_ + frames);
    if (expected > received)
      frames_lost_ = std::max(frames_lost_, std::size_t(expected - received));
  }
  if (!failure_.empty()) return;
  const sf_count_t written = std::visit(
      [&](const auto& s) -> sf_count_t {
        using sample = std::remove_const_t<typename std::decay_t<decltype(s)>::element_type>;
        if constexpr (std::is_same_v<sample, std::int16_t>) {
          return sf_write_short(file_, s.data(), static_cast<sf_count_t>(s.size()));
        } else {
          return sf_write_float(file_, s.data(), static_cast<sf_count_t>(s.size()));
        }
      },
      chunk);
  if (written != static_cast<sf_count_t>(frames)) {
    fail(std::string("short write: ") + sf_strerror(file_));
    return;
  }
  frames_written_ += frames;
  if (arrived - last_sync_ >= SYNC_EVERY) {
    last_sync_ = arrived;
    // The header's lengths are brought up to date at each sync (rewriting
    // them at every chunk costs more than the rest of the write): a file cut
    // short between two syncs holds a few frames more than its header says,
    // which the recovery at start-up counts back in.
    sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    if (fsync(fd_) != 0) {
      fail(std::strerror(errno));
      return;
    }
    if (!folder_synced_) {
      // Once, so that the temporary file's name itself survives a crash.
      try {
        sync_folder(folder_of(temporary_));
        folder_synced_ = true;
      } catch (const std::exception& failure) {
        fail(failure.what());
      }
    }
  }
}

void take_recording::close_file() {
  if (file_) {
    sf_close(file_);
    file_ = nullptr;
  }
}

std::vector<moved_file> take_recording::commit(std::size_t frames) {
  if (!failure_.empty()) throw std::runtime_error(failure_);
  if (frames_written_ != frames) {
    throw std::runtime_error("cannot write \"" + plan_.path +
                             "\": " + std::to_string(frames_written_) + " of " +
                             std::to_string(frames) + " frames reached the file");
  }
  auto refuse = [&](const std::string& why) {
    throw std::runtime_error("cannot write \"" + plan_.path + "\": " + why);
  };
  sf_write_sync(file_);
  if (sf_error(file_) != SF_ERR_NO_ERROR) refuse(sf_strerror(file_));
  close_file();
  if (fsync(fd_) != 0) refuse(std::strerror(errno));
  // A file that reaches the take's name between moving the earlier take
  // aside and the rename is moved aside in turn, never replaced.
  std::vector<moved_file> kept;
  for (int attempt = 1;; ++attempt) {
    for (moved_file& moved : keep_earlier_version(plan_.path)) kept.push_back(std::move(moved));
    kept_earlier_ = !kept.empty();
    if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, plan_.path.c_str(), RENAME_NOREPLACE) ==
        0)
      break;
    // A file system that cannot refuse to replace gets a plain rename.
    if (errno == EINVAL && std::rename(temporary_.c_str(), plan_.path.c_str()) == 0) break;
    if (errno != EEXIST || attempt == 3) refuse(std::strerror(errno));
  }
  committed_ = true;
  close(fd_);  // releases the lock, now that the file has its name
  fd_ = -1;
  return kept;
}

void take_recording::sync_folders() {
  if (kept_earlier_) sync_folder(folder_of(plan_.path) + "/earlier");
  sync_folder(folder_of(plan_.path));
}

std::string take_recording::keep_partial() {
  if (frames_written_ == 0) {
    discard();
    return {};
  }
  close_file();  // brings the header's lengths up to date
  if (fsync(fd_) != 0) fail(std::strerror(errno));
  const std::string kept =
      move_to_recovered(temporary_, plan_.path, std::chrono::system_clock::now());
  temporary_.clear();
  close(fd_);
  fd_ = -1;
  sync_folder(folder_of(kept));
  sync_folder(folder_of(plan_.path));
  return kept;
}

void take_recording::discard() {
  close_file();
  if (!temporary_.empty() && !committed_) std::remove(temporary_.c_str());
  temporary_.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace lemtaro
