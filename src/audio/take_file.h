// The steps of a record press that need no window: everything checked before
// the microphone opens, then saving the captured take and reading it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/take_path.h"
#include "audio/wav_file.h"

namespace lemtaro {

/// What a record press captures and where the take goes.
struct take_plan {
  std::string path;
  sample_type type = sample_type::int16;
  int rate = 0;
  std::size_t frames = 0;
};

/// What the examiner asked for at a record press.
struct take_request {
  std::string folder;     // the take folder
  std::string subject;    // subject number, as typed
  std::string item_text;  // value text of the item on screen
  take_side side = take_side::left;
  int seconds = 0;
  int rate = 0;
  sample_type type = sample_type::int16;
};

/// Room kept free beyond a take and its band file: the session log's rows
/// and the file system's own needs.
inline constexpr std::uint64_t ROOM_MARGIN_BYTES = 256 * 1024;

/// The room a take of `frames` frames of `type` needs before it is captured:
/// the take, its band file (16-bit) and ROOM_MARGIN_BYTES.
std::uint64_t room_for_take(std::size_t frames, sample_type type);

/// Checks, in this order, the length (1 to MAX_TAKE_SECONDS), the rate and
/// the take path, then creates the take folder when it is missing and makes
/// sure it can be written and has room_for_take(), so that no take is
/// captured only to be thrown away. Throws a failure at the first
/// failure; nothing but the folder is ever created here.
take_plan prepare_take(const take_request& request);

/// Saves the captured take at `path` as a mono WAV file at its rate (16-bit
/// PCM or 32-bit float, as captured), replacing an earlier take only once the
/// new file is whole, then reads the file back converted to `as`, with its
/// own rate, for playback.
sound save_and_read_back(const std::string& path, const sound& captured, sample_type as);

}  // namespace lemtaro
