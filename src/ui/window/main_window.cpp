#include "ui/window/main_window.h"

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

/// The status line: a label that draws its text in one line, or two when it
/// is too long for one, over what lies below; text() stays whole for
/// whatever reads or adds to the message.
class status_label : public QLabel {
 public:
  status_label(QWidget* parent, int line_height) : QLabel(parent), line_height_(line_height) {}

  void show_text(const QString& text) {
    setText(text);
    const QStringList lines = status_line_shown(this).split(QLatin1Char('\n'));
    resize(width(), static_cast<int>(lines.size()) * line_height_);
    raise();
    setToolTip(lines.join(QString()) == text ? QString() : text);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QStringList lines = status_line_shown(this).split(QLatin1Char('\n'));
    if (lines.size() > 1) painter.fillRect(rect(), parentWidget()->palette().window());
    const QRect area = contentsRect();
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QRect line(area.x(), area.y() + static_cast<int>(i) * line_height_, area.width(),
                       line_height_);
      style()->drawItemText(&painter, line, Qt::AlignLeft | Qt::AlignVCenter, palette(),
                            isEnabled(), lines[i], foregroundRole());
    }
  }

 private:
  int line_height_;
};

/// Where `text` is best cut into two lines: after the last blank that leaves
/// the first line no wider than `width`, or where the width runs out.
qsizetype wrap_point(const QString& text, const QFontMetrics& metrics, int width) {
  qsizetype fits = 0;
  while (fits < text.size() && metrics.horizontalAdvance(text.left(fits + 1)) <= width) ++fits;
  const qsizetype blank = text.lastIndexOf(QLatin1Char(' '), fits);
  return blank > fits / 2 ? blank + 1 : std::max<qsizetype>(fits, 1);
}

}  // namespace

QLabel* make_status_line(QWidget* parent, const QRect& one_line) {
  auto* line = new status_label(parent, one_line.height());
  line->setGeometry(one_line);
  return line;
}

void show_status_text(QLabel* status_line, const QString& text) {
  if (auto* line = dynamic_cast<status_label*>(status_line)) {
    line->show_text(text);
  } else {
    status_line->setText(text);
  }
}

QString status_lines(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  // The second line begins at the last file name: after the blank, quote or
  // colon before the word with the last "/".
  static const QString before_a_name = QStringLiteral(" \"'「『（(：:");
  qsizetype cut = text.lastIndexOf(QLatin1Char('/'));
  while (cut > 0 && !before_a_name.contains(text[cut - 1])) --cut;
  const bool at_a_name = cut > 0;
  if (!at_a_name) cut = wrap_point(text, metrics, width);
  const QString first = text.left(cut).trimmed(), second = text.mid(cut);
  // A line still too long is cut: before a file name in its middle, so that
  // it keeps what happened and the words that lead to the name ("saved
  // to"); a file name loses its start, as its end says most.
  return metrics.elidedText(first, at_a_name ? Qt::ElideMiddle : Qt::ElideRight, width) +
         QLatin1Char('\n') +
         metrics.elidedText(second, at_a_name ? Qt::ElideLeft : Qt::ElideRight, width);
}

QString status_line_shown(const QLabel* status_line) {
  return status_lines(status_line->text(), status_line->fontMetrics(),
                      status_line->contentsRect().width());
}

}  // namespace lemtaro
