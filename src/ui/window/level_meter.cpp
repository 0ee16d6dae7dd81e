#include "ui/window/level_meter.h"

#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "audio/take_level.h"
#include "ui/window/main_window.h"

namespace lemtaro {
namespace {

constexpr int MARK_WIDTH = 8;  // the full-scale mark at the bar's right end

}  // namespace

level_meter::level_meter(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("input_level"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void level_meter::set_level(double peak_dbfs, bool clipped) {
  peak = peak_dbfs;
  clip_seen = clip_seen || clipped;
  text = std::isinf(peak_dbfs) ? QStringLiteral("-∞ dBFS")
                               : QString::number(peak_dbfs, 'f', 1) + QStringLiteral(" dBFS");
  repaint();
}

void level_meter::reset() {
  peak = FLOOR_DBFS;
  clip_seen = false;
  text.clear();
  caption.clear();
  update();
}

void level_meter::set_caption(const QString& shown) {
  if (shown == caption) return;
  caption = shown;
  repaint();
}

void level_meter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect bar(0, 0, width() - MARK_WIDTH - 2, height());
  painter.fillRect(rect(), QColor(40, 40, 40));
  const double shown = std::isinf(peak) ? FLOOR_DBFS : std::clamp(peak, FLOOR_DBFS, 0.0);
  const int filled =
      static_cast<int>(std::lround(bar.width() * (shown - FLOOR_DBFS) / -FLOOR_DBFS));
  const QColor colour = shown > -3    ? QColor(220, 60, 40)
                        : shown > -12 ? QColor(230, 200, 40)
                                      : QColor(60, 190, 80);
  painter.fillRect(QRect(bar.left(), bar.top(), filled, bar.height()), colour);
  // The full-scale mark: dark red, bright once the input has clipped.
  painter.fillRect(QRect(width() - MARK_WIDTH, 0, MARK_WIDTH, height()),
                   clip_seen ? QColor(255, 30, 30) : QColor(110, 20, 20));
  painter.setPen(Qt::white);
  painter.drawText(bar.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
  painter.drawText(bar.adjusted(0, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight, text);
}

input_level_shown::input_level_shown(main_window& ui, QWidget* anchor)
    : meter(ui.input_level), mark(ui.recording_mark) {
  meter->reset();
  const int top = anchor->y() - meter->height() - 6;
  const int mark_width = 22;
  mark->setGeometry(anchor->x(), top, mark_width, meter->height());
  meter->setGeometry(anchor->x() + mark_width, top, anchor->width() - mark_width, meter->height());
  mark->show();
  mark->raise();
  meter->show();
  meter->raise();
}

input_level_shown::~input_level_shown() {
  meter->hide();
  mark->hide();
}

std::function<void(const sound_chunk&)> level_feed(level_meter* meter) {
  return [meter](const sound_chunk& chunk) {
    const chunk_level level = level_of(chunk);
    QMetaObject::invokeMethod(
        meter, [meter, level] { meter->set_level(level.peak_dbfs, level.clipped); },
        Qt::QueuedConnection);
  };
}

}  // namespace lemtaro
