#include "ui/pair_presentation.h"

#include <sys/stat.h>

#include <QGridLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <cstdint>
#include <exception>
#include <future>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/run_state.h"
#include "stimuli/card_pool.h"
#include "ui/main_window.h"
#include "ui/session_record.h"

namespace lemtaro {

namespace {

const cell& column(const card& pair, const std::string& name) {
  auto found = pair.find(name);
  if (found == pair.end()) {
    throw std::runtime_error("the stimulus list has no column \"" + name + "\"");
  }
  return found->second;
}

// An empty picture cell leaves the name empty; showing it then fails.
std::string picture_name(const cell& value) {
  return std::holds_alternative<std::monostate>(value) ? std::string() : value_text(value);
}

QString label_text(const cell& value) { return QString::fromStdString(value_text(value)); }

/// The size of a picture cell, each quotient cut toward zero: 354x309 on an
/// 800x600 screen.
QSize picture_cell_size(const run_state& state) {
  return QSize(static_cast<int>(state.window_width / 2.2),
               static_cast<int>(state.window_height / 1.9));
}

/// Decodes the picture at `path` and scales it to exactly `cell`, the shape
/// not kept. Uses only QImage, so it may run on any thread.
QImage picture_for_cell(const std::string& path, QSize cell) {
  QImageReader reader(QString::fromStdString(path));
  // A JPEG is shrunk while it is decoded (libjpeg leaves out the finer
  // frequencies), which saves about half the work for a phone photo (reading
  // the compressed data remains) and keeps a 48-megapixel one within Qt's
  // image memory limit. The reduction is the largest of 1/2, 1/4 and 1/8
  // that still covers the cell, and the picture is then smoothly scaled as
  // after a full decode, so that it shows nearly the same pixels; hard edges
  // differ the most. Other formats are decoded in full: Qt's scaled reading
  // of PNG is no faster than a full decode followed by a smooth scale.
  if (reader.format() == "jpeg") {
    const QSize full = reader.size();
    const int reduction = jpeg_reduction_for(full, cell);
    // Cut toward zero, so that Qt hands libjpeg exactly this reduction (a
    // side that does not divide evenly comes out one pixel larger, which Qt
    // then scales away).
    if (reduction > 1) {
      reader.setScaledSize(QSize(full.width() / reduction, full.height() / reduction));
    }
  }
  const QImage image = reader.read();
  if (image.isNull()) {
    throw std::runtime_error("cannot show the picture \"" + path +
                             "\": " + reader.errorString().toStdString());
  }
  return image.scaled(cell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

/// The picture named `name` in the picture folder at the cell's size; an
/// empty name (an empty cell of `picture_column`) fails.
QImage named_picture_for_cell(const std::string& picture_folder, const std::string& name,
                              const char* picture_column, QSize cell) {
  if (name.empty()) {
    throw std::runtime_error(std::string("no picture to show: the pair's ") + picture_column +
                             " cell is empty");
  }
  return picture_for_cell(picture_folder + name, cell);
}

/// What tells one version of a file from another. A picture replaced (a new
/// inode) or rewritten in place (new times) since it was decoded ahead no
/// longer matches.
struct file_identity {
  bool exists = false;
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0, modified_ns = 0, changed_ns = 0;
  bool operator==(const file_identity&) const = default;
};

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

file_identity identity_of(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return {true,
          static_cast<std::uint64_t>(status.st_dev),
          static_cast<std::uint64_t>(status.st_ino),
          static_cast<std::int64_t>(status.st_size),
          nanoseconds(status.st_mtim),
          nanoseconds(status.st_ctim)};
}

}  // namespace

/// One picture decoded ahead, kept only if its file stayed the same while it
/// was read.
struct picture_decoded_ahead {
  std::string path;
  QSize cell;
  file_identity identity;
  QImage image;
};

struct pictures_decoded_ahead {
  std::shared_future<std::vector<picture_decoded_ahead>> pictures;
};

namespace {

std::int64_t wall_clock_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

/// File times advance in clock ticks of a few milliseconds, so a file
/// rewritten within the tick of its last change, keeping its size, would
/// keep its identity. A file changed this recently before it is read is
/// therefore left to the press.
constexpr std::int64_t RECENT_CHANGE_NS = 100'000'000;

/// Runs on the worker thread. A picture that fails is left out: the press
/// then decodes it itself and reports the failure as it stands then.
std::vector<picture_decoded_ahead> decode_pictures_ahead(const std::vector<std::string>& paths,
                                                         QSize cell) {
  std::vector<picture_decoded_ahead> decoded;
  for (const std::string& path : paths) {
    const std::int64_t settled_before = wall_clock_ns() - RECENT_CHANGE_NS;
    const file_identity before = identity_of(path);
    if (!before.exists || before.modified_ns >= settled_before ||
        before.changed_ns >= settled_before) {
      continue;
    }
    try {
      QImage image = picture_for_cell(path, cell);
      if (identity_of(path) == before) decoded.push_back({path, cell, before, std::move(image)});
    } catch (const std::exception&) {
    }
  }
  return decoded;
}

/// The pictures `ahead` holds once its worker is done; none if it failed.
std::vector<picture_decoded_ahead> ready_pictures(const pictures_decoded_ahead* ahead) {
  if (!ahead || !ahead->pictures.valid()) return {};
  try {
    return ahead->pictures.get();
  } catch (const std::exception&) {
    return {};
  }
}

/// The pictures decoded ahead, waited for and taken out of `ui`: they serve
/// one press only.
std::vector<picture_decoded_ahead> take_pictures_ahead(main_window& ui) {
  const std::shared_ptr<pictures_decoded_ahead> ahead = std::move(ui.pictures_ahead);
  return ready_pictures(ahead.get());
}

/// The picture at `path` decoded ahead for `cell`, if its file is still the
/// one that was decoded.
std::optional<QImage> decoded_ahead(const std::vector<picture_decoded_ahead>& ahead,
                                    const std::string& path, QSize cell) {
  for (const picture_decoded_ahead& picture : ahead) {
    if (picture.path == path && picture.cell == cell && identity_of(path) == picture.identity) {
      return picture.image;
    }
  }
  return std::nullopt;
}

const char* picture_column(take_side side) {
  return side == take_side::left ? "picname1" : "picname2";
}

/// Shows `picture` centred in grid column `grid_column` of the picture area,
/// on top of the cell's earlier label, which is hidden so that none of it
/// shows around the picture.
void show_in_cell(main_window& ui, QLabel*& shown, int grid_column, QLabel* covered,
                  const QPixmap& picture) {
  if (!shown) {
    shown = new QLabel(ui.picture_area);
    ui.picture_grid->addWidget(shown, 0, grid_column, Qt::AlignCenter);
  }
  shown->setPixmap(picture);
  shown->setFixedSize(picture.size());
  shown->show();
  shown->raise();
  if (covered) covered->hide();
}

/// What a cell shows in place of a picture that cannot be shown: a plain
/// grey field of the picture's size naming the file, so the subject is never
/// asked to name the previous pair's picture under the new word.
QPixmap placeholder(QSize cell, const QString& text) {
  QPixmap field(cell);
  field.fill(QColor(PLACEHOLDER_GREY));
  QPainter painter(&field);
  painter.setPen(QColor(60, 60, 60));
  painter.drawRect(field.rect().adjusted(0, 0, -1, -1));
  painter.setFont(ariel_font(14));
  painter.drawText(field.rect().adjusted(10, 10, -10, -10), Qt::AlignCenter | Qt::TextWrapAnywhere,
                   text);
  return field;
}

/// Shows in that side's cell the picture decoded by `decode`, or, when it
/// fails, the placeholder naming the file; the failure then goes on to the
/// caller.
template <typename Decode>
void show_decoded(main_window& ui, const run_state& state, take_side side, Decode decode) {
  const bool left = side == take_side::left;
  QLabel*& shown = ui.picture_label[side];
  QLabel* covered = left ? ui.blank_cell_label : ui.intro_label;
  const std::string& name = state.picture_name[side];
  QString shown_as = QString::fromStdString(name);
  QImage picture;
  try {
    picture = decode();
  } catch (const std::exception&) {
    shown_as =
        QStringLiteral("無法顯示圖片 ") +
        (name.empty() ? QStringLiteral("（%1 空白）").arg(QLatin1String(picture_column(side)))
                      : QString::fromStdString(name));
    show_in_cell(ui, shown, left ? 0 : 1, covered, placeholder(picture_cell_size(state), shown_as));
    shown->setAccessibleName(shown_as);
    throw;
  }
  show_in_cell(ui, shown, left ? 0 : 1, covered, QPixmap::fromImage(picture));
  shown->setAccessibleName(shown_as);
}

}  // namespace

int jpeg_reduction_for(QSize full, QSize cell) {
  int reduction = 1;
  while (reduction < 8 && full.width() / (2 * reduction) >= cell.width() &&
         full.height() / (2 * reduction) >= cell.height()) {
    reduction *= 2;
  }
  return reduction;
}

void show_picture(run_state& state, main_window& ui, take_side side) {
  show_decoded(ui, state, side, [&] {
    return named_picture_for_cell(state.picture_folder, state.picture_name[side],
                                  picture_column(side), picture_cell_size(state));
  });
}

void show_next_pair(run_state& state, main_window& ui) {
  state.pairs_shown += 1;
  ui.counter_label->setText(QString::number(state.pairs_shown));

  state.pair_on_screen = draw_card(state.pool, pair_draw_generator());
  const card& pair = *state.pair_on_screen;

  state.item = column(pair, "itemno");
  state.picture_name[take_side::left] = picture_name(column(pair, "picname1"));
  ui.word_label[take_side::left]->setText(label_text(column(pair, "showord1")));
  state.picture_name[take_side::right] = picture_name(column(pair, "picname2"));
  ui.word_label[take_side::right]->setText(label_text(column(pair, "showord2")));

  state.items_shown.push_back(value_text(state.item));
  session_row shown;
  shown.event = "next";
  shown.itemno = value_text(state.item);
  shown.detail =
      value_text(column(pair, "showord1")) + " / " + value_text(column(pair, "showord2"));
  log_event(state, ui, shown);

  // A picture not decoded ahead is decoded now, both at once, the right one
  // on a thread of its own; the left is shown first. Both cells change even
  // when a picture fails (a placeholder names it): a cell never keeps the
  // previous pair's picture under the new word. The first failure in that
  // order is reported, and the pair stays in the pool.
  const QSize cell = picture_cell_size(state);
  const std::vector<picture_decoded_ahead> ahead = take_pictures_ahead(ui);
  const auto ready = [&](take_side side) {
    const std::string& name = state.picture_name[side];
    return name.empty() ? std::nullopt : decoded_ahead(ahead, state.picture_folder + name, cell);
  };
  const std::optional<QImage> left_ready = ready(take_side::left);
  const std::optional<QImage> right_ready = ready(take_side::right);
  std::future<QImage> right_picture;
  if (!right_ready) {
    right_picture =
        std::async(std::launch::async, named_picture_for_cell, state.picture_folder,
                   state.picture_name[take_side::right], picture_column(take_side::right), cell);
  }
  std::exception_ptr failure;
  try {
    show_decoded(ui, state, take_side::left, [&] {
      if (left_ready) return *left_ready;
      return named_picture_for_cell(state.picture_folder, state.picture_name[take_side::left],
                                    picture_column(take_side::left), cell);
    });
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    show_decoded(ui, state, take_side::right,
                 [&] { return right_ready ? *right_ready : right_picture.get(); });
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }

  // The last pair stays in the pool; Next is what ends the test.
  if (!failure) {
    if (state.pool.size() >= 2) {
      remove_first_equal(state.pool, pair);
    } else {
      ui.next_button->setEnabled(false);
    }
  }
  decode_next_pair_ahead(state, ui);
  if (failure) std::rethrow_exception(failure);
}

void decode_next_pair_ahead(const run_state& state, main_window& ui) {
  ui.pictures_ahead.reset();
  if (state.pool.empty() || !ui.next_button || !ui.next_button->isEnabled()) return;
  try {
    // A copy, so that the draw at the press is the one it would have been.
    std::mt19937_64 draw = pair_draw_generator();
    const card next = draw_card(state.pool, draw);
    std::vector<std::string> paths;
    for (const take_side side : {take_side::left, take_side::right}) {
      const auto found = next.find(picture_column(side));
      if (found == next.end()) continue;
      const std::string name = picture_name(found->second);
      if (!name.empty()) paths.push_back(state.picture_folder + name);
    }
    auto ahead = std::make_shared<pictures_decoded_ahead>();
    ahead->pictures = std::async(std::launch::async, decode_pictures_ahead, std::move(paths),
                                 picture_cell_size(state));
    ui.pictures_ahead = std::move(ahead);
  } catch (const std::exception&) {
    // Decoding ahead only saves time; without it the press decodes the
    // pictures itself, and reports what fails then.
  }
}

int wait_for_pictures_ahead(main_window& ui) {
  return static_cast<int>(ready_pictures(ui.pictures_ahead.get()).size());
}

}  // namespace lemtaro
