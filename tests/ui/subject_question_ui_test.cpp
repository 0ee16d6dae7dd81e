// The subject number is asked before the run's first pair or take, with the
// number last used in the folder offered: takes are never filed under a
// number nobody chose in this run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/wav_bytes.h"
#include "support/csv_rows.h"
#include "support/fake_audio.h"
#include "support/ui_support.h"
#include "ui/menu_test_support.h"

namespace fs = std::filesystem;

namespace lemtaro::testing {
namespace {

class SubjectQuestion : public ::testing::Test {
 protected:
  void SetUp() override { write_kit_with_pairs(dir.path, 3); }

  /// A window as the examiner finds it at start: no subject number set yet.
  void start() {
    app.reset();
    app = std::make_unique<started_window>(dir.path);
    app->state.settings.subject_confirmed = false;
  }

  /// Presses `button` and answers the question, if one comes, with `answer`
  /// (no answer: Cancel). Returns the field's text as offered, or "<not
  /// asked>".
  std::string press_answering(QPushButton* button, const std::optional<QString>& answer) {
    std::string offered = "<not asked>";
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* question = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (!question) return;
      watch.stop();
      offered = question->textValue().toStdString();
      EXPECT_EQ(question->windowTitle(), QStringLiteral("受測者編號"));
      EXPECT_EQ(question->labelText(), QStringLiteral("受測者編號(預設為0):"));
      if (answer) {
        question->setTextValue(*answer);
        question->accept();
      } else {
        question->reject();
      }
    });
    watch.start(10);
    button->click();
    return offered;
  }

  run& state() { return app->state; }
  main_window& ui() { return app->ui; }

  temp_dir dir;
  std::unique_ptr<started_window> app;
};

TEST_F(SubjectQuestion, TheFirstNextAsksCancelChangesNothingAndOkGoesOn) {
  start();
  EXPECT_EQ(press_answering(ui().next_button, std::nullopt), "0");
  EXPECT_EQ(state().progress.pairs_shown, 0) << "a cancelled question drew a pair";
  EXPECT_EQ(ui().counter_label->text(), QStringLiteral("0"));
  EXPECT_FALSE(state().settings.subject_confirmed);

  EXPECT_EQ(press_answering(ui().next_button, QStringLiteral("S01")), "0");
  EXPECT_EQ(state().progress.pairs_shown, 1) << "the press did not go on after OK";
  EXPECT_EQ(state().settings.subject, "S01");
  EXPECT_TRUE(ui().info_line->text().contains(QStringLiteral("S01")));

  EXPECT_EQ(press_answering(ui().next_button, QStringLiteral("S99")), "<not asked>");
  EXPECT_EQ(state().progress.pairs_shown, 2);
  EXPECT_EQ(state().settings.subject, "S01");

  // The log reads in order: the number set, then the pairs it names.
  std::vector<std::string> events;
  for (const auto& entry : fs::directory_iterator(dir.path / "wav" / "sessions")) {
    for (const auto& row : csv_rows(read_file(entry.path())))
      events.push_back(row.at("event") + " " + row.at("subject"));
  }
  EXPECT_EQ(events, (std::vector<std::string>{"start 0", "setting S01", "next S01", "next S01"}));
}

TEST_F(SubjectQuestion, TheFirstTakeAsksAndIsNamedByTheAnswer) {
  start();
  fake_audio audio(raw_bytes(test_signal_int16(2 * 22050, 22050)));
  EXPECT_EQ(press_answering(ui().record_button[take_side::right], std::nullopt), "0");
  EXPECT_FALSE(fs::exists(dir.path / "wav/0_R_0.wav")) << "a cancelled question recorded";
  EXPECT_EQ(audio.played_bytes(), "");

  press_answering(ui().record_button[take_side::right], QStringLiteral("S02"));
  EXPECT_TRUE(fs::exists(dir.path / "wav/S02_R_0.wav"));
  EXPECT_EQ(press_answering(ui().record_button[take_side::left], std::nullopt), "<not asked>");
  EXPECT_TRUE(fs::exists(dir.path / "wav/S02_L_0.wav"));
}

TEST_F(SubjectQuestion, TheNumberLastUsedInTheFolderIsOfferedNotApplied) {
  start();
  press_answering(ui().next_button, QStringLiteral("S07"));
  ASSERT_EQ(state().progress.pairs_shown, 1);

  start();  // the next run in the same folder
  EXPECT_EQ(state().settings.subject, "0") << "the remembered number was applied unasked";
  EXPECT_EQ(press_answering(ui().next_button, QStringLiteral("S08")), "S07");
  EXPECT_EQ(state().settings.subject, "S08");
}

TEST_F(SubjectQuestion, TheSetupMenusAnswerCountsAsSet) {
  start();
  {
    box_seen box;
    modal_script script({type_into(QStringLiteral("受測者編號"),
                                   QStringLiteral("受測者編號(預設為0):"), QStringLiteral("S03")),
                         read_box(box)});
    ui().subject_entry->trigger();
    script.expect_done();
  }
  EXPECT_EQ(press_answering(ui().next_button, std::nullopt), "<not asked>");
  EXPECT_EQ(state().progress.pairs_shown, 1);
  EXPECT_EQ(state().settings.subject, "S03");
}

}  // namespace
}  // namespace lemtaro::testing
