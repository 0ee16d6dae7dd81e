#include "ui/review/take_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "analysis/spectrogram.h"

namespace lemtaro {
namespace {

// The levels the spectrogram shades, below the loudest of the take: quieter
// is white, as in Praat, whose dynamic range this is. A wider range greys
// the whole picture with a quiet room's noise, and the answer's onset is
// then harder to see.
constexpr float SHADED_RANGE_DB = 50;
// The top of that range is never put lower than this: a take with no answer
// holds only a quiet room, which shaded against itself would look as dark as
// speech.
constexpr float LOWEST_TOP_DB = -30;
constexpr int AXIS_HEIGHT = 18;
// How near a press must come to a mark to take hold of it, in pixels.
constexpr int MARK_REACH = 6;

const QColor ONSET_COLOUR(0, 110, 200);
const QColor OFFSET_COLOUR(200, 60, 0);

}  // namespace

take_drawing draw_take(std::span<const float> samples, int rate, int columns) {
  take_drawing drawing;
  columns = std::max(columns, 1);
  drawing.seconds = rate > 0 ? static_cast<double>(samples.size()) / rate : 0;
  drawing.envelope = waveform_envelope(samples, columns);
  // Columns closer than a quarter of the analysis window show nothing new:
  // the image is computed no finer and stretched over the view.
  const double window_samples = rate * SPECTROGRAM_WINDOW_SECONDS;
  const int spectrogram_columns = std::clamp(
      static_cast<int>(static_cast<double>(samples.size()) / (window_samples / 4)), 1, columns);
  const spectrogram s = make_spectrogram(samples, rate, spectrogram_columns);
  drawing.top_hz = s.top_hz;
  const float loudest = std::max(*std::max_element(s.db.begin(), s.db.end()), LOWEST_TOP_DB);
  QImage image(s.columns, s.rows, QImage::Format_Grayscale8);
  for (int row = 0; row < s.rows; ++row) {
    uchar* line = image.scanLine(s.rows - 1 - row);
    for (int column = 0; column < s.columns; ++column) {
      const float below = std::clamp((loudest - s.at(column, row)) / SHADED_RANGE_DB, 0.0f, 1.0f);
      line[column] = static_cast<uchar>(std::lround(255 * below));
    }
  }
  drawing.spectrogram = std::move(image);
  return drawing;
}

take_view::take_view(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(240);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void take_view::show_drawing(take_drawing drawing) {
  drawing_ = std::move(drawing);
  update();
}

void take_view::clear() {
  drawing_ = take_drawing();
  onset_ms_ = offset_ms_ = automatic_onset_ms_ = automatic_offset_ms_ = std::nullopt;
  update();
}

void take_view::set_marks(std::optional<double> onset_ms, std::optional<double> offset_ms,
                          std::optional<double> automatic_onset_ms,
                          std::optional<double> automatic_offset_ms) {
  onset_ms_ = onset_ms;
  offset_ms_ = offset_ms;
  automatic_onset_ms_ = automatic_onset_ms;
  automatic_offset_ms_ = automatic_offset_ms;
  update();
}

void take_view::set_active_mark(take_mark mark) {
  active_ = mark;
  update();
}

QRect take_view::waveform_area() const {
  return QRect(0, 0, width(), (height() - AXIS_HEIGHT) * 2 / 5);
}

QRect take_view::spectrogram_area() const {
  const QRect wave = waveform_area();
  return QRect(0, wave.bottom() + 1 + AXIS_HEIGHT, width(), height() - wave.height() - AXIS_HEIGHT);
}

int take_view::x_of(double ms) const {
  if (drawing_.seconds <= 0) return 0;
  return static_cast<int>(std::lround(ms / (drawing_.seconds * 1000) * width()));
}

double take_view::ms_at(int x) const {
  if (width() <= 0) return 0;
  return std::clamp(static_cast<double>(x) / width(), 0.0, 1.0) * drawing_.seconds * 1000;
}

void take_view::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const QRect wave = waveform_area();
  const QRect spectrum = spectrogram_area();
  // The waveform, each column from its lowest to its highest sample.
  const auto columns = static_cast<int>(drawing_.envelope.size());
  if (columns > 0) {
    painter.setPen(QColor(30, 30, 30));
    const double middle = wave.center().y();
    const double half = wave.height() / 2.0 - 1;
    for (int x = 0; x < width(); ++x) {
      const envelope_column& c = drawing_.envelope[static_cast<std::size_t>(
          std::min(columns - 1, x * columns / std::max(width(), 1)))];
      painter.drawLine(x, static_cast<int>(middle - c.high * half), x,
                       static_cast<int>(middle - c.low * half));
    }
  }
  painter.setPen(QColor(180, 180, 180));
  painter.drawLine(0, wave.center().y(), width(), wave.center().y());
  // The time axis: a tick every 100 ms, the seconds written every half second.
  const int axis_top = wave.bottom() + 1;
  painter.setPen(Qt::black);
  painter.drawLine(0, axis_top, width(), axis_top);
  QFont small = font();
  small.setPointSizeF(std::max(7.0, small.pointSizeF() * 0.8));
  painter.setFont(small);
  for (int tenth = 0; tenth <= static_cast<int>(drawing_.seconds * 10); ++tenth) {
    const int x = x_of(tenth * 100.0);
    const bool labelled = tenth % 5 == 0;
    painter.drawLine(x, axis_top, x, axis_top + (labelled ? 6 : 3));
    if (labelled) {
      painter.drawText(QRect(x + 2, axis_top + 2, 60, AXIS_HEIGHT - 2), Qt::AlignLeft,
                       QStringLiteral("%1 s").arg(tenth / 10.0, 0, 'f', 1));
    }
  }
  // The spectrogram, stretched over its area.
  if (!drawing_.spectrogram.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(spectrum, drawing_.spectrogram);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setPen(QColor(90, 90, 90));
    painter.drawText(spectrum.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("%1 Hz").arg(std::lround(drawing_.top_hz)));
  }
  // The marks: automatic ones dashed where a hand-set one stands elsewhere.
  auto draw_mark = [&](std::optional<double> ms, const QColor& colour, bool automatic,
                       bool active) {
    if (!ms || drawing_.seconds <= 0) return;
    QPen pen(colour, automatic ? 1 : (active ? 3 : 2));
    if (automatic) pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    const int x = x_of(*ms);
    painter.drawLine(x, 0, x, height());
  };
  if (automatic_onset_ms_ != onset_ms_) draw_mark(automatic_onset_ms_, ONSET_COLOUR, true, false);
  if (automatic_offset_ms_ != offset_ms_)
    draw_mark(automatic_offset_ms_, OFFSET_COLOUR, true, false);
  draw_mark(onset_ms_, ONSET_COLOUR, false, active_ == take_mark::onset);
  draw_mark(offset_ms_, OFFSET_COLOUR, false, active_ == take_mark::offset);
}

void take_view::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int x = static_cast<int>(event->position().x());
  std::optional<take_mark> nearest;
  int distance = MARK_REACH + 1;
  for (const auto& [mark, ms] :
       {std::pair{take_mark::onset, onset_ms_}, std::pair{take_mark::offset, offset_ms_}}) {
    if (ms && std::abs(x_of(*ms) - x) < distance) {
      distance = std::abs(x_of(*ms) - x);
      nearest = mark;
    }
  }
  if (nearest) {
    dragging_ = nearest;
    set_active_mark(*nearest);
  }
}

void take_view::mouseMoveEvent(QMouseEvent* event) {
  const int x = static_cast<int>(event->position().x());
  if (!dragging_) {
    const bool near = (onset_ms_ && std::abs(x_of(*onset_ms_) - x) <= MARK_REACH) ||
                      (offset_ms_ && std::abs(x_of(*offset_ms_) - x) <= MARK_REACH);
    setCursor(near ? Qt::SizeHorCursor : Qt::ArrowCursor);
    return;
  }
  (*dragging_ == take_mark::onset ? onset_ms_ : offset_ms_) = ms_at(x);
  update();
}

void take_view::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  const take_mark mark = *dragging_;
  dragging_.reset();
  const double ms = ms_at(static_cast<int>(event->position().x()));
  if (on_mark_dragged) on_mark_dragged(mark, ms);
}

}  // namespace lemtaro
