#include "ui/main_window.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace lemtaro {

QFont ariel_font(int points, bool bold) {
  QFont font = interface_font();
  font.setFamilies(QStringList{QStringLiteral("Ariel")} + font.families());
  font.setPointSize(points);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

QFont interface_font() {
  // "Ariel" is the family the program has always asked for; few systems have
  // it. Next comes a sans-serif family that covers traditional Chinese as well
  // as Latin, so that Qt need not search the system for a fallback font for
  // every Chinese text, then the desktop's own sans-serif.
  QFont font = QGuiApplication::font();
  font.setFamilies({QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  return font;
}

void place_at(QWidget* widget, int x, int y) { widget->move(WINDOW_MARGIN + x, WINDOW_MARGIN + y); }

int char_width(const QWidget* widget, int chars) {
  return chars * QFontMetrics(widget->font()).horizontalAdvance(QLatin1Char('0'));
}

namespace {

/// A label that draws its text shortened to its width, keeping text() whole
/// for whatever reads or adds to the message.
class status_label : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(),
                          QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), status_line_shown(this), foregroundRole());
  }
};

}  // namespace

QLabel* make_status_line(QWidget* parent) { return new status_label(parent); }

QString shortened_status(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return metrics.elidedText(text, Qt::ElideMiddle, width);
  // The file name begins after the blank, quote or colon before it.
  static const QString before_a_name = QStringLiteral(" \"'「『（(：:");
  qsizetype name_start = slash;
  while (name_start > 0 && !before_a_name.contains(text[name_start - 1])) --name_start;
  const QString head = text.left(name_start), tail = text.mid(name_start);
  // The start keeps at least a quarter of the line, to say what happened.
  const int head_width = std::max(width / 4, width - metrics.horizontalAdvance(tail));
  const QString shown_head = metrics.elidedText(head, Qt::ElideRight, head_width);
  return shown_head +
         metrics.elidedText(tail, Qt::ElideLeft, width - metrics.horizontalAdvance(shown_head));
}

QString status_line_shown(const QLabel* status_line) {
  return shortened_status(status_line->text(), status_line->fontMetrics(),
                          status_line->contentsRect().width());
}

}  // namespace lemtaro
