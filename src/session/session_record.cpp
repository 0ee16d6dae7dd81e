#include "session/session_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace lemtaro {
namespace {

logged_settings settings_of(const run& r) {
  return {r.settings.subject, r.settings.list_file, r.settings.take_seconds, r.settings.sample_rate,
          r.settings.sample_format};
}

}  // namespace

session_row in_context(const run& r, session_row row) {
  auto fill = [](std::string& field, const std::string& value) {
    if (field.empty()) field = value;
  };
  fill(row.subject, r.settings.subject);
  fill(row.list, r.record.list_read);
  fill(row.list_sha256, r.record.list_sha256);
  fill(row.seed, std::to_string(r.progress.seed));
  fill(row.shown, std::to_string(r.progress.pairs_shown));
  fill(row.rate, std::to_string(r.settings.sample_rate));
  fill(row.sample_type, sample_type_name(r.settings.sample_format));
  return row;
}

void log_event(run& r, session_row row) {
  if (!r.record.log) return;
  if (auto problem = write_rows(r.record.log.get(), {in_context(r, std::move(row))})) {
    r.record.log_problems.push_back(std::move(*problem));
  }
}

std::optional<message> write_rows(session_log* log, const std::vector<session_row>& rows) {
  std::optional<message> first;
  if (!log) return first;
  for (const session_row& row : rows) {
    try {
      log->write(row);
    } catch (const std::exception& failure) {
      if (!first) first = message_of(failure);
    }
  }
  return first;
}

std::vector<message> take_log_notes(run& r) {
  std::vector<message> notes;
  for (message& problem : std::exchange(r.record.log_problems, {})) {
    notes.push_back(message(message_id::log_row_not_written, {std::move(problem)}));
  }
  if (r.record.log) {
    for (const auto& [lost, now] : r.record.log->take_lost_files()) {
      notes.push_back(message(message_id::log_went_on_elsewhere, {lost, now}));
    }
  }
  return notes;
}

void log_setting_changes(run& r) {
  const logged_settings now = settings_of(r);
  const logged_settings was = r.record.settings_logged;
  auto changed = [&](const char* name, const std::string& before, const std::string& after) {
    if (before == after) return;
    session_row row;
    row.event = "setting";
    row.detail = std::string(name) + ": " + before + " -> " + after;
    if (std::string(name) == "seconds") row.seconds = after;
    log_event(r, row);
  };
  changed("subject", was.subject, now.subject);
  changed("rate", std::to_string(was.sample_rate), std::to_string(now.sample_rate));
  changed("sample_type", sample_type_name(was.sample_format), sample_type_name(now.sample_format));
  changed("seconds", std::to_string(was.take_seconds), std::to_string(now.take_seconds));
  changed("list_file", was.list_file, now.list_file);
  r.record.settings_logged = now;
}

void log_failure(run& r, const std::string& what) {
  session_row row;
  row.event = "error";
  row.detail = what;
  log_event(r, row);
}

void log_microphone_test(run& r, double peak_dbfs, const std::string& verdict) {
  session_row row;
  row.event = "microphone";
  char peak[32];
  std::snprintf(peak, sizeof peak, "%.2f", peak_dbfs);
  row.peak_dbfs = std::isinf(peak_dbfs) ? (peak_dbfs < 0 ? "-inf" : "inf") : peak;
  row.detail = verdict;
  log_event(r, row);
}

std::string missing_takes(const run& r) {
  std::string missing;
  std::vector<std::string> listed;
  for (const std::string& item : r.record.items_shown) {
    if (std::find(listed.begin(), listed.end(), item) != listed.end()) continue;
    listed.push_back(item);
    const auto taken = r.record.items_taken.find(item);
    for (take_side side : BOTH_SIDES) {
      if (taken != r.record.items_taken.end() && taken->second[side]) continue;
      missing += (missing.empty() ? "" : ", ") + item + " " + side_letter(side);
    }
  }
  return missing;
}

void end_run(run& r) {
  session_row row;
  row.event = "end";
  const std::string missing = missing_takes(r);
  row.detail =
      missing.empty() ? "every side of every pair shown has a take" : "no take for: " + missing;
  log_event(r, row);
}

}  // namespace lemtaro
