// The selected take drawn for the rater: its waveform with a time axis, the
// spectrogram under it, and the onset and offset marks across both, which
// the rater may drag. What it draws is computed off the window's thread
// (take_drawing); the widget only paints it.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "analysis/waveform.h"

namespace lemtaro {

/// A take made ready to paint: computed on a worker thread for a view
/// `columns` pixels wide.
struct take_drawing {
  double seconds = 0;
  std::vector<envelope_column> envelope;  // one per column
  QImage spectrogram;                     // columns wide, row 0 the top frequency
  double top_hz = 0;
};

/// The drawing of `samples` at `rate` Hz for `columns` pixel columns. Safe
/// on any thread.
take_drawing draw_take(std::span<const float> samples, int rate, int columns);

enum class take_mark { onset, offset };

class take_view : public QWidget {
 public:
  explicit take_view(QWidget* parent = nullptr);

  void show_drawing(take_drawing drawing);
  void clear();
  /// The marks drawn, in ms from the take's start; the automatic ones are
  /// drawn faintly where a hand-set mark stands elsewhere.
  void set_marks(std::optional<double> onset_ms, std::optional<double> offset_ms,
                 std::optional<double> automatic_onset_ms,
                 std::optional<double> automatic_offset_ms);
  /// The mark that ←/→ move: the last one dragged, the onset at first.
  take_mark active_mark() const { return active_; }
  void set_active_mark(take_mark mark);

  /// Called when the rater has dragged a mark to a new place (ms).
  std::function<void(take_mark, double)> on_mark_dragged;

  /// Where a time falls and what time a place shows, in widget pixels.
  int x_of(double ms) const;
  double ms_at(int x) const;
  const take_drawing& drawing() const { return drawing_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRect waveform_area() const;
  QRect spectrogram_area() const;
  take_drawing drawing_;
  std::optional<double> onset_ms_, offset_ms_, automatic_onset_ms_, automatic_offset_ms_;
  take_mark active_ = take_mark::onset;
  std::optional<take_mark> dragging_;
};

}  // namespace lemtaro
