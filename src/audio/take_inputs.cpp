#include "audio/take_inputs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>

namespace lemtaro {
namespace {

namespace fs = std::filesystem;

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/// The takes of one folder argument and the entries that cannot be read,
/// gathered folder by folder.
struct folder_search {
  std::vector<take_input> found;
  std::set<std::pair<dev_t, ino_t>> searched;  // a folder reached again through a link is done

  void cannot_read(const std::string& what, const std::string& path, int error) {
    found.push_back(
        {path, std::nullopt, "cannot read " + what + "\"" + path + "\": " + std::strerror(error)});
  }

  void search(const std::string& folder) {
    struct stat status {};
    if (stat(folder.c_str(), &status) == 0 &&
        !searched.insert({status.st_dev, status.st_ino}).second)
      return;
    DIR* listing = opendir(folder.c_str());
    if (!listing) {
      cannot_read("the folder ", folder, errno);
      return;
    }
    std::vector<std::string> folders;
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(listing);
      if (!entry) {
        if (errno != 0) cannot_read("the folder ", folder, errno);
        break;
      }
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = (fs::path(folder) / name).string();
      const bool wav = ends_with(name, ".wav");
      if (stat(path.c_str(), &status) != 0) {
        // A link to nothing or an entry out of reach: reported when it
        // could have been a take or a folder.
        const int error = errno;
        if (wav || entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN)
          cannot_read("", path, error);
        continue;
      }
      if (S_ISDIR(status.st_mode)) {
        folders.push_back(path);
      } else if (S_ISREG(status.st_mode) && wav && !has_band_file_name(name)) {
        found.push_back({path, std::nullopt, std::nullopt});
      }
    }
    closedir(listing);
    // In path order, so that a folder reached by two paths is always
    // searched by the same one.
    std::sort(folders.begin(), folders.end());
    for (const std::string& inner : folders) search(inner);
  }
};

}  // namespace

bool has_band_file_name(const std::string& path) {
  return ends_with(fs::path(path).filename().string(), "_band.wav");
}

std::vector<take_input> collect_inputs(const std::vector<std::string>& args) {
  std::vector<take_input> inputs;
  for (const std::string& arg : args) {
    std::error_code error;
    if (!fs::is_directory(arg, error)) {
      if (has_band_file_name(arg)) {
        inputs.push_back({arg, "a band file, not a take", std::nullopt});
      } else {
        inputs.push_back({arg, std::nullopt, std::nullopt});
      }
      continue;
    }
    folder_search folder;
    folder.search(arg);
    std::stable_sort(folder.found.begin(), folder.found.end(),
                     [](const take_input& a, const take_input& b) { return a.take < b.take; });
    for (take_input& input : folder.found) inputs.push_back(std::move(input));
  }
  return inputs;
}

std::vector<take_input> in_natural_order(std::vector<take_input> inputs,
                                         const std::optional<take_shard>& shard) {
  std::vector<std::string> paths;
  for (const take_input& input : inputs) paths.push_back(input.take);
  std::vector<take_input> chosen;
  for (std::size_t i : natural_order(paths, shard)) chosen.push_back(std::move(inputs[i]));
  return chosen;
}

}  // namespace lemtaro
