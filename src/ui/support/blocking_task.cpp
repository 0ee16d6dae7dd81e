#include "ui/support/blocking_task.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <exception>
#include <thread>

namespace lemtaro {
namespace {

bool is_user_input(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

/// Swallows every input event the application receives while it is
/// installed.
struct input_dropper : QObject {
  bool eventFilter(QObject*, QEvent* event) override { return is_user_input(event->type()); }
};

}  // namespace

void run_blocking(const std::function<void()>& work) {
  QEventLoop loop;
  std::exception_ptr failure;
  // Input that the window system already holds is delivered, and dropped,
  // while the loop runs; none of it waits for the handler to return.
  input_dropper dropper;
  QCoreApplication::instance()->installEventFilter(&dropper);
  {
    // Joined when the scope ends, even should the loop throw.
    const std::jthread worker([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
  }
  // Input that arrived between the last turn of the loop and now is dropped
  // too.
  QCoreApplication::processEvents();
  QCoreApplication::instance()->removeEventFilter(&dropper);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace lemtaro
