// Time of one Next press with two large pictures (a 2000x1500 JPEG on the
// left, a 2000x1500 PNG on the right), beside the time to only decode and
// scale the same two files with Qt, measured in the same run.
//
//   next_bench [PRESSES]
//
// The press runs in the real main window (started in a temporary kit) and
// includes the layout and repaint that follow it. The floor is a full decode
// then a smooth scale of both files, the least work that showing them needs.
// Uses the current display, or the offscreen platform with an 800x600 screen
// when there is none.
#include <unistd.h>

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "ui/main_window.h"
#include "ui/startup.h"

namespace fs = std::filesystem;

namespace {

// Photograph-like content: smooth shading with fine noise, so that neither
// coder gets an unrealistically easy picture.
QImage large_picture(int width, int height, unsigned seed) {
  QImage image(width, height, QImage::Format_RGB32);
  std::mt19937 noise(seed);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int n = static_cast<int>(noise() % 24);
      line[x] = qRgb((x * 255 / width + n) % 256, (y * 255 / height + n) % 256,
                     ((x + y) * 127 / (width + height) + 64 + n) % 256);
    }
  }
  return image;
}

void write_kit(const fs::path& dir, int rows) {
  fs::create_directories(dir / "pic");
  fs::create_directories(dir / "wav");
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(QColor(40, 120, 80));
  icon.save(QString::fromStdString((dir / "r.ico").string()), "ICO");
  QImage ok(96, 64, QImage::Format_RGB32);
  ok.fill(QColor(30, 160, 60));
  ok.save(QString::fromStdString((dir / "pic" / "ok.png").string()));
  large_picture(2000, 1500, 1)
      .save(QString::fromStdString((dir / "pic" / "big_L.jpg").string()), "JPEG", 90);
  large_picture(2000, 1500, 2)
      .save(QString::fromStdString((dir / "pic" / "big_R.png").string()), "PNG");
  std::ofstream list(dir / "lemtaro.csv");
  list << "itemno,picname1,showord1,picname2,showord2\n";
  for (int i = 1; i <= rows; ++i) list << i << ",big_L.jpg,左" << i << ",big_R.png,右" << i << "\n";
}

double time_ms(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

QImage decode_then_scale(const QString& path, QSize size) {
  return QImageReader(path).read().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int largest_difference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return largest;
}

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::clamp(std::atoi(argv[1]), 3, 200) : 15;
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    setenv("QT_QPA_PLATFORM",
           "offscreen:configfile=" LEMTARO_SOURCE_DIR "/tests/offscreen-800x600.json", 1);
  }
  QApplication app(argc, argv);

  char kit_template[] = "/tmp/lemtaro-next-bench-XXXXXX";
  const fs::path kit = mkdtemp(kit_template);
  write_kit(kit, presses + 2);
  const fs::path previous = fs::current_path();
  fs::current_path(kit);

  lemtaro::run_state state;
  lemtaro::main_window ui;
  lemtaro::start_up(state, ui);
  ui.window->show();
  QApplication::processEvents();

  const QSize size(static_cast<int>(state.window_width / 2.2),
                   static_cast<int>(state.window_height / 1.9));
  const QString left = QStringLiteral("./pic/big_L.jpg"), right = QStringLiteral("./pic/big_R.png");

  // Warm the file cache and the image plugins once.
  decode_then_scale(left, size);
  decode_then_scale(right, size);

  std::vector<double> press_ms, floor_ms;
  for (int i = 0; i < presses; ++i) {
    floor_ms.push_back(time_ms([&] {
      decode_then_scale(left, size);
      decode_then_scale(right, size);
    }));
    press_ms.push_back(time_ms([&] {
      ui.next_button->click();
      QApplication::processEvents();
    }));
  }
  if (!ui.status_line->text().isEmpty()) {
    std::fprintf(stderr, "next_bench: Next failed: %s\n",
                 ui.status_line->text().toUtf8().constData());
    return 1;
  }

  // The shown pictures must be exactly what the floor computes.
  const int left_difference =
      largest_difference(ui.picture_label[lemtaro::take_side::left]->pixmap().toImage(),
                         decode_then_scale(left, size));
  const int right_difference =
      largest_difference(ui.picture_label[lemtaro::take_side::right]->pixmap().toImage(),
                         decode_then_scale(right, size));

  delete ui.window;
  fs::current_path(previous);
  fs::remove_all(kit);

  const double press = median(press_ms), floor = median(floor_ms);
  std::printf("platform: %s, %d presses (median); pictures 2000x1500 JPEG + PNG shown at %dx%d\n",
              std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "display", presses,
              size.width(), size.height());
  std::printf("Next press, layout and repaint:    %8.1f ms\n", press);
  std::printf("decode, then smooth scale (Qt):    %8.1f ms\n", floor);
  std::printf(
      "largest channel difference of the shown pictures from the floor's: "
      "left %d, right %d (of 255)\n",
      left_difference, right_difference);
  std::printf("ratio to the decode-and-scale floor: %.2fx (goal: within 1.20x)\n", press / floor);
  return 0;
}
