// The one record of a run's settings and progress. Only the window layer
// reads and writes it, on the user-interface thread; the library below takes
// the plain values it needs.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/card_table.h"
#include "core/cell.h"
#include "core/sample_type.h"
#include "core/session_log.h"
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
  per_side<std::string> last_take;     // path of each side's last take saved in its place
  // Each side's latest capture when it could not be saved as its take: the
  // take's path and where the capture is kept instead (the rescue folder, or
  // under a temporary name). Cleared when a take of that side is saved; until
  // then the enhanced button refuses, as no file at a take's path is the new
  // take.
  struct unsaved_capture {
    std::string take_path, kept_in;
  };
  per_side<std::optional<unsaved_capture>> capture_not_saved;

  // The record of the run: the session log, what it last said of the
  // settings, and what was shown and taken.
  std::shared_ptr<session_log> log;                   // opened at the end of start-up
  std::string list_read;                              // the list file last loaded
  std::string list_sha256;                            // its SHA-256, in hex
  std::size_t list_pairs = 0;                         // its pairs, when loaded
  std::vector<std::string> items_shown;               // item text of each pair shown, in order
  std::map<std::string, per_side<bool>> items_taken;  // sides with a take, by item text
  struct logged_settings {
    std::string subject, list_file;
    int take_seconds = 0, sample_rate = 0;
    sample_type sample_format = sample_type::int16;
    std::string list_read, list_sha256;
  } settings_logged;

  // Set once at start-up from the screen: the window's size.
  int window_width = 0;   // screen width minus 20
  int window_height = 0;  // screen height minus 12
};

}  // namespace lemtaro
