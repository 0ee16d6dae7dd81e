// The steps of a record press that need no window: everything checked before
// the microphone opens, then saving the captured take and reading it back.
#pragma once

#include <cstddef>
#include <string>

#include "audio/take_path.h"
#include "audio/wav_file.h"
#include "core/runstate.h"

namespace lemtaro {

/// What a record press captures and where the take goes.
struct take_plan {
  std::string path;
  sample_type type = sample_type::int16;
  int rate = 0;
  std::size_t frames = 0;
};

/// Checks, in this order, the sample type (dtypeq), the length (seconds,
/// 1 to MAX_TAKE_SECONDS), the rate (fs) and the take path, then creates the
/// take folder (wavpath) when it is missing and makes sure it can be written,
/// so that no take is captured only to be thrown away. Throws a plain message
/// at the first failure; nothing but the folder is ever created here.
take_plan prepare_take(const runstate& rs, take_side side);

/// Saves the captured take at `path` as a mono WAV file at its rate (16-bit
/// PCM or 32-bit float, as captured), replacing an earlier take only once the
/// new file is whole, then reads the file back converted to `as`, with its
/// own rate, for playback.
sound save_and_read_back(const std::string& path, const sound& captured, sample_type as);

}  // namespace lemtaro
