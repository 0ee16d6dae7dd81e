// The live input level: the peak of each tenth of a second as it arrives,
// in dBFS, on a bar with a mark at full scale that lights up when the input
// clips. The examiner sees at once a dead, muted or overdriven microphone.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "audio/audio_device.h"

class QLabel;

namespace lemtaro {

class level_meter : public QWidget {
 public:
  /// The bar's lower end; quieter input shows an empty bar.
  static constexpr double FLOOR_DBFS = -60.0;

  explicit level_meter(QWidget* parent);

  /// Shows one chunk's peak (-infinity for silence); `clipped` lights the
  /// full-scale mark until reset().
  void set_level(double peak_dbfs, bool clipped);
  /// Empties the bar, puts out the mark and clears the caption, for a new
  /// capture.
  void reset();
  /// A short text shown at the bar's left, such as the seconds left.
  void set_caption(const QString& caption);
  QString caption_text() const { return caption; }

  /// What the meter shows in words: "-12.3 dBFS", "-∞ dBFS" or "" before
  /// any level; and whether the mark is lit.
  QString level_text() const { return text; }
  bool clip_marked() const { return clip_seen; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double peak = FLOOR_DBFS;
  bool clip_seen = false;
  QString text;
  QString caption;
};

struct main_window;

/// Shows the main window's level meter, emptied, just above `anchor` (the
/// recording side's record button), with the red recording mark at its left,
/// while the object lives.
struct input_level_shown {
  input_level_shown(main_window& ui, QWidget* anchor);
  ~input_level_shown();
  input_level_shown(const input_level_shown&) = delete;
  input_level_shown& operator=(const input_level_shown&) = delete;
  level_meter* meter;
  QLabel* mark;
};

/// A chunk handler for capture_request.on_chunk that shows each chunk's level
/// on `meter`. It runs on the capturing thread and only posts the level to
/// the window's thread.
std::function<void(const sound_chunk&)> level_feed(level_meter* meter);

}  // namespace lemtaro
