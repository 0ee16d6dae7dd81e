// A take written to disk while it is being captured: a hidden temporary file
// in the take folder, a valid WAV file whose header is brought up to date and
// which is synced every half second, renamed into place once the capture is
// whole.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_device.h"
#include "audio/take_file.h"
#include "audio/take_keeping.h"
#include "audio/temporary_file.h"
#include "core/message.h"

struct sf_private_tag;

namespace lemtaro {

class take_recording {
 public:
  using clock = std::chrono::steady_clock;

  /// How often the growing file is synced to disk while it is captured.
  static constexpr std::chrono::milliseconds SYNC_EVERY{500};

  /// Creates the temporary file of the growing take beside plan.path
  /// (temporary_file, locked so that another run of the program in the same
  /// folder does not take it for a crash's leftover) with the WAV header of
  /// plan's rate and type. Throws naming the take when the file cannot be
  /// made.
  explicit take_recording(const take_plan& plan);
  /// Removes the temporary file unless it was committed or holds frames
  /// (which the next start recovers).
  ~take_recording();
  take_recording(const take_recording&) = delete;
  take_recording& operator=(const take_recording&) = delete;

  /// Appends a captured chunk, called on the capturing thread. Never throws:
  /// the first failure is kept (write_failure()) and later chunks are not
  /// written. `dropped_before` counts a gap; `arrived` is when the chunk came,
  /// from which the frames lost in a gap are estimated.
  void append(const sound_chunk& chunk, bool dropped_before,
              clock::time_point arrived = clock::now());

  std::size_t frames_written() const { return frames_written_; }
  /// Times the device dropped input before a chunk.
  std::size_t gaps() const { return gaps_; }
  /// Frames the clock says were lost in the gaps (0 when it cannot tell).
  std::size_t frames_lost_estimate() const { return frames_lost_; }
  /// Why a chunk could not be written; none while every write worked.
  const std::optional<message>& write_failure() const { return failure_; }
  const std::string& temporary_path() const { return file_.path(); }

  /// Finishes the file, which must hold `frames` frames, and syncs it, moves
  /// an earlier take at the path aside (keep_earlier_version) and renames the
  /// file into place without replacing anything. Returns what was moved aside. Throws naming the
  /// take when anything fails; the temporary file then stays.
  std::vector<moved_file> commit(std::size_t frames);

  /// After commit: syncs the folders the renames changed (the take's, and
  /// "earlier/" when a take was moved there), so the names survive a power
  /// cut. Apart from commit, so that it can run while the take plays back.
  /// Throws naming the folder.
  void sync_folders();

  /// Removes the temporary file.
  void discard();

  /// When the capture failed part way: keeps what reached the file in the
  /// take folder's "recovered/" (move_to_recovered) and returns its path;
  /// empty when no frame was written (the temporary file is then removed).
  /// Throws naming the file when it cannot be kept.
  std::string keep_partial();

 private:
  void fail(message why);
  void close_file();

  take_plan plan_;
  temporary_file file_;
  sf_private_tag* sound_ = nullptr;
  std::size_t frames_written_ = 0, gaps_ = 0, frames_lost_ = 0;
  std::optional<message> failure_;
  bool folder_synced_ = false, kept_earlier_ = false;
  clock::time_point started_{}, last_sync_{};
};

}  // namespace lemtaro
