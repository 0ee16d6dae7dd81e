#include "ui/support/messages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>
#include <iostream>
#include <vector>

namespace lemtaro {
namespace {

constexpr const char* CONTEXT = "lemtaro";

/// A message format the English text of a message is matched against:
/// written here, or the format of an identifier. Parts of the window still
/// hand over a failure's English (what()) rather than its message; they find
/// the messages the library now builds by identifier through that
/// identifier's format, so the format is never written twice.
struct known_format {
  known_format(const char* written) : format(written), id(message_id::verbatim) {}
  known_format(message_id identifier) : format(english_format(identifier)), id(identifier) {}
  const char* format;
  message_id id;  // verbatim for a format written here
};

// Every message of the library and of the window that the examiner may see,
// as the library writes it; %1, %2... stand for the names and numbers it
// holds. More specific forms come before the general ones they would also
// match.
const known_format KNOWN_MESSAGES[] = {
    // A take's failure together with where the capture went: before the
    // failures they hold.
    message_id::take_not_rescued,
    message_id::take_rescued,
    message_id::take_part_kept,
    // Start-up.
    QT_TRANSLATE_NOOP("lemtaro", "cannot enter the folder \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot load the window icon \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot load the button picture \"%1\": %2"),
    // The stimulus list.
    message_id::list_problem_on_lines,
    message_id::list_problem_on_line,
    message_id::list_problem_in_header,
    message_id::header_lacks_column,
    message_id::item_number_empty,
    message_id::picture_cell_empty,
    message_id::picture_not_in_folder,
    message_id::picture_not_a_regular_file,
    message_id::items_share_take_name,
    message_id::items_share_band_file,
    message_id::band_file_named_as_take,
    QT_TRANSLATE_NOOP("lemtaro",
                      "misplaced double quote (a quoted field must be quoted from its first to "
                      "its last character, with inner quotes doubled)"),
    QT_TRANSLATE_NOOP("lemtaro", "a quoted field is not closed before the end of the file"),
    QT_TRANSLATE_NOOP("lemtaro", "%1 fields where the header names %2 columns"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "%1 is not UTF-8 text (line %2 holds a byte UTF-8 does not allow)"),
    QT_TRANSLATE_NOOP("lemtaro", "%1 has no header line"),
    QT_TRANSLATE_NOOP("lemtaro", "%1: cannot start the CSV reader"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot open the stimulus list %1: %2"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot read the stimulus list %1: %2"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "the stimulus list %1 is larger than %2 MB; it cannot be a list of pictures"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "the stimulus list %1 holds a NUL byte (at byte %2); it is not a text file"),
    // Pairs on screen.
    message_id::list_lacks_column,
    QT_TRANSLATE_NOOP("lemtaro", "no picture to show: the pair's %1 cell is empty"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot show the picture \"%1\": %2"),
    message_id::no_pair_left,
    QT_TRANSLATE_NOOP("lemtaro",
                      "it was not read within %1 seconds; the picture folder may be on a network "
                      "share that does not answer"),
    // Files read that are not regular files.
    message_id::not_a_regular_file_but,
    message_id::file_kind_folder,
    message_id::file_kind_named_pipe,
    message_id::file_kind_device,
    message_id::file_kind_socket,
    message_id::file_kind_special,
    // The audio-format window.
    QT_TRANSLATE_NOOP("lemtaro", "sampling frequency \"%1\" is not a whole number"),
    QT_TRANSLATE_NOOP("lemtaro", "sampling frequency %1 Hz is outside %2-%3 Hz"),
    message_id::sample_type_unknown,
    // Audio devices.
    message_id::no_input_device,
    message_id::no_output_device,
    message_id::input_device_not_connected,
    message_id::output_device_not_connected,
    message_id::input_format_refused,
    message_id::output_format_refused,
    message_id::no_rates,
    message_id::cannot_capture_from,
    message_id::cannot_play_on,
    message_id::cannot_start_audio,
    message_id::cannot_capture_at_rate,
    message_id::cannot_play_at_rate,
    QT_TRANSLATE_NOOP("lemtaro",
                      "the remembered input device \"%1\" is not connected; the system's default "
                      "input device is used"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "the remembered output device \"%1\" is not connected; the system's default "
                      "output device is used"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "microphone test: the input reaches full scale (clipped); lower the input "
                      "level or move away from the microphone"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "microphone test: completely silent; the microphone may be muted or "
                      "unplugged"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "microphone test: very quiet (peak %1 dBFS); the microphone may be muted or "
                      "unplugged"),
    QT_TRANSLATE_NOOP("lemtaro", "microphone test: peak %1 dBFS; the level looks right"),
    // Takes.
    message_id::subject_cannot_name_take,
    message_id::item_cannot_name_take,
    message_id::name_is_empty,
    message_id::name_has_separator,
    message_id::name_has_two_dots,
    message_id::name_has_control,
    message_id::name_is_not_utf8,
    message_id::name_has_invisible_control,
    message_id::name_begins_with_dot,
    message_id::take_name_too_long,
    message_id::duration_not_whole,
    message_id::duration_out_of_range,
    message_id::take_length_out_of_range,
    message_id::cannot_record_at_rate,
    message_id::cannot_create_take_folder,
    message_id::take_folder_not_a_folder,
    message_id::cannot_save_takes_in,
    QT_TRANSLATE_NOOP("lemtaro",
                      "not enough room in \"%1\" to record: %2 MB free, %3 MB needed for the "
                      "take and its band file; nothing was recorded"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot tell the free room in \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot write \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "%1 of %2 frames reached the file"),
    message_id::cannot_read_file,
    message_id::not_a_wav_file,
    message_id::wav_file_damaged,
    QT_TRANSLATE_NOOP("lemtaro", "short write: %1"),
    QT_TRANSLATE_NOOP("lemtaro", "no channels"),
    QT_TRANSLATE_NOOP("lemtaro", "not a regular file"),
    QT_TRANSLATE_NOOP("lemtaro", "a sample is not a finite number"),
    // Keeping every take: earlier versions, recovered and rescued captures.
    QT_TRANSLATE_NOOP("lemtaro", "cannot move \"%1\" to \"%2\": %3"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot create \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot sync the folder \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot use the folder \"%1\": it is a symbolic link"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot use the folder \"%1\": it is not a folder"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot read the folder \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot remove \"%1\": %2"),
    // The session log.
    message_id::cannot_create_log_folder,
    message_id::cannot_create_log,
    message_id::cannot_write_log,
    QT_TRANSLATE_NOOP("lemtaro",
                      "warning: %1 reaches full scale (clipped); lower the input level or move "
                      "away from the microphone; the take is saved"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "warning: %1 is completely silent; the microphone may be muted or "
                      "unplugged; the take is saved"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "warning: %1 is very quiet (peak %2 dBFS); the microphone may be muted or "
                      "unplugged; the take is saved"),
    // Enhanced playback.
    QT_TRANSLATE_NOOP("lemtaro", "no take yet for the left side"),
    QT_TRANSLATE_NOOP("lemtaro", "no take yet for the right side"),
    QT_TRANSLATE_NOOP("lemtaro", "the left side's last take \"%1\" is missing"),
    QT_TRANSLATE_NOOP("lemtaro", "the right side's last take \"%1\" is missing"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "the band file of \"%1\" would replace \"%2\", which is not a band file "
                      "(it may be a take)"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "the band file of \"%1\" would replace \"%2\", the take of item \"%3\""),
    QT_TRANSLATE_NOOP("lemtaro",
                      "no new take at \"%1\": the last capture could not be saved there and is "
                      "kept in %2"),
    message_id::deepen_refused,
    message_id::cannot_plan_transform,
    message_id::take_needs_more_memory,
    message_id::memory_ran_out,
    message_id::rate_not_above_zero,
    message_id::samples_not_finite,
    message_id::enhancement_below_zero,
    message_id::from_below_zero,
    message_id::to_not_above_from,
    message_id::slow_not_above_zero,
    message_id::fast_not_above_zero,
    message_id::smoothing_below_zero,
    // Help.
    message_id::manual_missing,
    QT_TRANSLATE_NOOP("lemtaro", "std::bad_alloc"),
    QT_TRANSLATE_NOOP("lemtaro", "the program failed unexpectedly (%1); please report this"),
    message_id::unknown_failure,
};

struct known_message {
  const char* source;
  QRegularExpression pattern;  // the source with each %n as a group
};

const std::vector<known_message>& known_messages() {
  static const std::vector<known_message> table = [] {
    std::vector<known_message> made;
    static const QRegularExpression placeholder(QStringLiteral("\\\\%\\d"));
    for (const known_format& known : KNOWN_MESSAGES) {
      QString pattern = QRegularExpression::escape(QString::fromUtf8(known.format));
      pattern.replace(placeholder, QStringLiteral("(.*?)"));
      made.push_back(
          {known.format, QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                            QRegularExpression::DotMatchesEverythingOption)});
    }
    return made;
  }();
  return table;
}

/// `format` with each %n replaced by args[n-1] in one pass, so an argument
/// that holds "%2" stays as it is.
QString fill(const QString& format, const QStringList& args) {
  QString out;
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] == QLatin1Char('%') && i + 1 < format.size() && format[i + 1].isDigit()) {
      const int n = format[i + 1].digitValue();
      if (n >= 1 && n <= args.size()) {
        out += args[n - 1];
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

}  // namespace

void install_translation() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  auto* own = new QTranslator(QCoreApplication::instance());
  if (own->load(QStringLiteral(":/i18n/lemtaro_zh_TW.qm"))) {
    QCoreApplication::installTranslator(own);
  } else {
    std::cerr << "lemtaro: the Chinese translation is missing; messages are shown in English"
              << std::endl;
    delete own;
  }
  // Qt's own texts (the standard buttons of boxes and dialogs, the folder
  // chooser) come from Qt's translations, installed apart from Qt itself.
  const QString qt_folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* qt = new QTranslator(QCoreApplication::instance());
  if (qt->load(QStringLiteral("qtbase_zh_TW"), qt_folder)) {
    QCoreApplication::installTranslator(qt);
  } else {
    std::cerr << "lemtaro: Qt's Chinese translation (qtbase_zh_TW.qm in " << qt_folder.toStdString()
              << ") is missing; the buttons of dialogs are shown in English" << std::endl;
    delete qt;
  }
}

