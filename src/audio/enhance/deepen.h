// The enhancement engine: "Deepen band modulation" as Praat computes it, in
// our own code. Only this engine includes fftw3.h.
//
// The functions may be called from several threads at once; each call uses
// both cores of the machine for its bands.
#pragma once

#include <span>
#include <vector>

namespace lemtaro {

/// The command's six settings, in the order Praat takes them; the defaults are
/// the program's own values.
struct deepen_settings {
  double enhancement_db = 20;  // deepening of the band's modulation
  double from_hz = 3000;       // lower edge of the enhanced band
  double to_hz = 8000;         // upper edge of the enhanced band
  double slow_modulation_hz = 3;
  double fast_modulation_hz = 30;
  double band_smoothing_hz = 100;
};

/// Throws std::invalid_argument naming the first setting out of range:
/// enhancement >= 0 dB, 0 <= from < to, slow and fast modulation > 0,
/// smoothing >= 0, all finite.
void check_deepen_settings(const deepen_settings& settings);

/// The deepened sound before levelling, as many samples as `samples`.
/// `samples` are reals in [-1, 1] at `rate` Hz (> 0). Throws
/// std::invalid_argument for a bad rate or bad settings.
std::vector<double> deepen_band_modulation(std::span<const double> samples, double rate,
                                           const deepen_settings& settings = {});

/// The largest gain the levelling step applies, in dB. Praat scales every
/// result so that its peak is 0.99; a result whose peak lies below 0.99 minus
/// this figure (about -30 dBFS) is only raised by this much.
inline constexpr double MAX_LEVELLING_GAIN_DB = 30;

/// Scales `sound` in place so that its absolute peak is 0.99, as Praat does,
/// but by a gain of at most MAX_LEVELLING_GAIN_DB; all-zero sound stays zero.
void level_for_band_file(std::span<double> sound);

/// The band file's samples for a take: the enhanced sound, levelled and
/// rounded to 16-bit steps as Praat saves them (half a step away from zero),
/// ready for write_wav_pcm16. `samples` are reals in [-1, 1] at `rate` Hz.
std::vector<double> enhance_for_band_file(std::span<const double> samples, double rate,
                                          const deepen_settings& settings = {});

}  // namespace lemtaro
