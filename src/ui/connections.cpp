#include "ui/connections.h"

#include <QAction>
#include <QPushButton>

#include "core/run_state.h"
#include "ui/enhanced_playback.h"
#include "ui/handler_guard.h"
#include "ui/help_menu.h"
#include "ui/main_window.h"
#include "ui/pair_presentation.h"
#include "ui/recording.h"
#include "ui/session_record.h"
#include "ui/setup_menu.h"

namespace lemtaro {

void connect_window(run_state& state, main_window& ui) {
  for (take_side side : BOTH_SIDES) {
    connect_handler(ui, ui.record_button[side],
                    [&state, &ui, side] { record_take(state, ui, side); });
    connect_handler(ui, ui.enhanced_button[side],
                    [&state, &ui, side] { play_enhanced(state, ui, side); });
  }
  connect_handler(ui, ui.next_button, [&state, &ui] { show_next_pair(state, ui); });

  connect_handler(ui, ui.subject_entry, [&state, &ui] { ask_subject_number(state, ui); });
  connect_handler(ui, ui.audio_format_entry, [&state, &ui] { ask_audio_format(state, ui); });
  connect_handler(ui, ui.list_file_entry, [&state, &ui] { ask_list_file(state, ui); });

  connect_handler(ui, ui.instructions_entry, [&ui] { show_instructions(ui); });
  connect_handler(ui, ui.about_entry, [&ui] { show_about(ui); });
  connect_handler(ui, ui.quit_entry, [] { quit_program(); });

  // Every handler's failure and every change of a setting goes into the
  // session log.
  ui.on_failure = [&state, &ui](const std::string& what) {
    session_row row;
    row.event = "error";
    row.detail = what;
    log_event(state, ui, row);
  };
  ui.after_handler = [&state, &ui] { note_settings(state, ui); };
}

}  // namespace lemtaro
