#include "ui/main_window.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QWidget>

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

}  // namespace lemtaro
