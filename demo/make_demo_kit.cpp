// lemtaro-demo-kit (make_demo_kit in the build tree): writes a demo test
// folder for lemtaro: a list of picture pairs with Traditional Chinese words
// (lemtaro.csv), their pictures in pic/, the button picture pic/ok.png, the
// window icon r.ico and, in wav/, a recorded demo session to review. It needs
// no display.
//
//   lemtaro-demo-kit [--no-session] FOLDER
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "demo_session.h"

namespace {

constexpr int PICTURE_W = 480;
constexpr int PICTURE_H = 400;

using drawing = std::function<void(QPainter&)>;

struct picture {
  const char* file;
  const char* word;
  QColor background;
  drawing draw;
};

void outline(QPainter& p, QColor fill, int width = 6) {
  p.setPen(QPen(QColor(40, 40, 40), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(fill);
}

void sun(QPainter& p) {
  outline(p, QColor(250, 200, 40));
  for (int i = 0; i < 12; ++i) {
    double a = i * M_PI / 6;
    p.drawLine(QPointF(240 + 110 * std::cos(a), 200 + 110 * std::sin(a)),
               QPointF(240 + 160 * std::cos(a), 200 + 160 * std::sin(a)));
  }
  p.drawEllipse(QPointF(240, 200), 90, 90);
}

void moon(QPainter& p) {
  QPainterPath full, bite;
  full.addEllipse(QPointF(240, 200), 140, 140);
  bite.addEllipse(QPointF(300, 160), 120, 120);
  outline(p, QColor(250, 230, 120));
  p.drawPath(full.subtracted(bite));
}

void tree(QPainter& p) {
  outline(p, QColor(130, 80, 40));
  p.drawRect(215, 240, 50, 130);
  outline(p, QColor(60, 160, 70));
  p.drawEllipse(QPointF(240, 170), 130, 120);
}

void house(QPainter& p) {
  outline(p, QColor(230, 210, 170));
  p.drawRect(110, 190, 260, 180);
  outline(p, QColor(190, 60, 50));
  p.drawPolygon(QPolygonF({QPointF(80, 200), QPointF(240, 50), QPointF(400, 200)}));
  outline(p, QColor(120, 80, 50));
  p.drawRect(210, 270, 60, 100);
}

void fish(QPainter& p) {
  outline(p, QColor(80, 150, 230));
  p.drawPolygon(QPolygonF({QPointF(330, 200), QPointF(430, 120), QPointF(430, 280)}));
  p.drawEllipse(QPointF(210, 200), 150, 90);
  p.setBrush(QColor(40, 40, 40));
  p.drawEllipse(QPointF(130, 180), 12, 12);
}

void star(QPainter& p) {
  QPolygonF points;
  for (int i = 0; i < 10; ++i) {
    double r = i % 2 ? 70 : 170, a = -M_PI / 2 + i * M_PI / 5;
    points << QPointF(240 + r * std::cos(a), 210 + r * std::sin(a));
  }
  outline(p, QColor(250, 210, 40));
  p.drawPolygon(points);
}

void flower(QPainter& p) {
  outline(p, QColor(60, 150, 60));
  p.drawRect(232, 220, 16, 160);
  outline(p, QColor(240, 120, 170));
  for (int i = 0; i < 6; ++i) {
    double a = i * M_PI / 3;
    p.drawEllipse(QPointF(240 + 75 * std::cos(a), 160 + 75 * std::sin(a)), 50, 50);
  }
  outline(p, QColor(250, 210, 60));
  p.drawEllipse(QPointF(240, 160), 45, 45);
}

void cup(QPainter& p) {
  outline(p, QColor(240, 240, 240));
  p.drawEllipse(QPointF(330, 210), 60, 60);
  outline(p, QColor(90, 160, 200));
  p.drawRect(130, 110, 200, 250);
}

void car(QPainter& p) {
  outline(p, QColor(210, 50, 50));
  p.drawRect(60, 200, 360, 100);
  p.drawPolygon(
      QPolygonF({QPointF(130, 200), QPointF(180, 120), QPointF(320, 120), QPointF(370, 200)}));
  outline(p, QColor(50, 50, 50));
  p.drawEllipse(QPointF(140, 310), 45, 45);
  p.drawEllipse(QPointF(340, 310), 45, 45);
}

void key(QPainter& p) {
  outline(p, QColor(220, 180, 60));
  p.drawEllipse(QPointF(130, 200), 80, 80);
  p.drawRect(200, 180, 220, 40);
  p.drawRect(360, 220, 25, 50);
  p.drawRect(310, 220, 25, 40);
  p.setBrush(QColor(255, 250, 235));
  p.drawEllipse(QPointF(130, 200), 30, 30);
}

void apple(QPainter& p) {
  outline(p, QColor(220, 40, 40));
  p.drawEllipse(QPointF(240, 230), 140, 130);
  outline(p, QColor(90, 60, 30));
  p.drawLine(240, 100, 260, 50);
  outline(p, QColor(70, 170, 70));
  p.drawEllipse(QPointF(300, 80), 40, 20);
}

void umbrella(QPainter& p) {
  outline(p, QColor(150, 80, 200));
  p.drawChord(QRectF(60, 60, 360, 280), 0, 180 * 16);
  p.setBrush(Qt::NoBrush);
  p.drawLine(240, 200, 240, 340);
  p.drawArc(QRectF(200, 310, 40, 50), 180 * 16, 180 * 16);
}

void book(QPainter& p) {
  outline(p, QColor(60, 110, 190));
  p.drawRect(110, 70, 260, 280);
  outline(p, QColor(250, 250, 240));
  p.drawRect(350, 80, 20, 260);
  p.setPen(QPen(QColor(250, 250, 240), 8));
  p.drawLine(150, 140, 320, 140);
  p.drawLine(150, 180, 290, 180);
}

void clock(QPainter& p) {
  outline(p, QColor(250, 250, 250));
  p.drawEllipse(QPointF(240, 200), 160, 160);
  for (int i = 0; i < 12; ++i) {
    double a = i * M_PI / 6;
    p.drawLine(QPointF(240 + 135 * std::cos(a), 200 + 135 * std::sin(a)),
               QPointF(240 + 150 * std::cos(a), 200 + 150 * std::sin(a)));
  }
  p.drawLine(240, 200, 240, 90);
  p.drawLine(240, 200, 320, 200);
}

void hat(QPainter& p) {
  outline(p, QColor(60, 60, 60));
  p.drawEllipse(QPointF(240, 300), 190, 45);
  p.drawRect(150, 100, 180, 200);
  outline(p, QColor(200, 40, 40));
  p.drawRect(150, 250, 180, 35);
}

void ball(QPainter& p) {
  outline(p, QColor(250, 120, 40));
  p.drawEllipse(QPointF(240, 200), 150, 150);
  p.setBrush(Qt::NoBrush);
  p.drawLine(90, 200, 390, 200);
  p.drawLine(240, 50, 240, 350);
  p.drawArc(QRectF(140, 50, 200, 300), 90 * 16, 180 * 16);
}

const picture PICTURES[] = {
    {"sun.png", "太陽", QColor(200, 230, 250), sun},
    {"moon.png", "月亮", QColor(40, 50, 90), moon},
    {"tree.png", "樹", QColor(220, 245, 220), tree},
    {"house.png", "房子", QColor(210, 235, 250), house},
    {"fish.png", "魚", QColor(200, 240, 245), fish},
    {"star.png", "星星", QColor(30, 40, 80), star},
    {"flower.png", "花", QColor(245, 245, 220), flower},
    {"cup.png", "杯子", QColor(250, 235, 220), cup},
    {"car.png", "汽車", QColor(225, 230, 235), car},
    {"key.png", "鑰匙", QColor(235, 225, 250), key},
    {"apple.png", "蘋果", QColor(250, 245, 230), apple},
    {"umbrella.png", "雨傘", QColor(220, 235, 245), umbrella},
    {"book.png", "書", QColor(245, 240, 225), book},
    {"clock.png", "時鐘", QColor(230, 220, 210), clock},
    {"hat.png", "帽子", QColor(240, 230, 200), hat},
    {"ball.png", "球", QColor(215, 245, 215), ball},
};

constexpr const char* USAGE =
    "usage: lemtaro-demo-kit [--no-session] FOLDER\n"
    "       lemtaro-demo-kit --help\n"
    "\n"
    "Writes into FOLDER (created when missing) a small demonstration test folder\n"
    "for lemtaro: the stimulus list lemtaro.csv of eight picture pairs with\n"
    "Traditional Chinese words, their pictures in pic/, the record button picture\n"
    "pic/ok.png and the window icon r.ico. Files of the same names already there\n"
    "are replaced. In wav/ it records a demo session of subject D01 to review:\n"
    "four pairs, the words spoken by espeak-ng (takes already there are kept as\n"
    "earlier versions). No display is needed.\n"
    "\n"
    "  --no-session  leave wav/ empty: no demo session\n"
    "  -h, --help    show this help\n"
    "  --            what follows is the FOLDER, even if it begins with \"-\"\n";

/// What the command line asks for: the help, or the folder to write.
struct demo_command_line {
  bool help = false;
  bool session = true;
  std::string folder;
};

/// Reads the arguments; nothing that begins with "-" is taken for the folder
/// unless it follows "--". Returns nothing, with the mistake said on
/// standard error, when they are wrong.
std::optional<demo_command_line> parse_arguments(const std::vector<std::string>& args) {
  demo_command_line parsed;
  std::vector<std::string> folders;
  bool only_folders = false;
  for (const std::string& arg : args) {
    if (only_folders || arg.empty() || arg[0] != '-' || arg == "-") {
      folders.push_back(arg);
    } else if (arg == "--") {
      only_folders = true;
    } else if (arg == "-h" || arg == "--help") {
      parsed.help = true;
    } else if (arg == "--no-session") {
      parsed.session = false;
    } else {
      std::cerr << "lemtaro-demo-kit: unknown option " << arg << " (see lemtaro-demo-kit --help)\n";
      return std::nullopt;
    }
  }
  if (parsed.help) return parsed;
  if (folders.size() != 1) {
    std::cerr << "lemtaro-demo-kit: "
              << (folders.empty() ? std::string("no FOLDER given")
                                  : "one FOLDER only, not both \"" + folders[0] + "\" and \"" +
                                        folders[1] + "\"")
              << " (see lemtaro-demo-kit --help)\n";
    return std::nullopt;
  }
  parsed.folder = folders[0];
  return parsed;
}

bool save(const QImage& image, const QString& path, const char* format = nullptr) {
  if (image.save(path, format)) return true;
  std::cerr << "lemtaro-demo-kit: cannot write " << path.toStdString() << "\n";
  return false;
}

QImage draw_picture(const picture& pic) {
  QImage image(PICTURE_W, PICTURE_H, QImage::Format_RGB32);
  image.fill(pic.background);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  pic.draw(painter);
  return image;
}

QImage draw_check_mark() {
  QImage image(120, 80, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(20, 150, 60), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPolyline(QPolygonF({QPointF(22, 42), QPointF(50, 66), QPointF(100, 14)}));
  return image;
}

QImage draw_icon() {
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xB1, 0xDD, 0xC6));
  painter.drawRoundedRect(2, 2, 60, 60, 12, 12);
  painter.setBrush(QColor(40, 90, 70));
  painter.drawRoundedRect(24, 10, 16, 30, 8, 8);
  painter.setPen(QPen(QColor(40, 90, 70), 4));
  painter.setBrush(Qt::NoBrush);
  painter.drawArc(QRectF(16, 20, 32, 30), 180 * 16, 180 * 16);
  painter.drawLine(32, 50, 32, 56);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments are read before Qt sees any: Qt would take some of its own
  // (-platform, -display) out of them.
  const std::optional<demo_command_line> parsed =
      parse_arguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed) return 2;
  if (parsed->help) {
    std::cout << USAGE;
    return 0;
  }
  // Pictures are drawn into images only: no window, so no display is needed
  // whatever the desktop's settings say.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);
  const std::string& folder = parsed->folder;
  QDir dir(QString::fromLocal8Bit(folder));
  if (!dir.mkpath(QStringLiteral("pic")) || !dir.mkpath(QStringLiteral("wav"))) {
    std::cerr << "lemtaro-demo-kit: cannot make the folders in " << folder << "\n";
    return 1;
  }
  bool ok = save(draw_icon(), dir.filePath(QStringLiteral("r.ico")), "ICO") &&
            save(draw_check_mark(), dir.filePath(QStringLiteral("pic/ok.png")));
  QString csv = QStringLiteral("itemno,picname1,showord1,picname2,showord2\n");
  const int pairs = static_cast<int>(std::size(PICTURES)) / 2;
  for (int i = 0; i < pairs && ok; ++i) {
    const picture& left = PICTURES[2 * i];
    const picture& right = PICTURES[2 * i + 1];
    ok = save(draw_picture(left), dir.filePath(QStringLiteral("pic/") + left.file)) &&
         save(draw_picture(right), dir.filePath(QStringLiteral("pic/") + right.file));
    csv += QStringLiteral("%1,%2,%3,%4,%5\n")
               .arg(i + 1)
               .arg(QLatin1String(left.file), QString::fromUtf8(left.word),
                    QLatin1String(right.file), QString::fromUtf8(right.word));
  }
  QFile list(dir.filePath(QStringLiteral("lemtaro.csv")));
  // Closed (and so flushed) before the session reads it back.
  if (!ok || !list.open(QIODevice::WriteOnly) || list.write(csv.toUtf8()) < 0 || !list.flush() ||
      (list.close(), list.error() != QFileDevice::NoError)) {
    std::cerr << "lemtaro-demo-kit: cannot write the demo kit in " << folder << "\n";
    return 1;
  }
  std::cout << "Demo kit written to " << folder << " (" << pairs << " pairs)\n";
  if (!parsed->session) return 0;
  try {
    const int takes = lemtaro::demo::make_demo_session(folder, LEMTARO_VERSION);
    std::cout << "Demo session recorded: " << takes << " takes of subject D01 in " << folder
              << "/wav\n";
  } catch (const std::exception& e) {
    std::cerr << "lemtaro-demo-kit: no demo session recorded: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
