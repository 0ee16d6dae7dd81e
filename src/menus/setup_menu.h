// The Setup menu: subject number, audio format and list file. Each entry asks
// with a small dialog and applies the answer to the run state at once.
#pragma once

class QWidget;

namespace lemtaro {

struct runstate;
struct mainwindow;

/// The sampling rates the audio-format window accepts, in Hz.
inline constexpr int MIN_RATE = 1000;
inline constexpr int MAX_RATE = 384000;

/// Creates the "Setup" cascade's entries in mw.setup_menu and connects them.
void build_setup_menu(runstate& rs, mainwindow& mw);

/// Asks for the subject number; an empty or cancelled answer sets "0", any
/// other text is kept exactly as typed. Confirms with the box "編號ID".
void popupwin3(runstate& rs, mainwindow& mw);

/// Opens the non-modal audio-format window "設定", owned by the main window,
/// with the fields "entry1" (rate, "22050") and "entry2" (sample type,
/// "int16") prefilled the same every time. Its button "確定" runs close_pop.
void popupwin(runstate& rs, mainwindow& mw);

/// Applies the audio-format window `popup`: a non-empty rate field must be a
/// whole number within MIN_RATE..MAX_RATE, a non-empty sample-type field
/// "int16" or "float32"; an empty field keeps its setting. Both fields are
/// checked before either setting changes; a refused field throws, changing
/// nothing and leaving the window open. Otherwise writes
/// "fsq: <fs> wavformate: <dtypeq>" to standard output and closes the window.
void close_pop(runstate& rs, mainwindow& mw, QWidget* popup);

/// Asks for the list file and writes the answer as one line to standard
/// output (a cancelled dialog writes an empty line, as an empty answer does).
/// An empty or cancelled answer names "lemtaro", otherwise the text exactly as
/// typed; then reloads the pool with readcsv and names the stored file in the
/// box "資料檔名稱". If readcsv throws, csvfile already holds the new name, the
/// pool is unchanged and no box is shown.
void popupwin2(runstate& rs, mainwindow& mw);

}  // namespace lemtaro
