// The one place where handlers are connected to buttons and menu entries. A
// handler's failure is an exception; it is caught here, reported on standard
// error and in the status line, and the window goes on.
#pragma once

#include <QString>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/message.h"

class QAbstractButton;
class QAction;

namespace lemtaro {

struct main_window;

/// A handler's failure that brings the examiner's words along, for a failure
/// told together with notes the window has put in the examiner's language
/// already: what() is the English for standard error.
class failure_with_notes : public std::runtime_error {
 public:
  failure_with_notes(const std::string& english, QString shown)
      : std::runtime_error(english), shown_(std::move(shown)) {}
  const QString& shown() const { return shown_; }

 private:
  QString shown_;
};

/// Runs `handler` to completion. The status line is cleared first, so a
/// handler that succeeds leaves only what it said itself; a failure writes
/// "lemtaro: <what>" to standard error and shows it, in the examiner's
/// language, in the status line after "錯誤：", and passes it to
/// ui.on_failure. ui.after_handler runs last, in either case.
void run_handler(main_window& ui, const std::function<void()>& handler);

void connect_handler(main_window& ui, QAbstractButton* button, std::function<void()> handler);
void connect_handler(main_window& ui, QAction* action, std::function<void()> handler);

/// Shows `text` in the status line at once (also while a handler still runs).
void show_status(main_window& ui, const QString& text);

/// A warning that is no failure: "lemtaro: <its English>" on standard error,
/// and the examiner's words for it in the status line.
void show_warning(main_window& ui, const message& warning);

}  // namespace lemtaro
