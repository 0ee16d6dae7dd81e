// Names of takes and of their band files, and the take's length from the
// duration field.
#pragma once

#include <string>

#include "core/runstate.h"

namespace lemtaro {

enum class take_side { left, right };

/// "L" or "R", the side's mark in a take's name.
const char* side_letter(take_side side);

/// "left" or "right", for messages.
const char* side_name(take_side side);

/// The longest take, in seconds.
inline constexpr int MAX_TAKE_SECONDS = 600;

/// "<wavpath>/<subno>_<L|R>_<item>.wav", the parts joined as they are.
std::string take_path(const std::string& wavpath, const std::string& subno,
                      const std::string& item_text, take_side side);

/// The take path of the pair on screen: wavpath, subno as stored and the
/// value text of itemno. Throws a plain message when the subject number or
/// the item's text could name a file outside wavpath or a name the file system
/// refuses: empty, a path separator ('/' or '\'), "..", a control character,
/// or a name too long for the take, its band file and their temporary files.
std::string checked_take_path(const runstate& rs, take_side side);

/// The band file of a take: the take's file name cut before its first ".",
/// then "_band" and ".wav", in the take's folder (wav/0_L_5.0.wav gives
/// wav/0_L_5_band.wav). Dots in the folder part do not matter.
std::string band_path(const std::string& take_path);

/// The take's length from the duration field: the text as a whole decimal
/// number with blanks around it ignored; an empty (or all-blank) field keeps
/// `seconds`. Throws, naming the text, when it is not a whole number or not
/// within 1 to MAX_TAKE_SECONDS.
int read_duration(const std::string& field_text, int seconds);

}  // namespace lemtaro
