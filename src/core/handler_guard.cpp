#include "core/handler_guard.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>

#include <exception>
#include <iostream>

#include "core/main_window.h"

namespace lemtaro {

void show_status(mainwindow& mw, const QString& text) {
  if (!mw.status_text) return;
  mw.status_text->setText(text);
  mw.status_text->repaint();
}

void run_handler(mainwindow& mw, const std::function<void()>& handler) {
  show_status(mw, QString());
  try {
    handler();
  } catch (const std::exception& failure) {
    std::cerr << "lemtaro: " << failure.what() << std::endl;
    show_status(mw, QStringLiteral("錯誤：") + QString::fromUtf8(failure.what()));
  } catch (...) {
    std::cerr << "lemtaro: unknown failure" << std::endl;
    show_status(mw, QStringLiteral("錯誤：unknown failure"));
  }
}

void connect_handler(mainwindow& mw, QAbstractButton* button, std::function<void()> handler) {
  QObject::connect(button, &QAbstractButton::clicked,
                   [&mw, handler = std::move(handler)] { run_handler(mw, handler); });
}

void connect_handler(mainwindow& mw, QAction* action, std::function<void()> handler) {
  QObject::connect(action, &QAction::triggered,
                   [&mw, handler = std::move(handler)] { run_handler(mw, handler); });
}

}  // namespace lemtaro