QString examiner_text(const std::string& english) {
  const QString text = QString::fromUtf8(english);
  for (const known_message& known : known_messages()) {
    const QRegularExpressionMatch match = known.pattern.match(text);
    if (!match.hasMatch()) continue;
    QStringList args;
    for (int group = 1; group <= match.lastCapturedIndex(); ++group) {
      args << examiner_text(match.captured(group).toStdString());
    }
    return fill(QCoreApplication::translate(CONTEXT, known.source), args);
  }
  return text;
}

std::vector<std::string> untranslated_messages() {
  std::vector<std::string> left;
  for (const known_format& known : KNOWN_MESSAGES) {
    // An identifier's format is checked with the identifiers.
    if (known.id != message_id::verbatim) continue;
    if (QCoreApplication::translate(CONTEXT, known.format) == QString::fromUtf8(known.format)) {
      left.push_back(known.format);
    }
  }
  return left;
}

QString examiner_text(const message& m) {
  if (m.id == message_id::verbatim) return examiner_text(m.text);
  QStringList args;
  for (const message& arg : m.args) args << examiner_text(arg);
  return fill(QCoreApplication::translate(CONTEXT, english_format(m.id)), args);
}

std::vector<message_id> untranslated_message_ids() {
  std::vector<message_id> left;
  for (message_id id : all_message_ids()) {
    const char* format = english_format(id);
    if (QCoreApplication::translate(CONTEXT, format) == QString::fromUtf8(format))
      left.push_back(id);
  }
  return left;
}

}  // namespace lemtaro
