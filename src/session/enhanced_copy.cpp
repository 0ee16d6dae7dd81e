#include "session/enhanced_copy.h"

#include "audio/take_path.h"
#include "core/message.h"
#include "session/session_record.h"

namespace lemtaro {
namespace {

/// The item of the list whose take, for the subject now set and either side,
/// would be named `path`; "" when none is. A refusal to write a band file
/// there names it.
std::string list_item_taking(const run& r, const std::string& path) {
  if (!r.progress.pool.table) return {};
  const card_table& table = *r.progress.pool.table;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    const card pair = table.card_at(row);
    const auto item = pair.find("itemno");
    if (item == pair.end()) return {};
    const std::string text = value_text(item->second);
    for (take_side side : BOTH_SIDES) {
      if (take_path(r.settings.take_folder, r.settings.subject, text, side) == path) return text;
    }
  }
  return {};
}

}  // namespace

enhanced_request plan_enhanced_copy(const run& r, take_side side) {
  if (const auto& unsaved = r.progress.capture_not_saved[side]) {
    throw failure(message_id::no_new_take_at_path, {unsaved->take_path, unsaved->kept_in});
  }
  enhanced_request request;
  request.take = r.progress.last_take[side];
  request.item_text = r.progress.last_take_item[side];
  request.side = side;
  request.as = r.settings.sample_format;
  if (!request.take.empty()) request.list_item = list_item_taking(r, band_path(request.take));
  return request;
}

band_file make_enhanced_copy(const enhanced_request& request) {
  return make_band_file(request.take, request.side, request.as, request.list_item);
}

void log_enhanced_copy(run& r, const enhanced_request& request, const band_file& band) {
  session_row row;
  row.event = "enhanced";
  row.itemno = request.item_text;
  row.side = side_letter(request.side);
  row.file = band.path;
  row.rate = std::to_string(band.read_back.rate);
  row.detail = "band file of " + request.take;
  log_event(r, row);
}

}  // namespace lemtaro
