// Keeping every take: earlier versions moved aside instead of replaced,
// temporary takes left by a crash recovered, room checked before capture, and
// a capture that cannot be saved in the take folder rescued elsewhere.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/wav_file.h"

namespace lemtaro {

/// A file moved aside: where it was and where it is now.
struct moved_file {
  std::string from, to;
};

/// Moves the file at `take_path`, if any, into "<folder>/earlier/" as
/// "<name>_v<n>.wav" (the take's name without ".wav"; n one more than any
/// earlier version of that name), and its band file, if any, beside it as
/// "<name>_v<n>_band.wav". Never replaces a file. Returns what was moved, the
/// take first; nothing when there is no file at `take_path`. Throws naming the
/// file when a move fails. The caller syncs "earlier/" and the take's folder
/// (sync_folder) once the new take is in place, so that one sync of each
/// covers both renames.
std::vector<moved_file> keep_earlier_version(const std::string& take_path);

/// Throws "not enough room ..." unless the file system of `folder` has
/// `bytes` free for this user.
void check_room(const std::string& folder, std::uint64_t bytes);

/// Makes the entries of `folder` (a rename into it) durable. Throws naming
/// the folder when the sync fails.
void sync_folder(const std::string& folder);

/// Whether `name` (a file name, no folder) is a temporary take or band file:
/// "." + a name ending in ".wav" + "." + six letters or digits.
bool is_temporary_take_name(const std::string& name);

/// Sets the lengths in the header of the WAV file at `path` to the frames the
/// file holds (a file cut short by a crash says fewer, or none), dropping a
/// last partial frame. False, and the file untouched, when it is not a WAV
/// file this can read.
bool repair_wav_lengths(const std::string& path);

/// Moves every temporary take or band file that a crash left in `take_folder`
/// into "<take_folder>/recovered/" as "<name>_<time>.wav", the time being the
/// file's last change, with its header's lengths repaired. Files still being
/// written by a running program are left alone. Returns what was moved;
/// throws naming the file when a move fails.
std::vector<moved_file> recover_temporary_takes(const std::string& take_folder);

/// Moves `file`, a part of the take meant for `take_path`, into
/// "recovered/" beside that path as "<name>_<time>.wav" (`when` gives the
/// time; "_2", "_3", ... added when taken) with its header's lengths
/// repaired, and returns the new path. Does not sync the folders. Throws
/// naming the file when the move fails.
std::string move_to_recovered(const std::string& file, const std::string& take_path,
                              std::chrono::system_clock::time_point when);

/// Saves `captured`, meant for `take_path`, in `rescue_folder` (created when
/// missing) as "<name>_<time>.wav" and returns that path. Throws naming the
/// file when it cannot be saved either.
std::string rescue_capture(const std::string& rescue_folder, const std::string& take_path,
                           const sound& captured, std::chrono::system_clock::time_point when);

}  // namespace lemtaro
