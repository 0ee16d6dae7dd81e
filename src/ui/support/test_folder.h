// The test folder the program works in: asked for with a folder chooser that
// remembers the last choice, and entered before start-up.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lemtaro {

/// The QSettings key of the last folder chosen.
inline constexpr const char* LAST_FOLDER_KEY = "last_folder";

/// What a test folder holds, relative to it: the list, the window's icon and
/// the record buttons' picture.
inline const std::vector<std::string> TEST_FOLDER_FILES = {"lemtaro.csv", "r.ico", "pic/ok.png"};

/// Those of TEST_FOLDER_FILES that are not in `folder` at all, in that order.
std::vector<std::string> missing_test_files(const std::string& folder);

/// "這不是測驗資料夾：缺少 lemtaro.csv、pic/ok.png" for the files missing.
QString not_a_test_folder_text(const std::vector<std::string>& missing);

/// How the chooser asks and refuses: the folder picked ("" when cancelled),
/// opening at the folder given; and a refusal shown to the examiner.
struct folder_asking {
  std::function<QString(const QString& opening_at)> ask;
  std::function<void(const QString& refusal)> refuse;
};

/// The modal folder chooser "選擇測驗資料夾" and a warning box.
folder_asking folder_dialogs();

/// Asks for the test folder with a folder chooser that opens at `start`, or
/// when none is given at the last folder chosen (QSettings of the
/// application), or else at the home folder. A folder that is not a test
/// folder is refused, naming all it lacks, and asked for again; it is not
/// remembered. Remembers and returns the test folder chosen; returns nothing
/// when the chooser is cancelled. Needs a QApplication with its organisation
/// and application names set.
std::optional<std::string> choose_test_folder(const std::optional<std::string>& start,
                                              const folder_asking& asking = folder_dialogs());

/// Makes `folder` the working directory. Throws a failure naming the
/// folder and the reason when it cannot.
void enter_test_folder(const std::string& folder);

}  // namespace lemtaro
