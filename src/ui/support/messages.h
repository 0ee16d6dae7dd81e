// The examiner reads Traditional Chinese; bug reports and standard error keep
// English. The program says what went wrong as a message (an identifier and
// its arguments); this is where it becomes the examiner's text, through Qt's
// translation system. Nothing is ever recognised by its English text: words
// without an identifier (a file name, another library's own reason) are
// shown as they are.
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

/// `m` in the examiner's language: its identifier's format translated, each
/// argument rendered in turn; a verbatim message stays as it is.
QString examiner_text(const message& m);

/// The identifiers whose formats the installed translation leaves in
/// English: a message added to core/message_list.h but not translated.
std::vector<message_id> untranslated_message_ids();

}  // namespace lemtaro
