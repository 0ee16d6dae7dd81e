// Keeping every take: earlier versions moved aside instead of replaced,
// temporary takes left by a crash recovered, room checked before capture, and
// a capture that cannot be saved in the take folder rescued elsewhere.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/temporary_file.h"
#include "audio/wav_file.h"
#include "core/message.h"

namespace lemtaro {

/// A file moved aside: where it was and where it is now.
struct moved_file {
  std::string from, to;
};

/// Moves the file at `take_path`, if any, into "<folder>/earlier/" as
/// "<name>_v<n>.wav" (the take's name without ".wav"; n one more than any
/// earlier version of that name), and its band file, if any, beside it as
/// "<name>_v<n>_band.wav". Never replaces a file, and moves a symbolic link
/// as the link, never what it leads to; "earlier" must be a folder, not a
/// link to one. A version number too large to read
/// (unreadable_version_names) is left out of the numbering. Returns what was
/// moved, the take first; nothing when there is no file at `take_path`.
/// Throws naming the file when a move fails. The caller syncs "earlier/" and
/// the take's folder (sync_folder) once the new take is in place, so that one
/// sync of each covers both renames.
std::vector<moved_file> keep_earlier_version(const std::string& take_path);

/// The files in "<take_folder>/earlier/" named like an earlier version
/// ("<name>_v<n>.wav" or "<name>_v<n>_band.wav") whose number is too large
/// to count on from, which keep_earlier_version leaves out; by path, sorted.
std::vector<std::string> unreadable_version_names(const std::string& take_folder);

/// Throws "not enough room ..." unless the file system of `folder` has
/// `bytes` free for this user.
void check_room(const std::string& folder, std::uint64_t bytes);

/// Makes the entries of `folder` (a rename into it) durable. Throws naming
/// the folder when the sync fails.
void sync_folder(const std::string& folder);

/// Sets the lengths in the header of the WAV file at `path` to the frames the
/// file holds (a file cut short by a crash says fewer, or none), dropping a
/// last partial frame. False, and the file untouched, when it is not a
/// regular WAV file this can read (a symbolic link is not followed).
bool repair_wav_lengths(const std::string& path);

/// What the recovery at start-up did with the files a crash left in the take
/// folder; each list sorted by path.
struct recovery_report {
  std::vector<moved_file> recovered;     // takes moved to "recovered/"
  std::vector<std::string> empty_takes;  // takes killed before their first frame, removed
  std::vector<std::string> band_files;   // band files killed part way, removed
  std::vector<std::string> links;        // symbolic links named like either, left alone
  std::vector<std::string> not_regular;  // folders, pipes and the like so named, left alone
  std::vector<message> failures;         // what could not be done, each naming its file
};

/// Moves every take that a crash left growing in `take_folder` (a temporary
/// file named as temporary_kind::growing_take names it) into
/// "<take_folder>/recovered/" as "<name>_<time>.wav", the time being the
/// file's last change, with its header's lengths repaired. A take without a
/// single frame, and a band file left part way (made again from its take),
/// are removed instead. Files still being written by a running program (it
/// holds the file's lock, temporary_file) are left alone, and so is anything so named that is not a
/// regular file: a link is never followed, written through or moved. A file that cannot be moved or
/// removed stays where it is, named in the report's failures, and the others are dealt with all the
/// same.
recovery_report recover_temporary_takes(const std::string& take_folder);

/// Moves `file`, a part of the take meant for `take_path`, into
/// "recovered/" beside that path as "<name>_<time>.wav" (`when` gives the
/// time; "_2", "_3", ... added when taken) with its header's lengths
/// repaired, and returns the new path. Does not sync the folders. Throws
/// naming the file when the move fails or "recovered" is no folder of its
/// own (a link to one).
std::string move_to_recovered(const std::string& file, const std::string& take_path,
                              std::chrono::system_clock::time_point when);

/// Saves `captured`, meant for `take_path`, in `rescue_folder` (created when
/// missing) as "<name>_<time>.wav" and returns that path. Throws naming the
/// file when it cannot be saved either.
std::string rescue_capture(const std::string& rescue_folder, const std::string& take_path,
                           const sound& captured, std::chrono::system_clock::time_point when);

}  // namespace lemtaro
