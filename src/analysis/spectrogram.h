// A take's spectrogram as a window draws it: one spectrum per pixel column,
// from 0 Hz up to the lower of 8 kHz and the take's Nyquist frequency, in
// decibels. Short Hann-windowed transforms (FFTW), the window centred on each
// column's time, so that the onset of a word shows where it is.
#pragma once

#include <span>
#include <vector>

namespace lemtaro {

/// The highest frequency shown, where the take's rate allows it.
inline constexpr double SPECTROGRAM_TOP_HZ = 8000;

/// What the spectrogram shows below the loudest possible level: the value of
/// silence, and of anything quieter than this.
inline constexpr float SPECTROGRAM_FLOOR_DB = -100;

/// The length of the analysis window, in seconds (a wide-band spectrogram:
/// the formants and the bursts of stops show, not single harmonics).
inline constexpr double SPECTROGRAM_WINDOW_SECONDS = 0.008;

struct spectrogram {
  int columns = 0;
  int rows = 0;           // frequency bins from 0 Hz (row 0) up to top_hz
  double top_hz = 0;      // the frequency of the last row
  std::vector<float> db;  // columns * rows, column after column: db[c * rows + r]

  float at(int column, int row) const {
    return db[static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) +
              static_cast<std::size_t>(row)];
  }
};

/// The spectrogram of `samples` (full scale 1.0) at `rate` Hz over
/// `columns` pixel columns. Levels are in dB against a full-scale sine, no
/// lower than SPECTROGRAM_FLOOR_DB. Samples beyond the take's ends count as
/// silence, so a take shorter than one window still has its columns. Safe on
/// any thread. Throws std::invalid_argument for a rate that is not positive.
spectrogram make_spectrogram(std::span<const float> samples, int rate, int columns);

}  // namespace lemtaro
