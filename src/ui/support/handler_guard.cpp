#include "ui/support/handler_guard.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "ui/support/messages.h"
#include "ui/window/main_window.h"

namespace lemtaro {

void show_status(main_window& ui, const QString& text) {
  if (!ui.status_line) return;
  show_status_text(ui.status_line, text);
  ui.status_line->repaint();
}

namespace {

/// Runs one of the window's own hooks; a failure of the hook is reported like
/// a handler's, never let out into Qt's event loop.
template <typename Hook, typename... Args>
void run_hook(const Hook& hook, const Args&... args) {
  if (!hook) return;
  try {
    hook(args...);
  } catch (const std::exception& failure) {
    std::cerr << "lemtaro: " << failure.what() << std::endl;
  } catch (...) {
    std::cerr << "lemtaro: unknown failure" << std::endl;
  }
}

void report(main_window& ui, const std::string& what, const QString& shown) {
  std::cerr << "lemtaro: " << what << std::endl;
  show_status(ui, QStringLiteral("錯誤：") + shown);
  run_hook(ui.on_failure, what);
}

void report(main_window& ui, const message& what) {
  report(ui, english(what), examiner_text(what));
}

}  // namespace

void run_handler(main_window& ui, const std::function<void()>& handler) {
  show_status(ui, QString());
  try {
    handler();
  } catch (const failure_with_notes& failure) {
    report(ui, failure.what(), failure.shown());
  } catch (const std::logic_error& failure) {
    // The standard library's own checks say little more than a function's
    // name ("stoul", "map::at"): the examiner is told it is the program's
    // fault, not a step to mend. The program's own such messages stand.
    const message said = message_of(failure);
    report(ui, said.id != message_id::verbatim ? said
                                               : message(message_id::failed_unexpectedly, {said}));
  } catch (const std::exception& failure) {
    report(ui, message_of(failure));
  } catch (...) {
    report(ui, message_id::unknown_failure);
  }
  run_hook(ui.after_handler);
}

void show_warning(main_window& ui, const message& warning) {
  std::cerr << "lemtaro: " << english(warning) << std::endl;
  show_status(ui, examiner_text(warning));
}

void connect_handler(main_window& ui, QAbstractButton* button, std::function<void()> handler) {
  QObject::connect(button, &QAbstractButton::clicked,
                   [&ui, handler = std::move(handler)] { run_handler(ui, handler); });
}

void connect_handler(main_window& ui, QAction* action, std::function<void()> handler) {
  QObject::connect(action, &QAction::triggered,
                   [&ui, handler = std::move(handler)] { run_handler(ui, handler); });
}

}  // namespace lemtaro
