// Where the answer in a take starts and ends: the onset of its first speech
// sound and the offset of its last, found from the samples alone, so that
// naming latencies need no marking by hand.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lemtaro {

/// The answer's first and last sound, in milliseconds from the take's first
/// sample: the onset where the first sound starts, the offset where the last
/// one ends.
struct speech_span {
  double onset_ms = 0;
  double offset_ms = 0;
};

/// The rates a take may have for the search, in Hz.
inline constexpr int LOWEST_SPEECH_SEARCH_RATE = 8000;
inline constexpr int HIGHEST_SPEECH_SEARCH_RATE = 192000;

/// Room for find_speech_span's work, held by the caller and reused from take
/// to take so that a search allocates nothing once the buffers have grown.
/// One per thread; what they hold between calls means nothing.
struct speech_search_buffers {
  std::vector<double> band_energy;     // per band, running sums of 1-ms energies
  std::vector<float> voicing_samples;  // the lowest band at about 3 kHz
  std::vector<double> ranked;          // energies being ranked for a noise floor
  std::vector<unsigned char> voiced;   // per 10-ms frame
  std::vector<unsigned char> active;   // per 1-ms block: 1 above the noise, 2 well above
};

/// The span of speech in a mono take at `rate` Hz, or nothing when it holds
/// no speech. Speech is confirmed by a voiced stretch at least a syllable's
/// nucleus long, so clicks, lip smacks, breaths, short noise bursts, hum, fan
/// noise and drifts of level are not taken for it; the onset is then traced
/// back through the quiet, high sounds (fricatives, the burst and aspiration
/// of stops) that join the voiced part with no real pause (or across a
/// stop's closure, as the /s/ of "spoon"), and the offset forward in the same
/// way. Float samples have full scale 1.0. Safe to call on any thread, each
/// with its own buffers. Throws std::invalid_argument for a rate outside
/// 8000 to 192000 Hz or a sample that is not a finite number.
std::optional<speech_span> find_speech_span(std::span<const std::int16_t> samples, int rate,
                                            speech_search_buffers& buffers);
std::optional<speech_span> find_speech_span(std::span<const float> samples, int rate,
                                            speech_search_buffers& buffers);

}  // namespace lemtaro
