// A look at a saved take's level: a take that is nearly silent (a muted or
// unplugged microphone) or that reaches full scale (clipped) is kept all the
// same, but the examiner is told at once, while the subject is still there.
#pragma once

#include <optional>
#include <string>

#include "audio/audio_device.h"
#include "audio/wav_file.h"
#include "core/message.h"

namespace lemtaro {

/// Below this peak level a take is likely a muted microphone.
inline constexpr double QUIET_TAKE_DBFS = -50.0;

/// The take's absolute peak relative to full scale, in dB (-infinity for
/// all-zero samples). Full scale is 32768 for 16-bit samples, 1.0 for floats.
double peak_dbfs(const sound& take);

/// True when some sample sits at full scale: 32767 or -32768, or a float of
/// magnitude 1.0 or more.
bool reaches_full_scale(const sound& take);

/// The level of a chunk as it arrives: its peak in dBFS (-infinity for
/// silence) and whether it reaches full scale (clipped).
struct chunk_level {
  double peak_dbfs;
  bool clipped;
};
chunk_level level_of(const sound_chunk& chunk);

/// What a capture's level says of the microphone, worst first.
enum class level_kind {
  clipped,  // some sample at full scale (reaches_full_scale)
  silent,   // every sample zero
  quiet,    // a peak below QUIET_TAKE_DBFS: likely a muted microphone
  fine,
};

struct level_verdict {
  level_kind kind = level_kind::fine;
  double peak_dbfs = 0;  // -infinity when silent
};

/// The verdict on a take or on the microphone test's capture.
level_verdict judge_level(const sound& captured);

/// The warning for the take saved at `path`, or none when its level looks
/// right (judge_level).
std::optional<message> take_level_warning(const std::string& path, const sound& take);

/// "-50.1": a peak level for a message, one decimal.
std::string level_text(double peak_dbfs);

}  // namespace lemtaro
