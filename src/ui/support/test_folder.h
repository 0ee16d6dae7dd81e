// The test folder the program works in: asked for with a folder chooser that
// remembers the last choice, and entered before start-up.
#pragma once

#include <optional>
#include <string>

namespace lemtaro {

/// The QSettings key of the last folder chosen.
inline constexpr const char* LAST_FOLDER_KEY = "last_folder";

/// Asks for the test folder with a folder chooser that opens at `start`, or
/// when none is given at the last folder chosen (QSettings of the
/// application), or else at the home folder. Remembers and returns the folder
/// chosen; returns nothing when the chooser is cancelled. Needs a
/// QApplication with its organisation and application names set.
std::optional<std::string> choose_test_folder(const std::optional<std::string>& start);

/// Makes `folder` the working directory. Throws std::runtime_error naming the
/// folder and the reason when it cannot.
void enter_test_folder(const std::string& folder);

}  // namespace lemtaro
