#include "ui/recording.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "audio/audio_device.h"
#include "audio/take_file.h"
#include "audio/take_keeping.h"
#include "audio/take_level.h"
#include "audio/take_path.h"
#include "audio/take_recording.h"
#include "core/run_state.h"
#include "ui/blocking_task.h"
#include "ui/handler_guard.h"
#include "ui/level_meter.h"
#include "ui/main_window.h"
#include "ui/messages.h"
#include "ui/session_record.h"

namespace lemtaro {
namespace {

/// A note of the status line: the English for standard error, and the
/// examiner's words.
struct note {
  QString english, shown;
};

/// `source` (marked for translation where it is written) filled in with
/// `args` in one pass, in English and in the examiner's language.
template <typename... Args>
note note_of(const char* source, const Args&... args) {
  const QString english = QString::fromUtf8(source);
  const QString shown = QCoreApplication::translate("lemtaro", source);
  if constexpr (sizeof...(Args) == 0) {
    return {english, shown};
  } else {
    return {english.arg(args...), shown.arg(args...)};
  }
}

QString english_of(const std::vector<note>& notes) {
  QStringList lines;
  for (const note& n : notes) lines << n.english;
  return lines.join(QStringLiteral("  "));
}

QString shown_of(const std::vector<note>& notes) {
  QStringList lines;
  for (const note& n : notes) lines << n.shown;
  return lines.join(QStringLiteral("  "));
}

QString recording_status(std::size_t frames_left, int rate) {
  const std::size_t seconds_left = (frames_left + static_cast<std::size_t>(rate) - 1) / rate;
  return QStringLiteral("錄音中，剩 %1 秒").arg(seconds_left);
}

QString seconds_left(std::size_t frames_left, int rate) {
  return QStringLiteral("%1 秒").arg((frames_left + static_cast<std::size_t>(rate) - 1) / rate);
}

/// Captures the planned take into `recording` while the status line counts
/// down the seconds left, from the frames the device has delivered so far,
/// and the level meter above the side's record button shows the input level.
sound capture_with_countdown(const run_state& state, main_window& ui, const take_plan& plan,
                             take_side side, take_recording& recording) {
  const input_level_shown meter(ui, ui.record_button[side]);
  std::atomic<std::size_t> frames_done{0};
  // The countdown shows in the status line and beside the level.
  auto show_countdown = [&] {
    const std::size_t frames_left = plan.frames - frames_done.load();
    show_status(ui, recording_status(frames_left, plan.rate));
    meter.meter->set_caption(seconds_left(frames_left, plan.rate));
  };
  show_countdown();
  QTimer countdown;
  countdown.setInterval(500);
  QObject::connect(&countdown, &QTimer::timeout, show_countdown);
  countdown.start();
  sound captured;
  capture_request request{plan.frames, plan.rate, plan.type, state.input_device, {}};
  const auto show_level = level_feed(ui.input_level);
  request.on_chunk = [&](const sound_chunk& chunk, bool dropped_before) {
    recording.append(chunk, dropped_before);
    frames_done += std::visit([](const auto& samples) { return samples.size(); }, chunk);
    show_level(chunk);
  };
  run_blocking([&] {
    // A loudspeaker that cannot play the take is refused before the subject
    // speaks; a missing one fails only the playback, after the take is saved.
    check_device_format(audio_direction::output, state.output_device, plan.rate, plan.type, false);
    captured = capture_sound(request);
  });
  return captured;
}

std::string number_text(double value, const char* format) {
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

session_row take_row(const run_state& state, const take_plan& plan, take_side side,
                     const std::string& file, const sound& captured) {
  session_row row;
  row.event = "take";
  row.itemno = value_text(state.item);
  row.side = side_letter(side);
  row.file = file;
  row.rate = std::to_string(plan.rate);
  row.sample_type = sample_type_name(plan.type);
  row.seconds = number_text(static_cast<double>(captured.frames()) / plan.rate, "%.3f");
  row.peak_dbfs = number_text(peak_dbfs(captured), "%.2f");
  return row;
}

/// What the status line says of a gap in the take.
note gap_note(const take_recording& recording) {
  const note lost =
      recording.frames_lost_estimate() > 0
          ? note_of(QT_TRANSLATE_NOOP("lemtaro",
                                      "about %1 frames are missing (estimated from the clock)"),
                    QString::number(recording.frames_lost_estimate()))
          : note_of(QT_TRANSLATE_NOOP("lemtaro", "how many frames is not known"));
  const char* source =
      QT_TRANSLATE_NOOP("lemtaro", "The take has a gap: the device dropped input %1 time(s); %2.");
  const QString gaps = QString::number(recording.gaps());
  return {QString::fromUtf8(source).arg(gaps, lost.english),
          QCoreApplication::translate("lemtaro", source).arg(gaps, lost.shown)};
}

/// Saves the capture outside the take folder after the take could not be
/// saved there; logs it and throws a failure that says where it went.
[[noreturn]] void rescue(run_state& state, main_window& ui, const take_plan& plan, take_side side,
                         take_recording& recording, const sound& captured,
                         const std::string& failure) {
  std::string rescued;
  try {
    rescued =
        rescue_capture(rescue_folder(), plan.path, captured, std::chrono::system_clock::now());
  } catch (const std::exception& also) {
    state.capture_not_saved[side] = {plan.path, recording.temporary_path()};
    throw std::runtime_error(failure + "; the capture could not be rescued either (" + also.what() +
                             "); what reached the disk stays in " + recording.temporary_path());
  }
  state.capture_not_saved[side] = {plan.path, rescued};
  // The rescued copy is whole; the temporary file holds at most a part of it.
  recording.discard();
  session_row row = take_row(state, plan, side, rescued, captured);
  row.detail = "saved to the rescue folder instead of " + plan.path + ": " + failure;
  log_event(state, ui, row);
  throw std::runtime_error(failure + "; the take was saved to " + rescued + " instead");
}

}  // namespace

void record_take(run_state& state, main_window& ui, take_side side) {
  state.take_seconds = read_duration(ui.duration_field->text().toStdString(), state.take_seconds);
  const take_plan plan =
      prepare_take({state.take_folder, state.subject, value_text(state.item), side,
                    state.take_seconds, state.sample_rate, state.sample_format});
  take_recording recording(plan);
  sound captured;
  try {
    captured = capture_with_countdown(state, ui, plan, side, recording);
  } catch (const std::exception& failure) {
    // The device failed part way: what reached the disk is kept.
    const std::string kept = recording.keep_partial();
    if (kept.empty()) throw;
    state.capture_not_saved[side] = {plan.path, kept};
    session_row row;
    row.event = "recovered";
    row.itemno = value_text(state.item);
    row.side = side_letter(side);
    row.file = kept;
    row.detail = "the part of a take captured before the capture failed";
    log_event(state, ui, row);
    throw std::runtime_error(std::string(failure.what()) + "; what was captured is kept in " +
                             kept);
  }
  std::vector<moved_file> kept;
  try {
    kept = recording.commit(captured.frames());
  } catch (const std::exception& failure) {
    rescue(state, ui, plan, side, recording, captured, failure.what());
  }
  // Only a take in its place is the side's last take: after a failed save the
  // file at the path (an earlier take, or none) is not this one.
  state.last_take[side] = plan.path;
  state.capture_not_saved[side].reset();
  state.items_taken[value_text(state.item)][side] = true;

  // The rows are made now and written while the take plays back, together
  // with the folder syncs, so that the examiner hears it at once.
  std::vector<session_row> rows;
  std::vector<note> said;
  for (const moved_file& file : kept) {
    session_row row;
    row.event = "replaced";
    row.itemno = value_text(state.item);
    row.side = side_letter(side);
    row.file = file.to;
    row.detail = "earlier version of " + file.from + " kept";
    rows.push_back(in_context(state, row));
  }
  if (!kept.empty()) {
    said.push_back(note_of(QT_TRANSLATE_NOOP("lemtaro", "Earlier take kept as %1."),
                           QString::fromStdString(kept.front().to)));
  }
  session_row row = take_row(state, plan, side, plan.path, captured);
  if (recording.gaps() > 0) {
    row.detail = "gap: the device dropped input " + std::to_string(recording.gaps()) +
                 " time(s); " +
                 (recording.frames_lost_estimate() > 0
                      ? "about " + std::to_string(recording.frames_lost_estimate()) +
                            " frames missing (estimated from the clock)"
                      : "frames missing unknown");
    said.push_back(gap_note(recording));
  }
  rows.push_back(in_context(state, row));

  const sound back = read_wav(plan.path, plan.type);
  const std::string warning = take_level_warning(plan.path, captured);
  if (!warning.empty()) said.push_back({QString::fromStdString(warning), examiner_text(warning)});
  // English on standard error, the examiner's language in the status line.
  for (const note& n : said) std::cerr << "lemtaro: " << n.english.toStdString() << std::endl;
  show_status(ui, QStringLiteral("播放中"));
  std::exception_ptr not_synced;
  std::string log_failure;
  const std::shared_ptr<session_log> log = state.log;
  const auto play_while_syncing = [&] {
    // Joined as it goes out of scope, after the playback or its failure.
    const std::jthread durable([&] {
      try {
        recording.sync_folders();
      } catch (...) {
        not_synced = std::current_exception();
      }
      try {
        for (const session_row& r : rows) {
          if (log) log->write(r);
        }
      } catch (const std::exception& failure) {
        log_failure = failure.what();
      }
    });
    play_sound(back, state.output_device);
  };
  try {
    run_blocking(play_while_syncing);
  } catch (const std::exception& failure) {
    // The take is saved; what the status line would have said of it stays
    // in the failure's report.
    if (said.empty()) throw;
    throw failure_with_notes(
        std::string(failure.what()) + " (" + english_of(said).toStdString() + ")",
        examiner_text(failure.what()) + QStringLiteral("（") + shown_of(said) +
            QStringLiteral("）"));
  }
  show_status(ui, shown_of(said));
  if (!log_failure.empty()) report_log_failure(ui, log_failure);
  if (not_synced) std::rethrow_exception(not_synced);
}

}  // namespace lemtaro
