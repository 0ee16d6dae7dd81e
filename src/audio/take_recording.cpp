#include "audio/take_recording.h"

#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "audio/sound_file_open.h"
#include "core/message.h"
#include "core/path_parts.h"

namespace lemtaro {

take_recording::take_recording(const take_plan& plan)
    : plan_(plan), file_(plan.path, temporary_kind::growing_take) {
  SF_INFO info{};
  info.samplerate = plan.rate;
  info.channels = 1;
  info.format =
      SF_FORMAT_WAV | (plan.type == sample_type::int16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
  // The descriptor stays the temporary file's, for fsync and the lock.
  sndfile_error why;
  sound_ = open_sound_fd(file_.fd(), SFM_WRITE, info, why);
  if (!sound_) throw failure(message_id::cannot_write_file, {plan_.path, reason_of(why)});
}

take_recording::~take_recording() {
  close_file();
  // Frames that reached the disk stay for the next start to recover.
  if (frames_written_ > 0) file_.keep();
}

void take_recording::fail(message why) {
  if (!failure_) failure_ = message(message_id::cannot_write_file, {plan_.path, std::move(why)});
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
  if (failure_) return;
  const sf_count_t written = std::visit(
      [&](const auto& s) -> sf_count_t {
        using sample = std::remove_const_t<typename std::decay_t<decltype(s)>::element_type>;
        if constexpr (std::is_same_v<sample, std::int16_t>) {
          return sf_write_short(sound_, s.data(), static_cast<sf_count_t>(s.size()));
        } else {
          return sf_write_float(sound_, s.data(), static_cast<sf_count_t>(s.size()));
        }
      },
      chunk);
  if (written != static_cast<sf_count_t>(frames)) {
    fail(message(message_id::short_write, {sf_strerror(sound_)}));
    return;
  }
  frames_written_ += frames;
  if (arrived - last_sync_ >= SYNC_EVERY) {
    last_sync_ = arrived;
    // The header's lengths are brought up to date at each sync (rewriting
    // them at every chunk costs more than the rest of the write): a file cut
    // short between two syncs holds a few frames more than its header says,
    // which the recovery at start-up counts back in.
    sf_command(sound_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    if (fsync(file_.fd()) != 0) {
      fail(system_reason(errno));
      return;
    }
    if (!folder_synced_) {
      // Once, so that the temporary file's name itself survives a crash.
      try {
        sync_folder(folder_of(file_.path()));
        folder_synced_ = true;
      } catch (const std::exception& failure) {
        fail(message_of(failure));
      }
    }
  }
}

void take_recording::close_file() {
  if (sound_) {
    sf_close(sound_);
    sound_ = nullptr;
  }
}

std::vector<moved_file> take_recording::commit(std::size_t frames) {
  if (failure_) throw failure(*failure_);
  if (frames_written_ != frames) {
    throw failure(message_id::cannot_write_file,
                  {plan_.path, message(message_id::frames_reached_file,
                                       {std::to_string(frames_written_), std::to_string(frames)})});
  }
  sf_write_sync(sound_);
  if (sf_error(sound_) != SF_ERR_NO_ERROR)
    throw failure(message_id::cannot_write_file, {plan_.path, sf_strerror(sound_)});
  close_file();
  file_.sync();
  // A file that reaches the take's name between moving the earlier take
  // aside and the rename is moved aside in turn, never replaced.
  std::vector<moved_file> kept;
  for (int attempt = 1;; ++attempt) {
    for (moved_file& moved : keep_earlier_version(plan_.path)) kept.push_back(std::move(moved));
    kept_earlier_ = !kept.empty();
    // The lock goes once the file has its name.
    if (file_.rename_to_free_target()) break;
    if (attempt == 3) fail_on_file(message_id::cannot_write_file, plan_.path, EEXIST);
  }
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
  if (fsync(file_.fd()) != 0) fail(system_reason(errno));
  const std::string kept =
      move_to_recovered(file_.path(), plan_.path, std::chrono::system_clock::now());
  file_.keep();
  sync_folder(folder_of(kept));
  sync_folder(folder_of(plan_.path));
  return kept;
}

void take_recording::discard() {
  close_file();
  file_.remove();
}

}  // namespace lemtaro
