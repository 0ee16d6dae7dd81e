#include "menus/setup_menu.h"

#include <QAction>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <charconv>
#include <iostream>
#include <stdexcept>
#include <string>

#include "core/handler_guard.h"
#include "core/main_window.h"
#include "core/runstate.h"
#include "stimuli/csv_table.h"

namespace lemtaro {

namespace {

/// Asks with the modal text-input dialog; a cancelled or closed dialog gives
/// an empty answer, exactly as confirming an empty field does.
std::string ask_text(mainwindow& mw, const QString& title, const QString& prompt) {
  bool confirmed = false;
  const QString answer =
      QInputDialog::getText(mw.window, title, prompt, QLineEdit::Normal, QString(), &confirmed);
  return confirmed ? answer.toStdString() : std::string();
}

void tell(mainwindow& mw, const QString& title, const std::string& text) {
  QMessageBox::information(mw.window, title, QString::fromStdString(text));
}

/// A field `chars` average characters wide plus the frame and margins the
/// style draws around the text.
void set_width_in_chars(QLineEdit* field, int chars) {
  const int frame =
      field->sizeHint().width() - field->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 17;
  field->setFixedWidth(char_width(field, chars) + frame);
}

/// Reads the rate field: a whole decimal number of Hz, digits only (with an
/// optional minus sign, which the range then refuses).
int parse_rate(const std::string& text) {
  long long rate = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, rate);
  const bool out_of_range = error == std::errc::result_out_of_range;
  if (stop != end || (error != std::errc() && !out_of_range))
    throw std::runtime_error("sampling frequency \"" + text + "\" is not a whole number");
  if (out_of_range || rate < MIN_RATE || rate > MAX_RATE)
    throw std::runtime_error("sampling frequency " + text + " Hz is outside " +
                             std::to_string(MIN_RATE) + "-" + std::to_string(MAX_RATE) + " Hz");
  return static_cast<int>(rate);
}

}  // namespace

void build_setup_menu(runstate& rs, mainwindow& mw) {
  connect_handler(mw, mw.setup_menu->addAction(QStringLiteral("設定受測者編號")),
                  [&rs, &mw] { popupwin3(rs, mw); });
  connect_handler(mw, mw.setup_menu->addAction(QStringLiteral("設定音檔格式")),
                  [&rs, &mw] { popupwin(rs, mw); });
  connect_handler(mw, mw.setup_menu->addAction(QStringLiteral("設定csv資料檔")),
                  [&rs, &mw] { popupwin2(rs, mw); });
}

void popupwin3(runstate& rs, mainwindow& mw) {
  const std::string answer =
      ask_text(mw, QStringLiteral("受測者編號"), QStringLiteral("受測者編號(預設為0):"));
  rs.subno = answer.empty() ? "0" : answer;
  tell(mw, QStringLiteral("編號ID"), "受測者編號為 " + rs.subno + " ");
}

void popupwin(runstate& rs, mainwindow& mw) {
  auto* popup = new QWidget(mw.window, Qt::Window);
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setWindowTitle(QStringLiteral("設定"));
  popup->resize(750, 100);

  // Packed from the left, each widget with 10 pixels of free space on every
  // side; two neighbours' spaces add up, as packing does.
  auto* row = new QHBoxLayout(popup);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(20);
  auto add_field = [&](const QString& caption, const char* name, const QString& text) {
    row->addWidget(new QLabel(caption, popup));
    auto* field = new QLineEdit(text, popup);
    field->setObjectName(QLatin1String(name));
    set_width_in_chars(field, 20);
    row->addWidget(field);
  };
  add_field(QStringLiteral("Sampling frequency: "), "entry1", QStringLiteral("22050"));
  add_field(QStringLiteral("int16 or float32: "), "entry2", QStringLiteral("int16"));
  row->addStretch();

  auto* confirm = new QPushButton(QStringLiteral("確定"), popup);
  confirm->setGeometry(650, 20, 70, 50);
  connect_handler(mw, confirm, [&rs, &mw, popup] { close_pop(rs, mw, popup); });

  popup->show();
}

void close_pop(runstate& rs, mainwindow&, QWidget* popup) {
  const std::string rate_text =
      popup->findChild<QLineEdit*>(QStringLiteral("entry1"))->text().toStdString();
  const std::string type_text =
      popup->findChild<QLineEdit*>(QStringLiteral("entry2"))->text().toStdString();

  // Both fields are checked before either setting changes.
  const int rate = rate_text.empty() ? rs.fs : parse_rate(rate_text);
  if (!type_text.empty() && type_text != "int16" && type_text != "float32")
    throw std::runtime_error("sample type \"" + type_text + "\" is neither int16 nor float32");

  rs.fs = rate;
  if (!type_text.empty()) rs.dtypeq = type_text;
  std::cout << "fsq: " << rs.fs << " wavformate: " << rs.dtypeq << std::endl;
  popup->close();
}

void popupwin2(runstate& rs, mainwindow& mw) {
  const std::string answer =
      ask_text(mw, QStringLiteral("資料檔名稱"), QStringLiteral("csv資料檔名稱(預設為lemtaro):"));
  std::cout << answer << std::endl;
  rs.csvfile = answer.empty() ? "lemtaro" : answer;
  readcsv(rs);
  tell(mw, QStringLiteral("資料檔名稱"), "設定新的csv資料檔名稱為 " + rs.csvfile + " !");
}

}  // namespace lemtaro
