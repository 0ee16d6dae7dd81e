#include "session/take_catalogue.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "audio/take_inputs.h"
#include "audio/take_order.h"
#include "audio/take_path.h"
#include "audio/wav_file.h"
#include "core/file_digest.h"
#include "core/message.h"
#include "core/path_parts.h"
#include "session/session_history.h"
#include "stimuli/csv_table.h"
#include "stimuli/list_check.h"

namespace lemtaro {
namespace {

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/// The names of the regular files directly in `folder` (no hidden ones, no
/// links, no folders); none when the folder does not exist. Throws naming
/// the folder when it cannot be listed.
std::vector<std::string> regular_files_in(const std::string& folder, bool missing_is_empty) {
  std::vector<std::string> names;
  DIR* listing = opendir(folder.c_str());
  if (!listing) {
    if (missing_is_empty && errno == ENOENT) return names;
    throw failure(message_id::cannot_read_file, {folder, system_reason(errno)});
  }
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.empty() || name.front() == '.') continue;  // temporary files and . and ..
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      regular = lstat((folder + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }
    if (regular) names.push_back(name);
  }
  closedir(listing);
  return names;
}

/// A take's name read as "<subject>_<L|R>_<item>.wav"; none for any other name.
struct name_parts {
  std::string subject, itemno;
  take_side side;
};
std::optional<name_parts> parse_take_name(const std::string& name) {
  if (!ends_with(name, ".wav")) return std::nullopt;
  const std::string stem = name.substr(0, name.size() - 4);
  const std::size_t left = stem.find("_L_"), right = stem.find("_R_");
  const std::size_t at = std::min(left, right);
  if (at == std::string::npos || at == 0 || at + 3 >= stem.size()) return std::nullopt;
  return name_parts{stem.substr(0, at), stem.substr(at + 3),
                    at == left ? take_side::left : take_side::right};
}

/// The words and pictures of a list as it was when a session used it.
struct list_words {
  // By item text: per side, the word and the picture's name.
  std::map<std::string, per_side<std::pair<std::string, std::string>>> items;
};

/// Lists read once per file and SHA-256; a list gone, unreadable or changed
/// since the session gives no words.
class list_cache {
 public:
  explicit list_cache(std::string test_folder) : test_folder_(std::move(test_folder)) {}

  const list_words* words_of(const std::string& list, const std::string& list_sha256) {
    if (list.empty() || list_sha256.empty()) return nullptr;
    const std::string path = list.front() == '/' ? list : test_folder_ + "/" + list;
    const auto key = std::make_pair(path, list_sha256);
    if (const auto known = lists_.find(key); known != lists_.end())
      return known->second ? &*known->second : nullptr;
    std::optional<list_words>& loaded = lists_[key];
    try {
      if (sha_of(path) != list_sha256) return nullptr;
      // Read as the run read it (stimuli/csv_table), but only this file:
      // the default list in its place would give another list's words.
      const stimulus_list read = read_stimulus_list(path);
      list_words words;
      const card_table& table = *read.table;
      for (std::size_t row = 0; row < table.rows(); ++row) {
        const card pair = table.card_at(row);
        const auto cell_text = [&](const char* column) {
          const auto found = pair.find(column);
          return found == pair.end() ? std::string() : value_text(found->second);
        };
        auto& sides = words.items[cell_text("itemno")];
        sides[take_side::left] = {cell_text("showord1"), cell_text("picname1")};
        sides[take_side::right] = {cell_text("showord2"), cell_text("picname2")};
      }
      loaded = std::move(words);
    } catch (const std::exception&) {
      return nullptr;  // the list cannot tell the words: they stay empty
    }
    return &*loaded;
  }

  std::string picture_path(const std::string& picture) const {
    return picture.empty() ? std::string() : test_folder_ + "/pic/" + picture;
  }

 private:
  std::string sha_of(const std::string& path) {
    if (const auto known = digests_.find(path); known != digests_.end()) return known->second;
    return digests_[path] = file_sha256(path);
  }

  std::string test_folder_;
  std::map<std::pair<std::string, std::string>, std::optional<list_words>> lists_;
  std::map<std::string, std::string> digests_;
};

/// Where a take's latest "take" row stands: which log, and its place in it.
struct logged_take {
  std::size_t log = 0, row = 0;
  session_row take;
  session_row next;  // the "next" row of its pair, when the log has one
};

}  // namespace

