#include "core/main_window.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>

namespace lemtaro {

QFont ariel_font(int points, bool bold) {
  // "Ariel" is the family the program has always asked for; few systems have
  // it, so fall back to the desktop's sans-serif (fontconfig supplies the CJK
  // glyphs from there).
  static const bool has_ariel = QFontDatabase::families().contains(QStringLiteral("Ariel"));
  QFont font(has_ariel ? QStringLiteral("Ariel") : QStringLiteral("Sans Serif"), points,
             bold ? QFont::Bold : QFont::Normal);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

void place_at(QWidget* widget, int x, int y) {
  widget->move(WINDOW_MARGIN + x, WINDOW_MARGIN + y);
}

int char_width(const QWidget* widget, int chars) {
  return chars * QFontMetrics(widget->font()).horizontalAdvance(QLatin1Char('0'));
}

}  // namespace lemtaro
