// The enhancement engine: "Deepen band modulation" as Praat computes it, in
// our own code. Only this engine includes fftw3.h.
#pragma once

#include <span>
#include <vector>

namespace lemtaro {

/// The command's six settings, in the order Praat takes them; the defaults are
/// the program's own values.
struct deepen_settings {
  double enhancement_db = 20;    // deepening of the band's modulation
  double from_hz = 3000;         // lower edge of the enhanced band
  double to_hz = 8000;           // upper edge of the enhanced band
  double slow_modulation_hz = 3;
  double fast_modulation_hz = 30;
  double band_smoothing_hz = 100;
};

/// The band file's samples for a take: the enhanced sound, levelled for
/// saving as 16-bit PCM. `samples` are reals in [-1, 1] at `rate` Hz.
std::vector<double> enhance_for_band_file(std::span<const double> samples, double rate,
                                          const deepen_settings& settings = {});

}  // namespace lemtaro
