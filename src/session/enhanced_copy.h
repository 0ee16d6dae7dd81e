// The enhanced copy of a side's last take: which take, its band file made
// and saved beside it, and the row that says so.
#pragma once

#include <string>

#include "audio/band_file.h"
#include "session/run.h"

namespace lemtaro {

/// Everything making the band file needs, copied out of the run so that the
/// work can go to another thread.
struct enhanced_request {
  std::string take;       // the side's last take
  std::string item_text;  // its item
  take_side side = take_side::left;
  sample_type as = sample_type::int16;  // the run's sample type, for playback
  std::string list_item;  // the item whose take would have the band file's name, if any
};

/// The request for `side`. Throws a failure when the side has no take yet,
/// or when its latest capture could not be saved at the take's path (the
/// file there, if any, is an earlier take, not the new one).
enhanced_request plan_enhanced_copy(const run& r, take_side side);

/// Makes, saves and reads back the band file (make_band_file). Touches no
/// run, so it may run on any thread.
band_file make_enhanced_copy(const enhanced_request& request);

/// The "enhanced" row, with the take's item.
void log_enhanced_copy(run& r, const enhanced_request& request, const band_file& band);

}  // namespace lemtaro
