// The step of an enhanced-playback press that needs no window: the band file
// of a side's last take, made, saved and read back.
#pragma once

#include <string>

#include "audio/take_path.h"
#include "audio/wav_file.h"

namespace lemtaro {

struct band_file {
  std::string path;
  sound read_back;  // the saved band file, converted to the asked sample type
};

/// Reads `take` (the side's last take), enhances it at the take's own rate,
/// saves the result beside it as the band file (16-bit PCM, replacing an
/// earlier one only once the new file is whole) and reads that back converted
/// to `as`, with its own rate. Throws "no take yet for the <side> side" when
/// `take` is empty and a message naming the file when it is missing; no band
/// file is written then.
band_file make_band_file(const std::string& take, take_side side, sample_type as);

}  // namespace lemtaro
