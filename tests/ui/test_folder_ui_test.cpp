// Choosing the test folder: a folder that is not one is refused, naming all
// it lacks, and never remembered; the next try opens where the examiner was.
#include <gtest/gtest.h>

#include <QSettings>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ui_support.h"
#include "ui/support/messages.h"
#include "ui/support/test_folder.h"

namespace fs = std::filesystem;

namespace lemtaro {
namespace {

// The program installs its translation before it asks for the folder.
class TestFolder : public ::testing::Test {
 protected:
  void SetUp() override { install_translation(); }
};

TEST_F(TestFolder, WhatAFolderLacksIsNamedInOneMessage) {
  struct lack_case {
    const char* name;
    std::vector<std::string> present;
    std::vector<std::string> missing;
    const char* refusal;
  };
  const lack_case cases[] = {
      {"an empty folder",
       {},
       {"lemtaro.csv", "r.ico", "pic/ok.png"},
       "這不是測驗資料夾：缺少 lemtaro.csv、r.ico、pic/ok.png"},
      {"no list, no button picture",
       {"r.ico"},
       {"lemtaro.csv", "pic/ok.png"},
       "這不是測驗資料夾：缺少 lemtaro.csv、pic/ok.png"},
      {"everything", {"lemtaro.csv", "r.ico", "pic/ok.png"}, {}, ""},
  };
  for (const lack_case& c : cases) {
    testing::temp_dir dir;
    fs::create_directories(dir.path / "pic");
    for (const std::string& file : c.present) testing::write_file(dir.path / file, "x");
    const std::vector<std::string> missing = missing_test_files(dir.path.string());
    EXPECT_EQ(missing, c.missing) << c.name;
    if (!missing.empty()) {
      EXPECT_EQ(not_a_test_folder_text(missing).toStdString(), c.refusal) << c.name;
    }
  }
  // Something in a file's place that is not a file is there: start-up says
  // what is wrong with it.
  testing::temp_dir dir;
  fs::create_directories(dir.path / "lemtaro.csv");
  EXPECT_EQ(missing_test_files(dir.path.string()),
            (std::vector<std::string>{"r.ico", "pic/ok.png"}));
}

TEST_F(TestFolder, ARefusedFolderIsAskedAgainAndNeverRemembered) {
  testing::temp_dir not_a_kit, kit;
  testing::write_kit_with_pairs(kit.path, 1);
  QSettings().setValue(QLatin1String(LAST_FOLDER_KEY), QStringLiteral("/earlier"));

  std::vector<QString> asked_at, refusals;
  std::vector<QString> answers = {QString::fromStdString(not_a_kit.path.string()), QString()};
  folder_asking asking{[&](const QString& opening_at) {
                         asked_at.push_back(opening_at);
                         const QString answer = answers.front();
                         answers.erase(answers.begin());
                         return answer;
                       },
                       [&](const QString& refusal) { refusals.push_back(refusal); }};
  // Refused, then cancelled: nothing chosen, nothing remembered.
  EXPECT_EQ(choose_test_folder(std::nullopt, asking), std::nullopt);
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_TRUE(refusals[0].startsWith(QStringLiteral("這不是測驗資料夾：缺少 lemtaro.csv")))
      << refusals[0].toStdString();
  ASSERT_EQ(asked_at.size(), 2u);
  EXPECT_EQ(asked_at[0], QStringLiteral("/earlier"));
  EXPECT_EQ(asked_at[1], QString::fromStdString(not_a_kit.path.string()));
  EXPECT_EQ(QSettings().value(QLatin1String(LAST_FOLDER_KEY)).toString(),
            QStringLiteral("/earlier"));

  // Refused, then a test folder: that one is chosen and remembered.
  answers = {QString::fromStdString(not_a_kit.path.string()),
             QString::fromStdString(kit.path.string())};
  EXPECT_EQ(choose_test_folder(std::nullopt, asking), kit.path.string());
  EXPECT_EQ(QSettings().value(QLatin1String(LAST_FOLDER_KEY)).toString().toStdString(),
            kit.path.string());
}

}  // namespace
}  // namespace lemtaro
