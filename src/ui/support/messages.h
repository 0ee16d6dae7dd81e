// The examiner reads Traditional Chinese; bug reports and standard error keep
// English. The library says what went wrong as a message (an identifier and
// its arguments); this is where it becomes the examiner's text, through Qt's
// translation system. Messages that still arrive as English text are matched
// whole against the known formats.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "core/message.h"

namespace lemtaro {

/// Installs, once for the whole application, the program's Traditional
/// Chinese translation (built into the program) and Qt's own (qtbase_zh_TW
/// from Qt's translations folder), which gives the standard buttons of boxes
/// and dialogs and the folder chooser their Chinese. A translation that
/// cannot be loaded is told on standard error; its texts stay English.
void install_translation();

/// `english`, a message the program writes itself, in the examiner's
/// language. A known message is matched as a whole; the names and reasons it
/// holds (file names, the system's own reasons) are kept as they are, and
/// those that are themselves known messages are translated in turn. Unknown
/// text is returned unchanged.
QString examiner_text(const std::string& english);

/// `m` in the examiner's language: its identifier's format translated, each
/// argument rendered in turn; a verbatim message stays as it is.
QString examiner_text(const message& m);
inline QString examiner_text(const char* english) { return examiner_text(std::string(english)); }

/// The identifiers whose formats the installed translation leaves in
/// English: a message added to core/message_list.h but not translated.
std::vector<message_id> untranslated_message_ids();

/// The known messages that the installed translation leaves in English: a
/// message added to the code but not to the translation file.
std::vector<std::string> untranslated_messages();

}  // namespace lemtaro
