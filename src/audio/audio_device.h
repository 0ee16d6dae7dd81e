// The default audio input and output devices, through PortAudio's blocking
// calls. Only this layer includes portaudio.h. Every failure is one
// std::runtime_error saying what could not be done and PortAudio's reason.
//
// Each capture or playback runs its own audio_session, so devices are looked
// up afresh every time (a microphone plugged in between takes is found). The
// calls block the calling thread until the last frame has been captured or
// played; they touch no widgets and may run on a worker thread.
#pragma once

#include <atomic>
#include <cstddef>

#include "audio/wav_file.h"

namespace lemtaro {

/// PortAudio, initialised for as long as the object lives. Throws when the
/// audio system cannot start.
struct audio_session {
  audio_session();
  ~audio_session();
  audio_session(const audio_session&) = delete;
  audio_session& operator=(const audio_session&) = delete;
};

/// Captures `frames` frames of one channel at `rate` Hz as `type` samples
/// from the default input device and returns once all have arrived. When
/// `frames_done` is given it is raised as the frames come in, so another
/// thread can show the progress. Throws "no default input device" when there
/// is none.
sound capture_sound(std::size_t frames, int rate, sample_type type,
                    std::atomic<std::size_t>* frames_done = nullptr);

/// Plays `s` on the default output device at its own rate and returns once
/// the last frame has been played. Throws "no default output device" when
/// there is none.
void play_sound(const sound& s);

}  // namespace lemtaro
