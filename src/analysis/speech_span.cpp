#include "analysis/speech_span.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <stdexcept>
#include <string>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace lemtaro {
namespace {

// --- What the search looks at ---------------------------------------------
//
// Four bands, each a fourth-order Butterworth high-pass and low-pass pair:
// voicing and the first formant above mains hum's fundamental and the rumble
// of rooms and traffic (150-900 Hz; its high-pass is of second order only,
// whose ringing dies out within 5 ms, where a sharper one would draw the
// end of a vowel out by 10 ms), the second formant (900-2500 Hz), and
// the two regions where fricatives and the bursts and aspiration of stops
// carry their energy (2500-5000 Hz for /ɕ/, /ʃ/ and /f/; 5000-10000 Hz for
// /s/). A band's upper edge stays at 45% of the rate, below the Nyquist
// frequency with room for the slope; a band left narrower than a quarter of
// its lower edge is not used (the top band at 8 and 11.025 kHz).
constexpr int BANDS = 4;
struct band_edges {
  double low_hz, high_hz;
};
constexpr band_edges BAND_EDGES[BANDS] = {{150, 900}, {900, 2500}, {2500, 5000}, {5000, 10000}};
constexpr double HIGHEST_EDGE_OF_RATE = 0.45;
constexpr double NARROWEST_BAND = 1.25;
constexpr int VOICING_BAND = 0;

// Takes above 44.1 kHz are averaged down by a whole factor to 22.05-44.1 kHz
// first: nothing of speech above 10 kHz is needed, and a 192-kHz take then
// costs little more than reading it.
constexpr int HIGHEST_WORKING_RATE_STEP = 22050;

// The envelope is kept in blocks of about 1 ms, so onsets are placed to the
// millisecond; the noise floor and the decisions use 5-ms windows of them,
// short enough to follow a stop's burst, long enough to average out the
// fluctuation of noise.
constexpr double BLOCK_SECONDS = 0.001;
constexpr int WINDOW_BLOCKS = 5;

// The noise of a band: the 50-ms stretches of the take whose energy is
// within 3 dB of the quietest tenth of them (speech may fill the start, so no
// lead-in is assumed silent). 50 ms holds two and a half periods of mains
// hum and averages steady noise to within a dB, so these are the stretches
// of steady noise; the mean and spread of the 5-ms windows inside them then
// say how far that noise reaches at the envelope's own time scale, hum's
// peaks included.
constexpr int NOISE_STRETCH_BLOCKS = 50;
constexpr double FLOOR_PERCENTILE = 0.10;
constexpr double NOISE_WITHIN_FLOOR = 2.0;
// Nothing quieter than -90 dBFS in a band counts, so that digital silence and
// the last bit of a 16-bit take do not make every dither step a sound.
constexpr double QUIETEST_POWER = 1e-9;

// A band is above the noise when its energy is three standard deviations of
// the noise above the noise's mean and at least 1.8 dB above it (for steady
// tones such as hum, whose energy hardly varies); well above it at six
// standard deviations and 6 dB.
struct margin {
  double deviations, ratio;
};
constexpr margin ABOVE_NOISE{3, 1.5};
constexpr margin WELL_ABOVE_NOISE{6, 4};

// Voicing: a 30-ms window of the lowest band, resampled to about 3 kHz, is
// compared with itself one period later for periods of 2 to 20 ms (F0 from
// 500 Hz, a child's, down to 50 Hz, the creak a falling word often ends in).
// A correlation of 0.45 or more means a periodic part about as strong as the
// aperiodic one, which a breathy or hoarse voice still has; noise alone,
// over 30 ms, stays near 0.3 at its best lag and passes 0.45 in about one
// window of ten, never for the run of windows a syllable needs. The
// periodic part itself (the correlation times the window's energy) must
// also be clearly above the band's noise, so that hum or a fan's tone,
// periodic and steady, is not voicing, even when a breath or a burst of
// noise lifts the band's level over it.
constexpr double VOICING_RATE = 3000;
constexpr double VOICING_WINDOW_SECONDS = 0.030;
constexpr double HIGHEST_F0 = 500, LOWEST_F0 = 50;
constexpr double VOICED_CORRELATION = 0.45;
constexpr margin VOICED_LEVEL{4, 2};
constexpr int FRAME_STEP_BLOCKS = 10;
constexpr int FRAME_BLOCKS = 30;

// Speech is confirmed by voiced frames whose centres span at least 60 ms
// (about 80 ms of voicing: the shortest vowel of a fast syllable), a missing
// frame in between allowed. A cough, a click or a lip smack is shorter.
constexpr std::size_t SHORTEST_VOICED_SPAN_FRAMES = 6;
constexpr std::size_t SHORTEST_CUT_OFF_SPAN_FRAMES = 2;

// From the voiced part the sound is traced outwards through the blocks above
// the noise, across pauses of up to 20 ms (a stop's burst and its voicing, a
// dip in weak aspiration). Beyond a pause, a stretch counts only if it lasts
// 10 ms or rises well above the noise somewhere; a shorter, fainter one is a
// flicker of the noise, taken as part of the pause, so that it does not pull
// the onset early nor stop the trace. A fricative and an aspirated stop
// before the vowel last well under 400 ms; a sound joined to the voiced part
// for longer than that is something else (a breath run into the word, a
// noise), and the trace is tried again with "well above the noise" only.
constexpr int LONGEST_PAUSE_BLOCKS = 20;
constexpr int SHORTEST_WEAK_STRETCH_BLOCKS = 10;
constexpr int LONGEST_LEAD_BLOCKS = 400;

// Across the closure of a stop, up to 120 ms of silence, the trace goes on
// only to a stretch whose side next to the closure is a burst or frication:
// well above the noise, with at least twice as much energy above 900 Hz as
// below. After the voiced part that is the release of a final /t/ or /k/ or
// the /ts/ of a weak last syllable such as 子; before it, only frication of
// 30 ms or more, the /s/ of "spoon" before its /p/, since a lip smack just
// before speaking is a burst too. A breath fades in and out, and a cough is
// mostly low, so neither joins.
constexpr int LONGEST_CLOSURE_BLOCKS = 120;
constexpr int CLOSURE_SIDE_BLOCKS = 30;
constexpr double HIGH_OVER_LOW = 2;

constexpr unsigned char QUIET = 0, SOUNDING = 1, LOUD = 2;

// --- Filters --------------------------------------------------------------

// The four bands side by side, one in each lane.
using lanes = float __attribute__((vector_size(BANDS * sizeof(float))));

struct section_lanes {
  lanes b0, b1, b2, a1, a2;
};
constexpr int SECTIONS = 4;  // two high-pass, then two low-pass

struct biquad {
  double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

/// One second-order Butterworth section (the audio cookbook's form).
biquad butterworth_section(bool high_pass, double cutoff_hz, double q, double rate) {
  const double w = 2 * std::numbers::pi * cutoff_hz / rate;
  const double cosine = std::cos(w), alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
  const double b1 = high_pass ? -(1 + cosine) : 1 - cosine;
  const double b0 = std::abs(b1) / 2;
  return {b0 / a0, b1 / a0, b0 / a0, -2 * cosine / a0, (1 - alpha) / a0};
}

// The Q of the two sections of a fourth-order Butterworth filter.
constexpr double BUTTERWORTH_Q[2] = {0.5411961, 1.3065630};

struct filter_bank {
  std::array<section_lanes, SECTIONS> sections{};
  std::array<bool, BANDS> used{};
};

filter_bank bank_for(double rate) {
  filter_bank bank;
  for (int b = 0; b < BANDS; ++b) {
    const double high = std::min(BAND_EDGES[b].high_hz, HIGHEST_EDGE_OF_RATE * rate);
    bank.used[b] = high >= NARROWEST_BAND * BAND_EDGES[b].low_hz;
    for (int s = 0; s < SECTIONS; ++s) {
      biquad q;  // an unused lane stays all zero: silent
      if (bank.used[b] && b == VOICING_BAND && s == 1) {
        q.b0 = 1;  // passes the signal as it is
      } else if (bank.used[b]) {
        const bool high_pass = s < 2;
        q = butterworth_section(high_pass, high_pass ? BAND_EDGES[b].low_hz : high,
                                BUTTERWORTH_Q[s % 2], rate);
      }
      section_lanes& l = bank.sections[s];
      l.b0[b] = static_cast<float>(q.b0);
      l.b1[b] = static_cast<float>(q.b1);
      l.b2[b] = static_cast<float>(q.b2);
      l.a1[b] = static_cast<float>(q.a1);
      l.a2[b] = static_cast<float>(q.a2);
    }
  }
  return bank;
}

/// Flushes denormal floats to zero while it lives: a filter fed digital
/// silence decays into them, and each costs a hundred times a normal number.
class flush_denormals {
 public:
#if defined(__SSE__)
  static constexpr unsigned FLUSH_TO_ZERO = 0x8000, DENORMALS_ARE_ZERO = 0x0040;
  flush_denormals() : saved_(_mm_getcsr()) {
    _mm_setcsr(saved_ | FLUSH_TO_ZERO | DENORMALS_ARE_ZERO);
  }
  ~flush_denormals() { _mm_setcsr(saved_); }

