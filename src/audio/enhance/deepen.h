// The enhancement engine: "Deepen band modulation" as Praat computes it, in
// our own code.
//
// The functions may be called from several threads at once. A take the
// machine has no memory for is refused before any work, and running out of
// memory on the way is an error like any other: neither ends the program.
#pragma once

#include <cstddef>
#include <cstdint>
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

/// Throws an argument_failure (a std::invalid_argument) naming the first
/// setting out of range: enhancement >= 0 dB, 0 <= from < to, slow and fast
/// modulation > 0, smoothing >= 0, all finite.
void check_deepen_settings(const deepen_settings& settings);

/// The threads one call uses: both cores of the machine. A batch that
/// enhances several takes side by side gives each one thread.
inline constexpr unsigned DEFAULT_ENGINE_THREADS = 2;

/// The deepened sound before levelling, as many samples as `samples`.
/// `samples` are reals in [-1, 1] at `rate` Hz (> 0), computed on `threads`
/// threads (the result does not depend on how many). Throws an
/// argument_failure (a std::invalid_argument) for a bad rate, bad settings
/// or samples that are not finite numbers, and a failure when the memory is
/// short ("the take of 600 s at 22050 Hz needs about 400 MB to
/// enhance, but only 200 MB are free").
std::vector<double> deepen_band_modulation(std::span<const double> samples, double rate,
                                           const deepen_settings& settings = {},
                                           unsigned threads = DEFAULT_ENGINE_THREADS);

/// About how many bytes enhancing `samples` samples at `rate` needs, beyond
/// the take itself and the result (8 bytes a sample each).
std::uint64_t memory_to_deepen(std::size_t samples, double rate,
                               const deepen_settings& settings = {},
                               unsigned threads = DEFAULT_ENGINE_THREADS);

/// The largest gain the levelling step applies, in dB. Praat scales every
/// result so that its peak is 0.99; a result whose peak lies below 0.99 minus
/// this figure (about -30 dBFS) is only raised by this much.
inline constexpr double MAX_LEVELLING_GAIN_DB = 30;

/// Scales `sound` in place so that its absolute peak is 0.99, as Praat does,
/// but by a gain of at most MAX_LEVELLING_GAIN_DB; all-zero sound stays zero.
void level_for_band_file(std::span<double> sound);

/// The band file's samples for a take: the enhanced sound, levelled, as
/// reals; write_wav_pcm16 rounds them to 16-bit steps as Praat saves them.
/// `samples` are reals in [-1, 1] at `rate` Hz.
std::vector<double> enhance_for_band_file(std::span<const double> samples, double rate,
                                          const deepen_settings& settings = {},
                                          unsigned threads = DEFAULT_ENGINE_THREADS);

}  // namespace lemtaro
