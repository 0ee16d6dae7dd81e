// Time of one Next press with two large pictures, beside the time to decode
// the same two files in full and smoothly scale them with Qt, one after the
// other, measured in the same run. Two pairs: two 12-megapixel phone photos
// (JPEG), which Next decodes shrunk and side by side, and a 2000x1500 JPEG
// with a 2000x1500 PNG. Each is timed twice: the usual press, whose pair was
// decoded ahead while the previous one was on screen (the benchmark waits
// for that, as an examiner's takes do), and a press with nothing decoded
// ahead, which decodes both pictures itself. Also prints how far the shown
// pictures are from the full decode's, and for two JPEGs how long decoding
// them shrunk takes on its own: the least any press that decodes them can
// take on this machine.
//
//   next_bench [PRESSES]
//
// The press runs in the real main window (started in a temporary kit) and
// includes the layout and repaint that follow it. Runs on the offscreen
// platform with a 1920x1080 screen unless QT_QPA_PLATFORM is set.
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
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "session/run.h"
#include "ui/handlers/pair_presentation.h"
#include "ui/window/main_window.h"
#include "ui/window/startup.h"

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

struct picture_file {
  const char* name;
  int width, height;
  const char* format;
  unsigned seed;
};

struct scenario {
  const char* title;
  picture_file left, right;
  const char* goal;  // printed beside the ratio
};

void write_kit(const fs::path& dir, const scenario& pair, int rows) {
  fs::create_directories(dir / "pic");
  fs::create_directories(dir / "wav");
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(QColor(40, 120, 80));
  icon.save(QString::fromStdString((dir / "r.ico").string()), "ICO");
  QImage ok(96, 64, QImage::Format_RGB32);
  ok.fill(QColor(30, 160, 60));
  ok.save(QString::fromStdString((dir / "pic" / "ok.png").string()));
  for (const picture_file& picture : {pair.left, pair.right}) {
    // Quality 90, as phone cameras write; ignored for PNG.
    large_picture(picture.width, picture.height, picture.seed)
        .save(QString::fromStdString((dir / "pic" / picture.name).string()), picture.format, 90);
  }
  std::ofstream list(dir / "lemtaro.csv");
  list << "itemno,picname1,showord1,picname2,showord2\n";
  for (int i = 1; i <= rows; ++i) {
    list << i << "," << pair.left.name << ",左" << i << "," << pair.right.name << ",右" << i
         << "\n";
  }
}

double process_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

/// Wall-clock time, and the processor time of all the process's threads.
struct timing {
  double wall_ms, cpu_ms;
};

timing time_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = process_cpu_ms();
  work();
  return {
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
      process_cpu_ms() - cpu_start};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

timing median(const std::vector<timing>& timings) {
  std::vector<double> wall, cpu;
  for (const timing& t : timings) {
    wall.push_back(t.wall_ms);
    cpu.push_back(t.cpu_ms);
  }
  return {median(wall), median(cpu)};
}

QImage decode_then_scale(const QString& path, QSize size) {
  return QImageReader(path).read().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

/// A JPEG decoded shrunk by `reduction` (2, 4 or 8) and nothing more: what
/// is left of the work at 1/8, libjpeg's smallest reduction, is reading the
/// compressed data.
QImage decode_shrunk(const QString& path, int reduction) {
  QImageReader reader(path);
  const QSize full = reader.size();
  reader.setScaledSize(QSize(full.width() / reduction, full.height() / reduction));
  return reader.read();
}

/// Both JPEGs decoded shrunk by `reduction`, side by side.
void decode_both_shrunk(const QString& left, const QString& right, int reduction) {
  const std::jthread right_side([&] { decode_shrunk(right, reduction); });
  decode_shrunk(left, reduction);
}

struct difference {
  int largest = 0;
  int nearly_largest = 0;  // exceeded by one channel value in a thousand
  double mean = 0;
};

/// Channel by channel, over two pictures of one size.
difference picture_difference(const QImage& a, const QImage& b) {
  std::vector<long long> count(256, 0);
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      ++count[std::abs(qRed(p) - qRed(q))];
      ++count[std::abs(qGreen(p) - qGreen(q))];
      ++count[std::abs(qBlue(p) - qBlue(q))];
    }
  }
  const long long values = 3LL * a.width() * a.height();
  difference found;
  long long sum = 0, above = values;
  for (int level = 0; level < 256; ++level) {
    if (count[level] == 0) continue;
    found.largest = level;
    sum += count[level] * level;
    if (above * 1000 > values) found.nearly_largest = level;
    above -= count[level];
  }
  found.mean = static_cast<double>(sum) / static_cast<double>(values);
  return found;
}

