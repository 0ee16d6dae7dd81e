// The one way this program opens a sound file through libsndfile, for the
// files of the WAV layer (wav_file.cpp and take_recording.cpp), and
// libsndfile's reasons in the program's own words.
#pragma once

#include <sndfile.h>

#include <string>

#include "core/message.h"

namespace lemtaro {

/// Why libsndfile failed: its error number (sf_error's: SF_ERR_SYSTEM when
/// the system failed it, SF_ERR_UNRECOGNISED_FORMAT for a file it does not
/// know, others for a damaged one) and its own words.
struct sndfile_error {
  int code = SF_ERR_NO_ERROR;
  std::string text;
  int system_error = 0;  // the errno value behind SF_ERR_SYSTEM, when known
};

/// sf_open_fd on a copy of `fd`: `fd` stays the caller's, open whatever
/// happens (to sync or lock after sf_close), and the copy is libsndfile's.
/// When it fails, `why` is the reason for this open, which no other
/// thread's open can overwrite meanwhile.
SNDFILE* open_sound_fd(int fd, int mode, SF_INFO& info, sndfile_error& why);

/// The error libsndfile keeps for the open `file`.
sndfile_error error_of(SNDFILE* file);

/// `why` as the reason of a message: a failure of the system is told as the
/// program tells the system's reasons everywhere (system_reason), never in
/// libsndfile's "System error : ..."; libsndfile's own words otherwise.
message reason_of(const sndfile_error& why);

/// Throws the failure of reading the sound file at `path` for `why`: "\"<path>\"
/// is not a WAV file" for a file libsndfile does not know, "\"<path>\" is a
/// damaged WAV file ..." for one it cannot make sense of, and "cannot read
/// \"<path>\": <reason>" when the system failed.
[[noreturn]] void fail_to_read_sound(const std::string& path, const sndfile_error& why);

}  // namespace lemtaro