std::vector<catalogued_session> catalogue_takes(const std::string& take_folder) {
  std::vector<std::string> names = regular_files_in(take_folder, true);
  const std::set<std::string> on_disk(names.begin(), names.end());

  // Earlier versions by the take's file name, numbered.
  std::map<std::string, std::vector<std::pair<long, std::string>>> earlier;
  for (const std::string& name : regular_files_in(take_folder + "/earlier", true)) {
    if (!ends_with(name, ".wav") || has_band_file_name(name)) continue;
    const std::string stem = name.substr(0, name.size() - 4);
    const std::size_t mark = stem.rfind("_v");
    if (mark == std::string::npos || mark + 2 >= stem.size()) continue;
    const std::string number = stem.substr(mark + 2);
    if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9) continue;
    earlier[stem.substr(0, mark) + ".wav"].emplace_back(std::stol(number),
                                                        take_folder + "/earlier/" + name);
  }

  // Every take row of every log, the latest per file on disk winning.
  const std::vector<std::string> log_paths = session_log_paths(take_folder);
  std::vector<logged_session> logs;
  std::map<std::string, logged_take> latest;
  // When each pair was last put on screen, per subject and item, across
  // logs: by its "next" row, or by the "resumed" row of a run that shows the
  // interrupted run's pair again (a log gone on in a new file keeps it).
  std::map<std::pair<std::string, std::string>, session_row> pair_shown;
  for (const std::string& path : log_paths) {
    try {
      logs.push_back(read_session_log(path));
    } catch (const std::exception&) {
      continue;  // an unreadable log is passed over
    }
    const logged_session& log = logs.back();
    for (std::size_t i = 0; i < log.rows.size(); ++i) {
      const session_row& row = log.rows[i];
      if (row.event == "next" || row.event == "resumed") {
        pair_shown[{row.subject, row.itemno}] = row;
      } else if (row.event == "take") {
        const std::string name = file_name_of(row.file);
        if (!on_disk.count(name)) continue;  // rescued elsewhere, or gone
        logged_take& entry = latest[name];
        entry = {logs.size() - 1, i, row, {}};
        if (const auto shown = pair_shown.find({row.subject, row.itemno});
            shown != pair_shown.end())
          entry.next = shown->second;
      }
    }
  }

  list_cache lists(folder_of(take_folder));
  const auto describe = [&](const std::string& name) {
    catalogued_take take;
    take.file = take_folder + "/" + name;
    if (const auto versions = earlier.find(name); versions != earlier.end()) {
      std::vector<std::pair<long, std::string>> sorted = versions->second;
      std::sort(sorted.begin(), sorted.end());
      for (auto& version : sorted) take.earlier_versions.push_back(std::move(version.second));
    }
    const std::string band = band_path(take.file);
    if (on_disk.count(file_name_of(band))) take.band_file = band;
    return take;
  };

  // Logged takes, grouped by log and subject in the order of their rows.
  std::vector<std::pair<const std::string*, const logged_take*>> in_order;
  for (const auto& [name, entry] : latest) in_order.emplace_back(&name, &entry);
  std::sort(in_order.begin(), in_order.end(), [](const auto& a, const auto& b) {
    return std::tie(a.second->log, a.second->row) < std::tie(b.second->log, b.second->row);
  });
  std::vector<catalogued_session> sessions;
  std::map<std::pair<std::size_t, std::string>, std::size_t> group_of;
  for (const auto& [name, entry] : in_order) {
    const session_row& row = entry->take;
    catalogued_take take = describe(*name);
    take.subject = row.subject;
    take.session_log = logs[entry->log].path;
    take.list = row.list;
    take.list_sha256 = row.list_sha256;
    take.seed = row.seed;
    const std::string& shown = entry->next.shown.empty() ? row.shown : entry->next.shown;
    take.shown = static_cast<int>(logged_number<double>(shown).value_or(0));
    take.itemno = row.itemno;
    take.side = row.side == "R" ? take_side::right : take_side::left;
    take.seconds = logged_number<double>(row.seconds).value_or(0);
    take.peak_dbfs = row.peak_dbfs;
    take.onset_ms = logged_number<double>(row.onset_ms);
    take.offset_ms = logged_number<double>(row.offset_ms);
    take.started = row.started;
    take.pair_shown_at = entry->next.time;
    if (const list_words* words = lists.words_of(row.list, row.list_sha256)) {
      if (const auto item = words->items.find(row.itemno); item != words->items.end()) {
        take.word = item->second[take.side].first;
        take.picture = lists.picture_path(item->second[take.side].second);
      }
    }
    const auto key = std::make_pair(entry->log, take.subject);
    auto group = group_of.find(key);
    if (group == group_of.end()) {
      group = group_of.emplace(key, sessions.size()).first;
      sessions.push_back({take.subject, take.session_log, {}});
    }
    sessions[group->second].takes.push_back(std::move(take));
  }

  // Takes no log names, one group per subject, in natural order.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return natural_less(a, b); });
  std::map<std::string, catalogued_session, bool (*)(std::string_view, std::string_view)> unlogged(
      natural_less);
  for (const std::string& name : names) {
    if (latest.count(name) || has_band_file_name(name)) continue;
    const std::optional<name_parts> parts = parse_take_name(name);
    if (!parts) continue;  // not named as a take
    catalogued_take take = describe(name);
    take.subject = parts->subject;
    take.itemno = parts->itemno;
    take.side = parts->side;
    try {
      const wav_length length = read_wav_length(take.file);
      if (length.rate > 0) take.seconds = static_cast<double>(length.frames) / length.rate;
    } catch (const std::exception&) {
      // A file that is no WAV file is still listed: the reviewer sees it.
    }
    catalogued_session& group = unlogged[take.subject];
    group.subject = take.subject;
    group.takes.push_back(std::move(take));
  }
  for (auto& [subject, group] : unlogged) sessions.push_back(std::move(group));
  return sessions;
}

}  // namespace lemtaro