 private:
  unsigned saved_;
#endif
};

// --- The take's layout ----------------------------------------------------

struct take_layout {
  int rate = 0;
  std::size_t decimation = 1;  // input samples averaged into one working sample
  double working_rate = 0;
  std::size_t block_length = 1;  // working samples per block
  std::size_t blocks = 0;
  double ms_per_block = 0;
  std::size_t voicing_step = 1;  // working samples per voicing sample
  double voicing_rate = 0;
  double take_ms = 0;
};

take_layout layout_of(std::size_t frames, int rate) {
  take_layout l;
  l.rate = rate;
  l.decimation = static_cast<std::size_t>(std::max(1, rate / HIGHEST_WORKING_RATE_STEP));
  l.working_rate = static_cast<double>(rate) / static_cast<double>(l.decimation);
  l.block_length = static_cast<std::size_t>(std::lround(l.working_rate * BLOCK_SECONDS));
  l.blocks = frames / l.decimation / l.block_length;
  l.ms_per_block = 1000.0 * static_cast<double>(l.block_length * l.decimation) / rate;
  l.voicing_step =
      static_cast<std::size_t>(std::max(1L, std::lround(l.working_rate / VOICING_RATE)));
  l.voicing_rate = l.working_rate / static_cast<double>(l.voicing_step);
  l.take_ms = 1000.0 * static_cast<double>(frames) / rate;
  return l;
}

/// The mean of the samples in full-scale units, with the check that every
/// sample is a number.
template <typename Sample>
double mean_of(std::span<const Sample> samples, double to_unit) {
  double sum = 0;
  for (Sample s : samples) sum += static_cast<double>(s);
  if (!std::isfinite(sum)) throw std::invalid_argument("a sample is not a finite number");
  return samples.empty() ? 0 : sum / static_cast<double>(samples.size()) * to_unit;
}

/// Filters the take into the bands and keeps each band's running sum of block
/// energies, band after band in `buffers.band_energy` (blocks + 1 each), and
/// the voicing band resampled for the periodicity test.
template <typename Sample>
void filter_into_blocks(std::span<const Sample> samples, double to_unit, const take_layout& layout,
                        const filter_bank& bank, speech_search_buffers& buffers) {
  const double mean = mean_of(samples, to_unit);
  const std::size_t stride = layout.blocks + 1;
  buffers.band_energy.assign(BANDS * stride, 0.0);
  buffers.voicing_samples.clear();
  if (layout.blocks == 0) return;
  buffers.voicing_samples.reserve(layout.blocks * layout.block_length / layout.voicing_step + 1);

  const float scale = static_cast<float>(to_unit / static_cast<double>(layout.decimation));
  const float offset = static_cast<float>(mean);
  const Sample* in = samples.data();
  auto next_sample = [&] {
    float sum = 0;
    for (std::size_t j = 0; j < layout.decimation; ++j) sum += static_cast<float>(*in++);
    return sum * scale - offset;
  };

  // The filters start as if the first sample had always been there, so a
  // take that starts away from its mean (a drift) does not start with a step.
  std::array<lanes, SECTIONS> z1{}, z2{};
  {
    const float first = static_cast<float>(static_cast<double>(samples[0]) * to_unit - mean);
    const section_lanes& s = bank.sections[0];
    z2[0] = s.b2 * first;
    z1[0] = (s.b1 + s.b2) * first;
  }

  std::array<double, BANDS> running{};
  std::size_t until_voicing = 0;
  for (std::size_t k = 0; k < layout.blocks; ++k) {
    lanes energy{};
    for (std::size_t j = 0; j < layout.block_length; ++j) {
      lanes v = lanes{} + next_sample();
      for (int s = 0; s < SECTIONS; ++s) {
        const section_lanes& c = bank.sections[s];
        const lanes y = c.b0 * v + z1[s];
        z1[s] = c.b1 * v - c.a1 * y + z2[s];
        z2[s] = c.b2 * v - c.a2 * y;
        v = y;
      }
      energy += v * v;
      if (until_voicing == 0) {
        buffers.voicing_samples.push_back(v[VOICING_BAND]);
        until_voicing = layout.voicing_step;
      }
      --until_voicing;
    }
    for (int b = 0; b < BANDS; ++b) {
      running[b] += energy[b];
      buffers.band_energy[b * stride + k + 1] = running[b];
    }
  }
}

// --- The noise -------------------------------------------------------------

/// A band's steady noise, per block.
struct band_noise {
  double mean = 0, deviation = 0;
};

/// The energy a band must reach over `blocks` blocks to be `m` above its noise.
double threshold(const band_noise& noise, double blocks, margin m) {
  return std::max(blocks * noise.mean + m.deviations * std::sqrt(blocks) * noise.deviation,
                  m.ratio * blocks * noise.mean);
}

band_noise noise_of(const double* energy, const take_layout& layout,
                    speech_search_buffers& buffers) {
  const double quietest = QUIETEST_POWER * static_cast<double>(layout.block_length);
  // The stretches, or the whole take as one when it is shorter than two.
  const std::size_t stretch = layout.blocks >= 2 * NOISE_STRETCH_BLOCKS
                                  ? NOISE_STRETCH_BLOCKS
                                  : layout.blocks / WINDOW_BLOCKS * WINDOW_BLOCKS;
  if (stretch == 0) return {quietest, 0};
  const std::size_t stretches = layout.blocks / stretch;
  std::vector<double>& ranked = buffers.ranked;
  ranked.clear();
  for (std::size_t j = 0; j < stretches; ++j)
    ranked.push_back(energy[(j + 1) * stretch] - energy[j * stretch]);
  auto at = ranked.begin() + static_cast<std::ptrdiff_t>(FLOOR_PERCENTILE * ranked.size());
  std::nth_element(ranked.begin(), at, ranked.end());
  const double limit = NOISE_WITHIN_FLOOR * *at;

  double sum = 0, squares = 0, count = 0;
  for (std::size_t j = 0; j < stretches; ++j) {
    const std::size_t from = j * stretch;
    if (energy[from + stretch] - energy[from] > limit) continue;
    for (std::size_t k = from; k < from + stretch; k += WINDOW_BLOCKS) {
      const double e = energy[k + WINDOW_BLOCKS] - energy[k];
      sum += e;
      squares += e * e;
      ++count;
    }
  }
  const double mean = sum / count;
  const double variance = std::max(0.0, squares / count - mean * mean);
  // Per block, taking the blocks of a window as independent.
  return {std::max(mean / WINDOW_BLOCKS, quietest), std::sqrt(variance / WINDOW_BLOCKS)};
}

// --- Sounding blocks and voiced frames ---------------------------------------

struct bands_view {
  const double* energy[BANDS];  // running sums, one array per band
  std::array<band_noise, BANDS> noise;
  std::array<bool, BANDS> used;

