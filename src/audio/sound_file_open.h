// The one way this program opens a sound file through libsndfile, for the
// files of the WAV layer (wav_file.cpp and take_recording.cpp).
#pragma once

#include <sndfile.h>

#include <string>

namespace lemtaro {

/// sf_open_fd on a copy of `fd`: `fd` stays the caller's, open whatever
/// happens (to sync or lock after sf_close), and the copy is libsndfile's.
/// When it fails, `why` is the reason for this open, which no other
/// thread's open can overwrite meanwhile.
SNDFILE* open_sound_fd(int fd, int mode, SF_INFO& info, std::string& why);

}  // namespace lemtaro
