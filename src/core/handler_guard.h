// The one place where handlers are connected to buttons and menu entries. A
// handler's failure is an exception; it is caught here, reported on standard
// error and in the status line, and the window goes on.
#pragma once

#include <functional>

#include <QString>

class QAbstractButton;
class QAction;

namespace lemtaro {

struct mainwindow;

/// Runs `handler` to completion. The status line is cleared first, so a
/// handler that succeeds leaves only what it said itself; a failure writes
/// "lemtaro: <what>" to standard error and shows it in the status line.
void run_handler(mainwindow& mw, const std::function<void()>& handler);

void connect_handler(mainwindow& mw, QAbstractButton* button, std::function<void()> handler);
void connect_handler(mainwindow& mw, QAction* action, std::function<void()> handler);

/// Shows `text` in the status line at once (also while a handler still runs).
void show_status(mainwindow& mw, const QString& text);

}  // namespace lemtaro