  double energy_of(int band, std::size_t from, std::size_t to) const {
    return energy[band][to] - energy[band][from];
  }
  /// Whether some band's energy over blocks [from, to) is `m` above its noise.
  bool above(std::size_t from, std::size_t to, margin m) const {
    for (int b = 0; b < BANDS; ++b) {
      if (used[b] &&
          energy_of(b, from, to) >= threshold(noise[b], static_cast<double>(to - from), m))
        return true;
    }
    return false;
  }
};

void mark_sounding_blocks(const bands_view& bands, const take_layout& layout,
                          std::vector<unsigned char>& active) {
  active.assign(layout.blocks, QUIET);
  for (std::size_t k = 0; k < layout.blocks; ++k) {
    const std::size_t from = k >= WINDOW_BLOCKS / 2 ? k - WINDOW_BLOCKS / 2 : 0;
    const std::size_t to = std::min(layout.blocks, k + WINDOW_BLOCKS / 2 + 1);
    if (bands.above(from, to, WELL_ABOVE_NOISE))
      active[k] = LOUD;
    else if (bands.above(from, to, ABOVE_NOISE))
      active[k] = SOUNDING;
  }
}

/// The best normalised correlation of `window` samples from `start` with the
/// same length `lag` samples later, over the lags given. The peak is read
/// from a parabola through the best lag and its neighbours: at about 3 kHz a
/// lag is a third of a millisecond, and a period that falls between two lags
/// would otherwise look less periodic than it is.
float periodicity(const std::vector<float>& x, std::size_t start, std::size_t window,
                  std::size_t shortest_lag, std::size_t longest_lag) {
  const float* a = x.data() + start;
  float own = 0;
  for (std::size_t i = 0; i < window; ++i) own += a[i] * a[i];
  if (own <= 0) return 0;
  const std::size_t first = shortest_lag - 1;  // a neighbour below the shortest lag
  float later = 0;
  for (std::size_t i = 0; i < window; ++i) later += a[first + i] * a[first + i];
  float before = 0, here = 0, best = 0;
  for (std::size_t lag = first; lag <= longest_lag + 1; ++lag) {
    const float* b = a + lag;
    float product = 0;
    for (std::size_t i = 0; i < window; ++i) product += a[i] * b[i];
    const float r = later > 0 ? product / std::sqrt(own * later) : 0;
    // `here` is the lag before this one: a peak when above both neighbours.
    if (lag >= shortest_lag + 1 && here > 0 && here >= before && here >= r) {
      const float bend = before + r - 2 * here;
      const float peak = bend < 0 ? here - (r - before) * (r - before) / (8 * bend) : here;
      best = std::max(best, std::min(peak, 1.0f));
    }
    before = here;
    here = r;
    later += b[window] * b[window] - b[0] * b[0];
  }
  return best;
}

/// Marks the 10-ms frames whose window is voiced, as far as the take holds
/// a whole window and the lags after it.
void mark_voiced_frames(const bands_view& bands, const take_layout& layout,
                        const std::vector<float>& voicing, std::vector<unsigned char>& voiced) {
  voiced.clear();
  const std::size_t window =
      static_cast<std::size_t>(std::lround(VOICING_WINDOW_SECONDS * layout.voicing_rate));
  const std::size_t shortest_lag = std::max<std::size_t>(
      2, static_cast<std::size_t>(std::floor(layout.voicing_rate / HIGHEST_F0)));
  const std::size_t longest_lag =
      static_cast<std::size_t>(std::ceil(layout.voicing_rate / LOWEST_F0));
  const double voiced_level = threshold(bands.noise[VOICING_BAND], FRAME_BLOCKS, VOICED_LEVEL);
  for (std::size_t first_block = 0; first_block + FRAME_BLOCKS <= layout.blocks;
       first_block += FRAME_STEP_BLOCKS) {
    const std::size_t start = first_block * layout.block_length / layout.voicing_step;
    if (start + longest_lag + window + 2 > voicing.size()) break;
    const double energy = bands.energy_of(VOICING_BAND, first_block, first_block + FRAME_BLOCKS);
    bool is_voiced = false;
    if (energy >= voiced_level) {
      const double r = periodicity(voicing, start, window, shortest_lag, longest_lag);
      is_voiced = r >= VOICED_CORRELATION && r * energy >= voiced_level;
    }
    voiced.push_back(is_voiced);
  }
}

/// The first and last frame of the voiced stretches long enough for a
/// syllable, or nothing when there is none. A stretch cut off by either end
/// of the frames (speech from the first sample, or to the last) needs only
/// to be voiced in three frames running: the rest of its syllable lies
/// beyond the take.
struct voiced_extent {
  std::size_t first_frame = 0, last_frame = 0;
};
std::optional<voiced_extent> confirmed_voicing(const std::vector<unsigned char>& voiced) {
  std::optional<voiced_extent> extent;
  std::size_t f = 0;
  while (f < voiced.size()) {
    if (!voiced[f]) {
      ++f;
      continue;
    }
    // A run of voiced frames, one missing frame bridged.
    std::size_t last = f;
    while (last + 1 < voiced.size() &&
           (voiced[last + 1] || (last + 2 < voiced.size() && voiced[last + 2])))
      last += voiced[last + 1] ? 1 : 2;
    const bool cut_off = f == 0 || last + 1 == voiced.size();
    if (last - f >= (cut_off ? SHORTEST_CUT_OFF_SPAN_FRAMES : SHORTEST_VOICED_SPAN_FRAMES)) {
      if (!extent) extent = voiced_extent{f, last};
      extent->last_frame = last;
    }
    f = last + 1;
  }
  return extent;
}

// --- Tracing the sound out of the voiced part ------------------------------

/// Whether the blocks from `from` (next to a closure) going by `step`, as far
/// as `to`, begin with a burst or frication.
bool burst_or_frication(const bands_view& bands, const std::vector<unsigned char>& active,
                        std::ptrdiff_t from, std::ptrdiff_t to, int step) {
  const std::ptrdiff_t length =
      std::min<std::ptrdiff_t>(std::abs(to - from) + 1, CLOSURE_SIDE_BLOCKS);
  const std::ptrdiff_t first = step > 0 ? from : from - length + 1;
  bool loud = false;
  for (std::ptrdiff_t k = first; k < first + length; ++k) loud = loud || active[k] == LOUD;
  if (!loud) return false;
  const auto begin = static_cast<std::size_t>(first),
             end = begin + static_cast<std::size_t>(length);
  double low = 0, high = 0;
  for (int b = 0; b < BANDS; ++b) {
    if (!bands.used[b]) continue;
    const double above = std::max(
        0.0, bands.energy_of(b, begin, end) - static_cast<double>(length) * bands.noise[b].mean);
    (b == VOICING_BAND ? low : high) += above;
  }
  return high >= HIGH_OVER_LOW * low;
}

/// The outermost block, going by `step` (-1 back, +1 forward) from `from`, of
/// the sound joined to the block `from`, counting blocks at `level` or above
/// as sounding. Nothing when it runs on for longer than a speech sound would.
std::optional<std::size_t> trace_sound(const bands_view& bands,
                                       const std::vector<unsigned char>& active, std::size_t from,
                                       int step, unsigned char level) {
  const auto n = static_cast<std::ptrdiff_t>(active.size());
  auto inside = [&](std::ptrdiff_t k) { return k >= 0 && k < n; };
  auto sounding = [&](std::ptrdiff_t k) { return inside(k) && active[k] >= level; };
  const auto start = static_cast<std::ptrdiff_t>(from);
  std::ptrdiff_t edge = start;
  while (sounding(edge + step)) edge += step;
  for (;;) {
    if (std::abs(edge - start) > LONGEST_LEAD_BLOCKS) return std::nullopt;
    // The next stretch that joins, past a pause; a stretch that does not
    // join (a flicker of the noise, a click) counts as part of the pause.
    std::ptrdiff_t k = edge + step;
    std::ptrdiff_t pause = 0;
    bool joined = false;
    while (inside(k) && pause <= LONGEST_CLOSURE_BLOCKS) {
      if (!sounding(k)) {
        k += step;
        ++pause;
        continue;
      }
      std::ptrdiff_t far = k;
      bool loud = active[k] == LOUD;
      while (sounding(far + step)) {
        far += step;
        loud = loud || active[far] == LOUD;
      }
      const std::ptrdiff_t length = std::abs(far - k) + 1;
      joined = pause <= LONGEST_PAUSE_BLOCKS ? loud || length >= SHORTEST_WEAK_STRETCH_BLOCKS
                                             : (step > 0 || length >= CLOSURE_SIDE_BLOCKS) &&
                                                   burst_or_frication(bands, active, k, far, step);
      if (joined) {
        edge = far;
        break;
      }
      pause += length;
      k = far + step;
    }
    if (!joined) break;
  }
  if (std::abs(edge - start) > LONGEST_LEAD_BLOCKS) return std::nullopt;
  return static_cast<std::size_t>(edge);
}

/// The outermost block of the sound around `from`: traced through sounding
/// blocks, else through loud ones only, else `from` itself.
std::size_t sound_edge(const bands_view& bands, const std::vector<unsigned char>& active,
                       std::size_t from, int step) {
  if (auto edge = trace_sound(bands, active, from, step, SOUNDING)) return *edge;
  if (auto edge = trace_sound(bands, active, from, step, LOUD)) return *edge;
  return from;
}

/// The block of the voiced frame `frame` where its voicing band is loudest:
/// surely inside the voiced sound, where a trace outwards can start.
std::size_t loudest_block_of(const bands_view& bands, const take_layout& layout,
                             std::size_t frame) {
  const std::size_t first = frame * FRAME_STEP_BLOCKS;
  const std::size_t last = std::min(layout.blocks, first + FRAME_BLOCKS) - 1;
  std::size_t loudest = first;
  double most = -1;
  for (std::size_t k = first; k <= last; ++k) {
    const double e = bands.energy_of(VOICING_BAND, k, k + 1);
    if (e > most) {
      most = e;
      loudest = k;
    }
  }
  return loudest;
}

/// Where, within the 5-ms window around the edge block `edge`, the sound
/// itself begins (step -1) or ends (+1): the outermost single block above its
/// noise, so that an abrupt start is not placed early by the window's width.
std::size_t exact_block(const bands_view& bands, const take_layout& layout, std::size_t edge,
                        int step) {
  const std::size_t half = WINDOW_BLOCKS / 2;
  const std::size_t from = edge >= half ? edge - half : 0;
  const std::size_t to = std::min(layout.blocks, edge + half + 1);
  if (step < 0) {
    for (std::size_t k = from; k < to; ++k)
      if (bands.above(k, k + 1, ABOVE_NOISE)) return k;
  } else {
    for (std::size_t k = to; k-- > from;)
      if (bands.above(k, k + 1, ABOVE_NOISE)) return k;
  }
  return edge;
}

template <typename Sample>
std::optional<speech_span> find_span(std::span<const Sample> samples, int rate, double to_unit,
                                     speech_search_buffers& buffers) {
  if (rate < LOWEST_SPEECH_SEARCH_RATE || rate > HIGHEST_SPEECH_SEARCH_RATE) {
    throw std::invalid_argument("a rate of " + std::to_string(rate) +
                                " Hz is outside the 8000 to 192000 Hz speech is searched at");
  }
  const take_layout layout = layout_of(samples.size(), rate);
  const filter_bank bank = bank_for(layout.working_rate);
  {
    flush_denormals guard;
    filter_into_blocks(samples, to_unit, layout, bank, buffers);
  }
  if (layout.blocks < FRAME_BLOCKS) return std::nullopt;

  bands_view bands{};
  const std::size_t stride = layout.blocks + 1;
  for (int b = 0; b < BANDS; ++b) {
    bands.energy[b] = buffers.band_energy.data() + b * stride;
    bands.used[b] = bank.used[b];
    if (bank.used[b]) bands.noise[b] = noise_of(bands.energy[b], layout, buffers);
  }

  mark_voiced_frames(bands, layout, buffers.voicing_samples, buffers.voiced);
  const std::optional<voiced_extent> voicing = confirmed_voicing(buffers.voiced);
  if (!voicing) return std::nullopt;

  mark_sounding_blocks(bands, layout, buffers.active);
  const std::size_t first =
      sound_edge(bands, buffers.active, loudest_block_of(bands, layout, voicing->first_frame), -1);
  const std::size_t last =
      sound_edge(bands, buffers.active, loudest_block_of(bands, layout, voicing->last_frame), +1);

  speech_span span;
  span.onset_ms =
      first == 0 ? 0.0
                 : static_cast<double>(exact_block(bands, layout, first, -1)) * layout.ms_per_block;
  span.offset_ms =
      last + 1 == layout.blocks
          ? layout.take_ms
          : static_cast<double>(exact_block(bands, layout, last, +1) + 1) * layout.ms_per_block;
  span.offset_ms = std::min(span.offset_ms, layout.take_ms);
  return span;
}

}  // namespace

std::optional<speech_span> find_speech_span(std::span<const std::int16_t> samples, int rate,
                                            speech_search_buffers& buffers) {
  return find_span(samples, rate, 1.0 / 32768.0, buffers);
}

std::optional<speech_span> find_speech_span(std::span<const float> samples, int rate,
                                            speech_search_buffers& buffers) {
  return find_span(samples, rate, 1.0, buffers);
}

}  // namespace lemtaro
