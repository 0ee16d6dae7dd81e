// The one record of a run's settings and progress. Only the window layer
// reads and writes it, on the user-interface thread; the library below takes
// the plain values it needs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/card_table.h"
#include "core/cell.h"
#include "core/sample_type.h"
#include "core/side.h"

namespace lemtaro {

/// The main window's background.
inline constexpr const char* BACKGROUND_COLOUR = "#B1DDC6";

struct run_state {
  // Settings, changed for this run only through the Setup menu and the
  // duration field.
  int take_seconds = 2;                            // length of each take
  int sample_rate = 22050;                         // Hz, for capture and the saved take
  sample_type sample_format = sample_type::int16;  // for capture, saving and reading back
  std::string list_file = "lemtaro.csv";           // relative to the working directory
  std::string subject = "0";                       // subject number; names every take
  std::string picture_folder = "./pic/";           // joined to picture names as plain text
  std::string take_folder = "wav";                 // folder of the takes
  std::string input_device;   // the microphone by its audio-system name; "" the default
  std::string output_device;  // the loudspeaker or headphones; "" the default

  // Progress.
  card_pool pool;  // pairs not yet drawn, in list order
  std::optional<card> pair_on_screen;
  cell item = std::int64_t{0};         // item number of the pair on screen
  per_side<std::string> picture_name;  // picture file names of the pair on screen
  int pairs_shown = 0;                 // presses of Next so far
  per_side<std::string> last_take;     // path of each side's last take

  // Set once at start-up from the screen: the window's size.
  int window_width = 0;   // screen width minus 20
  int window_height = 0;  // screen height minus 12
};

}  // namespace lemtaro
