#include "ui/setup_menu.h"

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

#include "core/run_state.h"
#include "core/sample_type.h"
#include "ui/handler_guard.h"
#include "ui/list_check_box.h"
#include "ui/main_window.h"
#include "ui/pair_presentation.h"
#include "ui/startup.h"

namespace lemtaro {

namespace {

/// Asks with the modal text-input dialog; a cancelled or closed dialog gives
/// an empty answer, exactly as confirming an empty field does.
std::string ask_text(main_window& ui, const QString& title, const QString& prompt) {
  bool confirmed = false;
  const QString answer =
      QInputDialog::getText(ui.window, title, prompt, QLineEdit::Normal, QString(), &confirmed);
  return confirmed ? answer.toStdString() : std::string();
}

void tell(main_window& ui, const QString& title, const std::string& text) {
  QMessageBox::information(ui.window, title, QString::fromStdString(text));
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

void build_setup_menu(main_window& ui) {
  ui.subject_entry = ui.setup_menu->addAction(QStringLiteral("設定受測者編號"));
  ui.audio_format_entry = ui.setup_menu->addAction(QStringLiteral("設定音檔格式"));
  ui.list_file_entry = ui.setup_menu->addAction(QStringLiteral("設定csv資料檔"));
  ui.audio_devices_entry = ui.setup_menu->addAction(QStringLiteral("音訊裝置"));
  ui.microphone_test_entry = ui.setup_menu->addAction(QStringLiteral("麥克風測試"));
}

void ask_subject_number(run_state& state, main_window& ui) {
  const std::string answer =
      ask_text(ui, QStringLiteral("受測者編號"), QStringLiteral("受測者編號(預設為0):"));
  state.subject = answer.empty() ? "0" : answer;
  tell(ui, QStringLiteral("編號ID"), "受測者編號為 " + state.subject + " ");
}

void ask_audio_format(run_state& state, main_window& ui) {
  auto* popup = new QWidget(ui.window, Qt::Window);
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
  add_field(QStringLiteral("Sampling frequency: "), "rate_field", QStringLiteral("22050"));
  add_field(QStringLiteral("int16 or float32: "), "sample_type_field", QStringLiteral("int16"));
  row->addStretch();

  auto* confirm = new QPushButton(QStringLiteral("確定"), popup);
  confirm->setGeometry(650, 20, 70, 50);
  // As the main window's buttons: a click leaves the keyboard where it was,
  // so Space or Return cannot confirm again; Tab still reaches the button.
  confirm->setFocusPolicy(Qt::TabFocus);
  // The window is made anew at each opening, so its one button is connected
  // here rather than with the main window's.
  connect_handler(ui, confirm, [&state, popup] { apply_audio_format(state, popup); });

  popup->show();
}

void apply_audio_format(run_state& state, QWidget* popup) {
  const std::string rate_text =
      popup->findChild<QLineEdit*>(QStringLiteral("rate_field"))->text().toStdString();
  const std::string type_text =
      popup->findChild<QLineEdit*>(QStringLiteral("sample_type_field"))->text().toStdString();

  // Both fields are checked before either setting changes.
  const int rate = rate_text.empty() ? state.sample_rate : parse_rate(rate_text);
  const sample_type type = type_text.empty() ? state.sample_format : parse_sample_type(type_text);

  state.sample_rate = rate;
  state.sample_format = type;
  std::cout << "fsq: " << state.sample_rate << " wavformate: " << sample_type_name(type)
            << std::endl;
  popup->close();
}

void ask_list_file(run_state& state, main_window& ui) {
  const std::string answer =
      ask_text(ui, QStringLiteral("資料檔名稱"), QStringLiteral("csv資料檔名稱(預設為lemtaro):"));
  std::cout << answer << std::endl;
  state.list_file = answer.empty() ? "lemtaro" : answer;
  const loaded_list loaded = load_list(state);
  decode_next_pair_ahead(state, ui);  // the new list's first pair
  // Never report the new name as set when another file was read in its place.
  if (loaded.path_read != state.list_file) {
    tell(ui, QStringLiteral("資料檔名稱"),
         "找不到 " + state.list_file + "，改用 " + loaded.path_read);
  } else {
    tell(ui, QStringLiteral("資料檔名稱"), "設定新的csv資料檔名稱為 " + state.list_file + " !");
  }
  show_list_check(ui, loaded.path_read, loaded.problems);
}

}  // namespace lemtaro
