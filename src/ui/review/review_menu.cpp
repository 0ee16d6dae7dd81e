#include "ui/review/review_menu.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>

#include "session/run.h"
#include "ui/review/review_window.h"
#include "ui/support/handler_guard.h"
#include "ui/window/main_window.h"

namespace lemtaro {

void build_review_menu(main_window& ui) {
  ui.review_entry = ui.review_menu->addAction(QStringLiteral("檢閱與評分"));
  ui.review_entry->setObjectName(QStringLiteral("review_entry"));
}

void open_review(run& r, main_window& ui) {
  // The input dropped while a take records keeps the menu shut; should an
  // entry still come through, the take is not disturbed.
  if (ui.recording_mark && ui.recording_mark->isVisible()) {
    show_status(ui, QStringLiteral("錄音中，錄完才能檢閱"));
    return;
  }
  ui.review.reset();
  ui.review =
      open_review_window(QDir::currentPath().toStdString(), r.settings.output_device, ui.window);
}

}  // namespace lemtaro
