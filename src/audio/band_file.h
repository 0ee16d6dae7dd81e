// The step of an enhanced-playback press that needs no window: the band file
// of a side's last take, made, saved and read back; and what may stand where
// a band file is written.
#pragma once

#include <span>
#include <stdexcept>
#include <string>

#include "audio/take_path.h"
#include "audio/wav_file.h"
#include "core/message.h"

namespace lemtaro {

/// The start of a band file's comment (write_wav's), followed by " of " and
/// its take's file name. It tells a band file from a take, which the name
/// cannot: the item "7_band" names the take 0_L_7_band.wav, the name of item
/// 7's band file.
inline constexpr const char* BAND_FILE_MARK = "lemtaro band file";

/// What is at the path of a band file, links not followed.
enum class band_place {
  free,       // nothing
  band_file,  // a band file (with the mark): made again from its take, it may be replaced
  other,      // anything else, a take perhaps, or a link or a folder: never replaced
};
band_place band_place_of(const std::string& path);

/// A band file not written because its path holds something else.
struct band_refusal : failure {
  using failure::failure;
};

/// Throws band_refusal unless the band file of `take` may be written at
/// `band` (band_place free or band_file), naming both: "the band file of
/// "<take>" would replace "<band>", which is not a band file (it may be a
/// take)"; when `list_item` is not empty (the list's item whose take, for
/// this subject and side, is named `band`) the end says ", the take of item
/// "<list_item>"" instead.
void check_band_place(const std::string& take, const std::string& band,
                      const std::string& list_item = {});

/// Saves `samples` (reals, full scale 1.0) at `rate` as the band file of
/// `take` at `band`: 16-bit PCM with the mark, replacing a band file only once
/// the new one is whole. Checks the place first (check_band_place).
void write_band_file(const std::string& take, const std::string& band,
                     std::span<const double> samples, int rate);

struct band_file {
  std::string path;
  sound read_back;  // the saved band file, converted to the asked sample type
};

/// Reads `take` (the side's last take), enhances it at the take's own rate,
/// saves the result beside it as the band file (write_band_file) and reads
/// that back converted to `as`, with its own rate. Throws "no take yet for
/// the <side> side" when `take` is empty, a message naming the file when it
/// is missing, and band_refusal (before any work) when the band file's path
/// holds something that is not a band file; `list_item` as check_band_place
/// takes it. No band file is written then.
band_file make_band_file(const std::string& take, take_side side, sample_type as,
                         const std::string& list_item = {});

}  // namespace lemtaro