/// Presses Next `presses` times in the real main window over a kit showing
/// `pair`, each press beside the floor, and prints the figures.
bool run_scenario(const scenario& pair, int presses) {
  char kit_template[] = "/tmp/lemtaro-next-bench-XXXXXX";
  const fs::path kit = mkdtemp(kit_template);
  write_kit(kit, pair, 2 * presses + 2);
  const fs::path previous = fs::current_path();
  fs::current_path(kit);

  lemtaro::run state;
  lemtaro::seed_draw(state.progress, lemtaro::fresh_seed());
  lemtaro::main_window ui;
  lemtaro::start_up(state, ui);
  ui.window->show();
  lemtaro::begin_run(state, ui, lemtaro::resume_choice::start_anew);
  QApplication::processEvents();

  const QSize size(static_cast<int>(ui.window_width / 2.2),
                   static_cast<int>(ui.window_height / 1.9));
  const QString left = QStringLiteral("./pic/") + pair.left.name;
  const QString right = QStringLiteral("./pic/") + pair.right.name;

  // Warm the file cache and the image plugins once.
  decode_then_scale(left, size);
  decode_then_scale(right, size);

  const bool both_jpeg =
      std::string(pair.left.format) == "JPEG" && std::string(pair.right.format) == "JPEG";
  const int reduction = lemtaro::jpeg_reduction_for(QImageReader(left).size(), size);
  std::vector<timing> press_times, decoding_press_times, floor_times, shrunk_times, eighth_times;
  int pictures_ready_ahead = 0;
  const auto press_next = [&] {
    ui.next_button->click();
    QApplication::processEvents();
  };
  for (int i = 0; i < presses; ++i) {
    floor_times.push_back(time_of([&] {
      decode_then_scale(left, size);
      decode_then_scale(right, size);
    }));
    if (both_jpeg) {
      shrunk_times.push_back(time_of([&] { decode_both_shrunk(left, right, reduction); }));
      eighth_times.push_back(time_of([&] { decode_both_shrunk(left, right, 8); }));
    }
    ui.pictures_ahead.reset();
    decoding_press_times.push_back(time_of(press_next));
    pictures_ready_ahead += lemtaro::wait_for_pictures_ahead(ui);
    press_times.push_back(time_of(press_next));
    lemtaro::wait_for_pictures_ahead(ui);
  }
  const QString failure = ui.status_line->text();
  difference left_difference, right_difference;
  if (failure.isEmpty()) {
    left_difference =
        picture_difference(ui.picture_label[lemtaro::take_side::left]->pixmap().toImage(),
                           decode_then_scale(left, size));
    right_difference =
        picture_difference(ui.picture_label[lemtaro::take_side::right]->pixmap().toImage(),
                           decode_then_scale(right, size));
  }

  delete ui.window;
  fs::current_path(previous);
  fs::remove_all(kit);
  if (!failure.isEmpty()) {
    std::fprintf(stderr, "next_bench: Next failed: %s\n", failure.toUtf8().constData());
    return false;
  }

  const timing press = median(press_times), floor = median(floor_times),
               decoding_press = median(decoding_press_times);
  std::printf("%s: %dx%d %s + %dx%d %s shown at %dx%d, %d presses of each kind (median)\n",
              pair.title, pair.left.width, pair.left.height, pair.left.format, pair.right.width,
              pair.right.height, pair.right.format, size.width(), size.height(), presses);
  std::printf("  Next press, layout and repaint:         %8.1f ms  (processor time %6.1f ms)\n",
              press.wall_ms, press.cpu_ms);
  std::printf("  ... nothing decoded ahead:              %8.1f ms  (processor time %6.1f ms)\n",
              decoding_press.wall_ms, decoding_press.cpu_ms);
  std::printf("  pictures decoded ahead for the usual presses: %d of %d\n", pictures_ready_ahead,
              2 * presses);
  std::printf("  full decode, then smooth scale (Qt):    %8.1f ms  (processor time %6.1f ms)\n",
              floor.wall_ms, floor.cpu_ms);
  std::printf(
      "  shown pictures against the full decode's, channel difference of 255 "
      "(largest, 99.9th percentile, mean): left %d, %d, %.2f; right %d, %d, %.2f\n",
      left_difference.largest, left_difference.nearly_largest, left_difference.mean,
      right_difference.largest, right_difference.nearly_largest, right_difference.mean);
  std::printf("  ratio to the full decode and scale: %.2fx (goal: %s); of processor time %.2fx\n",
              press.wall_ms / floor.wall_ms, pair.goal, press.cpu_ms / floor.cpu_ms);
  std::printf("  ... nothing decoded ahead: %.2fx; of processor time %.2fx\n",
              decoding_press.wall_ms / floor.wall_ms, decoding_press.cpu_ms / floor.cpu_ms);
  if (both_jpeg) {
    // No press that decodes the two files can take less than the first
    // figure, nor one that shows them at the cell's size less than the second.
    const timing eighth = median(eighth_times), shrunk = median(shrunk_times);
    std::printf("  both decoded side by side and nothing else, at 1/8:  %6.1f ms = %.2fx\n",
                eighth.wall_ms, eighth.wall_ms / floor.wall_ms);
    std::printf("  ... at 1/%d, the least that still covers the cell:  %6.1f ms = %.2fx\n",
                reduction, shrunk.wall_ms, shrunk.wall_ms / floor.wall_ms);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::clamp(std::atoi(argv[1]), 3, 200) : 15;
  // A 1920x1080 screen unless a platform is chosen from outside.
  char screen_template[] = "/tmp/lemtaro-next-bench-screen-XXXXXX";
  const fs::path screen_dir = mkdtemp(screen_template);
  if (!std::getenv("QT_QPA_PLATFORM")) {
    std::ofstream(screen_dir / "screen.json")
        << R"({"screens": [{"name": "s0", "x": 0, "y": 0, "width": 1920, "height": 1080, )"
        << R"("logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    setenv("QT_QPA_PLATFORM",
           ("offscreen:configfile=" + (screen_dir / "screen.json").string()).c_str(), 1);
  }
  QApplication app(argc, argv);
  // The two pictures are decoded side by side: the wall-clock figures
  // depend on how busy the processors are.
  double load[1] = {0};
  getloadavg(load, 1);
  std::printf("platform: %s; %u processors, load average %.1f\n", std::getenv("QT_QPA_PLATFORM"),
              std::thread::hardware_concurrency(), load[0]);

  const scenario scenarios[] = {
      {"two 12-megapixel phone photos",
       {"photo_L.jpg", 4000, 3000, "JPEG", 1},
       {"photo_R.jpg", 4000, 3000, "JPEG", 2},
       "at most 0.25x"},
      {"a JPEG and a PNG",
       {"big_L.jpg", 2000, 1500, "JPEG", 3},
       {"big_R.png", 2000, 1500, "PNG", 4},
       "within 1.20x"},
  };
  bool all_shown = true;
  for (const scenario& pair : scenarios) all_shown = run_scenario(pair, presses) && all_shown;
  fs::remove_all(screen_dir);
  return all_shown ? 0 : 1;
}
