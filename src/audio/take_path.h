// Names of takes and of their band files.
#pragma once

#include <string>

#include "core/runstate.h"

namespace lemtaro {

/// The band file of a take: the take's file name cut before its first ".",
/// then "_band" and ".wav", in the take's folder (wav/0_L_5.0.wav gives
/// wav/0_L_5_band.wav). Dots in the folder part do not matter.
std::string band_path(const std::string& take_path);

}  // namespace lemtaro
