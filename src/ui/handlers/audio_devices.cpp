#include "ui/handlers/audio_devices.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <iostream>

#include "audio/audio_device.h"
#include "audio/take_level.h"
#include "session/session_record.h"
#include "session/settings_change.h"
#include "ui/handlers/live_capture.h"
#include "ui/support/blocking_task.h"
#include "ui/support/handler_guard.h"
#include "ui/support/messages.h"
#include "ui/window/level_meter.h"
#include "ui/window/main_window.h"

namespace lemtaro {
namespace {

QSettings settings() {
  return QSettings(QString::fromLatin1(SETTINGS_ORGANISATION),
                   QString::fromLatin1(SETTINGS_PROGRAM));
}

std::vector<audio_device_info> devices_now() {
  std::vector<audio_device_info> devices;
  run_blocking([&] { devices = list_audio_devices(); });
  return devices;
}

bool has_device(const std::vector<audio_device_info>& devices, const std::string& name,
                bool input) {
  for (const audio_device_info& device : devices) {
    if (device.name == name && (input ? device.input_channels : device.output_channels) > 0)
      return true;
  }
  return false;
}

QString device_label(const std::string& name) {
  return name.empty() ? QStringLiteral("系統預設") : QString::fromStdString(name);
}

QComboBox* device_choice(QWidget* parent, const char* object_name,
                         const std::vector<audio_device_info>& devices, bool input,
                         const std::string& current) {
  auto* choice = new QComboBox(parent);
  choice->setObjectName(QLatin1String(object_name));
  choice->addItem(device_label({}), QString());
  for (const audio_device_info& device : devices) {
    if ((input ? device.input_channels : device.output_channels) > 0) {
      choice->addItem(QString::fromStdString(device.name), QString::fromStdString(device.name));
    }
  }
  const int at = choice->findData(QString::fromStdString(current));
  choice->setCurrentIndex(at >= 0 ? at : 0);
  return choice;
}

/// The verdict on a test take.
message microphone_verdict(const sound& heard) {
  const level_verdict verdict = judge_level(heard);
  switch (verdict.kind) {
    case level_kind::clipped:
      return message_id::microphone_clipped;
    case level_kind::silent:
      return message_id::microphone_silent;
    case level_kind::quiet:
      return message(message_id::microphone_quiet, {level_text(verdict.peak_dbfs)});
    case level_kind::fine:
      break;
  }
  return message(message_id::microphone_fine, {level_text(verdict.peak_dbfs)});
}

}  // namespace

void restore_audio_devices(run& r, main_window& ui) {
  QSettings remembered = settings();
  const std::string input = remembered.value(INPUT_DEVICE_KEY).toString().toStdString();
  const std::string output = remembered.value(OUTPUT_DEVICE_KEY).toString().toStdString();
  r.settings.input_device.clear();
  r.settings.output_device.clear();
  if (input.empty() && output.empty()) return;

  std::vector<audio_device_info> devices;
  try {
    devices = devices_now();
  } catch (const std::exception&) {
    // No audio system at all: every device is gone.
  }
  std::vector<message> gone;
  if (!input.empty()) {
    if (has_device(devices, input, true)) {
      r.settings.input_device = input;
    } else {
      gone.push_back(message(message_id::remembered_input_not_connected, {input}));
    }
  }
  if (!output.empty()) {
    if (has_device(devices, output, false)) {
      r.settings.output_device = output;
    } else {
      gone.push_back(message(message_id::remembered_output_not_connected, {output}));
    }
  }
  QStringList said;
  for (const message& note : gone) {
    std::cerr << "lemtaro: " << english(note) << std::endl;
    said << examiner_text(note);
  }
  if (!said.isEmpty()) show_status(ui, said.join(QStringLiteral("　")));
}

void ask_audio_devices(run& r, main_window& ui) {
  const std::vector<audio_device_info> devices = devices_now();

  QDialog dialog(ui.window);
  dialog.setWindowTitle(QStringLiteral("音訊裝置"));
  auto* form = new QFormLayout(&dialog);
  QComboBox* input =
      device_choice(&dialog, "input_device_choice", devices, true, r.settings.input_device);
  QComboBox* output =
      device_choice(&dialog, "output_device_choice", devices, false, r.settings.output_device);
  form->addRow(QStringLiteral("輸入裝置（麥克風）："), input);
  form->addRow(QStringLiteral("輸出裝置（喇叭或耳機）："), output);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("確定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  // As the main window's buttons: a click does not take the keyboard.
  for (QAbstractButton* button : buttons->buttons()) button->setFocusPolicy(Qt::TabFocus);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return;

  r.settings.input_device = input->currentData().toString().toStdString();
  r.settings.output_device = output->currentData().toString().toStdString();
  QSettings remembered = settings();
  remembered.setValue(INPUT_DEVICE_KEY, QString::fromStdString(r.settings.input_device));
  remembered.setValue(OUTPUT_DEVICE_KEY, QString::fromStdString(r.settings.output_device));
  remembered.sync();
  show_status(
      ui, QStringLiteral("輸入裝置：%1；輸出裝置：%2")
              .arg(device_label(r.settings.input_device), device_label(r.settings.output_device)));
}

void test_microphone(run& r, main_window& ui) {
  const int rate = r.settings.sample_rate;
  const sample_type type = r.settings.sample_format;
  const std::string input_device = r.settings.input_device;
  const std::string output_device = r.settings.output_device;
  const capture_request request{
      static_cast<std::size_t>(MICROPHONE_TEST_SECONDS) * rate, rate, type, input_device, {}, {}};
  const sound heard = capture_with_level(
      ui, ui.record_button[take_side::left], request,
      [](std::size_t seconds_left) {
        return QCoreApplication::translate("lemtaro", "Microphone test: speak now, %1 s left")
            .arg(seconds_left);
      },
      [&] { check_device_format(audio_direction::output, output_device, rate, type, false); });
  show_status(ui, QCoreApplication::translate("lemtaro", "Microphone test: playing back"));
  run_blocking([&] { play_sound(heard, output_device); });
  const message verdict = microphone_verdict(heard);
  log_microphone_test(r, peak_dbfs(heard), english(verdict));
  show_status(ui, examiner_text(verdict));
}

}  // namespace lemtaro
