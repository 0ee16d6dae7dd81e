// A take's waveform as a window draws it: the lowest and highest sample under
// each pixel column, so that a 3-second take is drawn from a few hundred
// pairs rather than from every sample.
#pragma once

#include <span>
#include <vector>

namespace lemtaro {

/// The samples under one pixel column, full scale 1.0.
struct envelope_column {
  float low = 0;
  float high = 0;
};

/// The envelope of `samples` over `columns` pixel columns: column c covers
/// the samples from c * n / columns up to (c + 1) * n / columns. Where there
/// are fewer samples than columns, a column holds the sample it falls on.
/// Empty when `columns` is not positive; all zero for no samples.
std::vector<envelope_column> waveform_envelope(std::span<const float> samples, int columns);

}  // namespace lemtaro
