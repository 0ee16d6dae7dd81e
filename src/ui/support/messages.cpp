#include "ui/support/messages.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTranslator>
#include <iostream>
#include <vector>

namespace lemtaro {
namespace {

constexpr const char* CONTEXT = "lemtaro";

// Every message of the library and of the window that the examiner may see,
// as the library writes it; %1, %2... stand for the names and numbers it
// holds. More specific forms come before the general ones they would also
// match.
const char* const KNOWN_MESSAGES[] = {
    // A take's failure together with where the capture went: before the
    // failures they hold.
    QT_TRANSLATE_NOOP("lemtaro",
                      "%1; the capture could not be rescued either (%2); what reached the disk "
                      "stays in %3"),
    QT_TRANSLATE_NOOP("lemtaro", "%1; the take was saved to %2 instead"),
    QT_TRANSLATE_NOOP("lemtaro", "%1; what was captured is kept in %2"),
    // Start-up.
    QT_TRANSLATE_NOOP("lemtaro", "cannot enter the folder \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot load the window icon \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot load the button picture \"%1\": %2"),
    // The stimulus list.
    QT_TRANSLATE_NOOP("lemtaro", "%1, lines %2: %3"),
    QT_TRANSLATE_NOOP("lemtaro", "%1, line %2: %3"),
    QT_TRANSLATE_NOOP("lemtaro", "%1, header: %2"),
    QT_TRANSLATE_NOOP("lemtaro", "no column \"%1\""),
    QT_TRANSLATE_NOOP("lemtaro", "the item number is empty"),
    QT_TRANSLATE_NOOP("lemtaro", "the picture cell %1 is empty"),
    QT_TRANSLATE_NOOP("lemtaro", "picture \"%1\" (%2) is not in %3"),
    QT_TRANSLATE_NOOP("lemtaro", "picture \"%1\" (%2) in %3 is not a regular file"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "the item numbers all give \"%1\", so their takes would have the same "
                      "file name"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "the takes of items %1 would share one band file, "
                      "\"<subject>_<side>_%2_band.wav\""),
    QT_TRANSLATE_NOOP("lemtaro",
                      "the band file of item \"%1\" would have the file name of the take of "
                      "item \"%2\""),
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
    QT_TRANSLATE_NOOP("lemtaro", "the stimulus list has no column \"%1\""),
    QT_TRANSLATE_NOOP("lemtaro", "no picture to show: the pair's %1 cell is empty"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot show the picture \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "no pair left to show: the stimulus list has no rows"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "it was not read within %1 seconds; the picture folder may be on a network "
                      "share that does not answer"),
    // Files read that are not regular files.
    QT_TRANSLATE_NOOP("lemtaro", "it is not a regular file (it is %1)"),
    QT_TRANSLATE_NOOP("lemtaro", "a folder"),
    QT_TRANSLATE_NOOP("lemtaro", "a named pipe"),
    QT_TRANSLATE_NOOP("lemtaro", "a device"),
    QT_TRANSLATE_NOOP("lemtaro", "a socket"),
    QT_TRANSLATE_NOOP("lemtaro", "a special file"),
    // The audio-format window.
    QT_TRANSLATE_NOOP("lemtaro", "sampling frequency \"%1\" is not a whole number"),
    QT_TRANSLATE_NOOP("lemtaro", "sampling frequency %1 Hz is outside %2-%3 Hz"),
    QT_TRANSLATE_NOOP("lemtaro", "sample type \"%1\" is neither int16 nor float32"),
    QT_TRANSLATE_NOOP("lemtaro", "unknown sample type \"%1\" (use int16 or float32)"),
    // Audio devices.
    QT_TRANSLATE_NOOP("lemtaro", "cannot record: no microphone found (no default input device)"),
    QT_TRANSLATE_NOOP(
        "lemtaro",
        "cannot play back: no loudspeaker or headphones found (no default output device)"),
    QT_TRANSLATE_NOOP("lemtaro", "the input device \"%1\" is not connected"),
    QT_TRANSLATE_NOOP("lemtaro", "the output device \"%1\" is not connected"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "the input device \"%1\" cannot record at %2 Hz as %3; it can do int16: "
                      "%4; float32: %5"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "the output device \"%1\" cannot play at %2 Hz as %3; it can do int16: "
                      "%4; float32: %5"),
    QT_TRANSLATE_NOOP("lemtaro", "none"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot capture from the input device \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot play on the output device \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot start the audio system: %1"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot capture at %1 Hz"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot play at %1 Hz"),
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
    QT_TRANSLATE_NOOP("lemtaro", "subject number \"%1\" cannot name a take: %2"),
    QT_TRANSLATE_NOOP("lemtaro", "item number \"%1\" cannot name a take: %2"),
    QT_TRANSLATE_NOOP("lemtaro", "it is empty"),
    QT_TRANSLATE_NOOP("lemtaro", "it holds a path separator"),
    QT_TRANSLATE_NOOP("lemtaro", "it holds \"..\""),
    QT_TRANSLATE_NOOP("lemtaro", "it holds a control character"),
    QT_TRANSLATE_NOOP("lemtaro", "it is not valid UTF-8 text"),
    QT_TRANSLATE_NOOP("lemtaro", "it holds an invisible format or direction control"),
    QT_TRANSLATE_NOOP("lemtaro", "it begins with \".\""),
    QT_TRANSLATE_NOOP("lemtaro",
                      "take name \"%1\" is too long for a file name (%2 bytes; at most %3)"),
    QT_TRANSLATE_NOOP("lemtaro", "duration \"%1\" is not a whole number of seconds"),
    QT_TRANSLATE_NOOP("lemtaro", "duration \"%1\" is out of range: a take lasts 1 to %2 seconds"),
    QT_TRANSLATE_NOOP("lemtaro", "a take of %1 s is out of range: 1 to %2 seconds"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot record at %1 Hz"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot create the take folder \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot save takes in \"%1\": it is not a folder"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot save takes in \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "not enough room in \"%1\" to record: %2 MB free, %3 MB needed for the "
                      "take and its band file; nothing was recorded"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot tell the free room in \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot write \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "%1 of %2 frames reached the file"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot read \"%1\": %2"),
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
    QT_TRANSLATE_NOOP("lemtaro", "cannot create the session log folder \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot create the session log \"%1\": %2"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot write the session log \"%1\": %2"),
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
    QT_TRANSLATE_NOOP("lemtaro", "deepen band modulation: %1"),
    QT_TRANSLATE_NOOP("lemtaro", "cannot plan a transform of %1 points"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "the take of %1 s at %2 Hz needs about %3 MB to enhance, but only %4 MB "
                      "are free"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "the memory ran out while enhancing the take of %1 s at %2 Hz (it needs "
                      "about %3 MB)"),
    QT_TRANSLATE_NOOP("lemtaro", "sampling rate must be above 0 Hz"),
    QT_TRANSLATE_NOOP("lemtaro", "the take holds samples that are not finite numbers"),
    QT_TRANSLATE_NOOP("lemtaro", "enhancement must be 0 dB or more"),
    QT_TRANSLATE_NOOP("lemtaro", "from frequency must be 0 Hz or more"),
    QT_TRANSLATE_NOOP("lemtaro", "to frequency must be above from frequency"),
    QT_TRANSLATE_NOOP("lemtaro", "slow modulation must be above 0 Hz"),
    QT_TRANSLATE_NOOP("lemtaro", "fast modulation must be above 0 Hz"),
    QT_TRANSLATE_NOOP("lemtaro", "band smoothing must be 0 Hz or more"),
    // Help.
    QT_TRANSLATE_NOOP("lemtaro", "the manual is missing: neither \"%1\" nor \"%2\" exists"),
    QT_TRANSLATE_NOOP("lemtaro",
                      "cannot open the manual \"%1\": the desktop has no program to show it "
                      "(xdg-open)"),
    QT_TRANSLATE_NOOP("lemtaro", "std::bad_alloc"),
    QT_TRANSLATE_NOOP("lemtaro", "the program failed unexpectedly (%1); please report this"),
    QT_TRANSLATE_NOOP("lemtaro", "unknown failure"),
};

struct known_message {
  const char* source;
  QRegularExpression pattern;  // the source with each %n as a group
};

const std::vector<known_message>& known_messages() {
  static const std::vector<known_message> table = [] {
    std::vector<known_message> made;
    static const QRegularExpression placeholder(QStringLiteral("\\\\%\\d"));
    for (const char* source : KNOWN_MESSAGES) {
      QString pattern = QRegularExpression::escape(QString::fromUtf8(source));
      pattern.replace(placeholder, QStringLiteral("(.*?)"));
      made.push_back({source, QRegularExpression(QRegularExpression::anchoredPattern(pattern),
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
  static QTranslator* installed = nullptr;
  if (installed) return;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QStringLiteral(":/i18n/lemtaro_zh_TW.qm"))) {
    std::cerr << "lemtaro: the Chinese translation is missing; messages are shown in English"
              << std::endl;
    delete translator;
    return;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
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
  for (const char* source : KNOWN_MESSAGES) {
    if (QCoreApplication::translate(CONTEXT, source) == QString::fromUtf8(source)) {
      left.push_back(source);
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
