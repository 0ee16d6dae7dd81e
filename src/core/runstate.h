// The one record of a run's settings and progress. Every handler reads and
// writes it directly; only the user-interface thread touches it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/cell.h"

namespace lemtaro {

/// The main window's background.
inline constexpr const char* BACKGROUND_COLOR = "#B1DDC6";

struct runstate {
  // Settings, changed for this run only through the Setup menu and the
  // duration field.
  int seconds = 2;                     // length of each take
  int fs = 22050;                      // sampling rate in Hz
  std::string dtypeq = "int16";        // "int16" or "float32"
  std::string csvfile = "lemtaro.csv"; // stimulus list, relative to the working directory
  std::string subno = "0";             // subject number; names every take
  std::string picdir = "./pic/";       // picture folder; joined to names by plain concatenation
  std::string wavpath = "wav";         // folder of the takes

  // Progress.
  std::vector<card> to_show;           // pairs not yet drawn, in list order
  std::optional<card> current_card;    // the pair on screen
  cell itemno = std::int64_t{0};       // item number of the pair on screen
  std::string picnameL, picnameR;      // picture names of the pair on screen
  int showno = 0;                      // presses of Next so far
  std::string filename1, filename2;    // last left and right take

  // Screen geometry, set once at start-up.
  int swidth = 0;   // screen width minus 20
  int sheight = 0;  // screen height minus 12
};

}  // namespace lemtaro
