#include "audio/take_keeping.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "audio/take_path.h"
#include "core/session_log.h"

namespace fs = std::filesystem;

namespace lemtaro {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(what + " \"" + path + "\": " + std::strerror(error));
}

/// Renames `from` to `to` unless `to` exists; false when it does.
bool move_without_replacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  fail("cannot move \"" + from + "\" to", to, errno);
}

void make_folder(const std::string& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw std::runtime_error("cannot create \"" + folder + "\": " + error.message());
}

std::string folder_of(const std::string& path) {
  const fs::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : ".";
}

/// The take's file name without its ".wav" ending.
std::string stem_of(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0)
    name.resize(name.size() - 4);
  return name;
}

/// n when `file` is "<stem>_v<n>.wav" or "<stem>_v<n>_band.wav", else 0.
unsigned long version_of(const std::string& file, const std::string& stem) {
  const std::string prefix = stem + "_v";
  if (file.compare(0, prefix.size(), prefix) != 0) return 0;
  std::size_t at = prefix.size(), digits_end = at;
  while (digits_end < file.size() && std::isdigit(static_cast<unsigned char>(file[digits_end])))
    ++digits_end;
  const std::string rest = file.substr(digits_end);
  if (digits_end == at || (rest != ".wav" && rest != "_band.wav")) return 0;
  return std::stoul(file.substr(at, digits_end - at));
}

/// Moves `from` to "<folder>/<stem><suffix>.wav", adding "_2", "_3", ... to
/// the name when it is taken.
std::string move_to_free_name(const std::string& from, const std::string& folder,
                              const std::string& stem) {
  for (int attempt = 1;; ++attempt) {
    const std::string to =
        folder + "/" + stem + (attempt == 1 ? "" : "_" + std::to_string(attempt)) + ".wav";
    if (move_without_replacing(from, to)) return to;
  }
}

std::uint32_t little_endian_32(const unsigned char* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void put_little_endian_32(unsigned char* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

bool repair_wav_lengths(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct closer {
    int fd;
    ~closer() { close(fd); }
  } closing{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_size < 12 || info.st_size > 0xFFFFFFFFLL) return false;
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  unsigned char riff[12];
  if (pread(fd, riff, 12, 0) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    return false;
  // Walk the chunks up to "data"; its block size comes from "fmt ".
  std::uint32_t block_align = 0;
  for (std::uint64_t at = 12; at + 8 <= size;) {
    unsigned char chunk[8];
    if (pread(fd, chunk, 8, static_cast<off_t>(at)) != 8) return false;
    const std::uint32_t length = little_endian_32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16) {
      unsigned char format[16];
      if (pread(fd, format, 16, static_cast<off_t>(at + 8)) != 16) return false;
      block_align = format[12] | format[13] << 8;
    }
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (block_align == 0) return false;
      const std::uint64_t frames = (size - at - 8) / block_align;
      const std::uint64_t data = frames * block_align;
      put_little_endian_32(chunk + 4, static_cast<std::uint32_t>(data));
      put_little_endian_32(riff + 4, static_cast<std::uint32_t>(at + 8 + data - 8));
      return pwrite(fd, chunk, 8, static_cast<off_t>(at)) == 8 && pwrite(fd, riff, 12, 0) == 12 &&
             ftruncate(fd, static_cast<off_t>(at + 8 + data)) == 0 && fsync(fd) == 0;
    }
    at += 8 + length + (length & 1);
  }
  return false;
}

std::vector<moved_file> keep_earlier_version(const std::string& take_path) {
  std::vector<moved_file> moved;
  struct stat info {};
  if (lstat(take_path.c_str(), &info) != 0) return moved;
  const std::string earlier = folder_of(take_path) + "/earlier";
  if (mkdir(earlier.c_str(), 0777) != 0 && errno != EEXIST) fail("cannot create", earlier, errno);
  const std::string stem = stem_of(take_path);
  // The highest version kept so far, from one pass over the folder (plain
  // readdir: a record press waits for this).
  unsigned long version = 0;
  if (DIR* folder = opendir(earlier.c_str())) {
    while (const dirent* entry = readdir(folder)) {
      if (std::strncmp(entry->d_name, stem.c_str(), stem.size()) == 0)
        version = std::max(version, version_of(entry->d_name, stem));
    }
    closedir(folder);
  }

  const std::string band = band_path(take_path);
  const bool has_band = band != take_path && lstat(band.c_str(), &info) == 0;
  for (;;) {
    ++version;
    const std::string base = earlier + "/" + stem + "_v" + std::to_string(version);
    // The band file's place is checked first, so that a take never gets a
    // version whose band name is already taken.
    if (has_band && lstat((base + "_band.wav").c_str(), &info) == 0) continue;
    if (!move_without_replacing(take_path, base + ".wav")) continue;
    moved.push_back({take_path, base + ".wav"});
    if (has_band && move_without_replacing(band, base + "_band.wav"))
      moved.push_back({band, base + "_band.wav"});
    break;
  }
  return moved;
}

void check_room(const std::string& folder, std::uint64_t bytes) {
  struct statvfs info {};
  if (statvfs(folder.c_str(), &info) != 0) fail("cannot tell the free room in", folder, errno);
  const std::uint64_t free_bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  if (free_bytes >= bytes) return;
  char text[160];
  std::snprintf(text, sizeof text, "%.1f MB free, %.1f MB needed for the take and its band file",
                free_bytes / 1e6, bytes / 1e6);
  throw std::runtime_error("not enough room in \"" + folder + "\" to record: " + text +
                           "; nothing was recorded");
}

void sync_folder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail("cannot sync the folder", folder, errno);
  const int synced = fsync(fd);
  const int error = errno;
  close(fd);
  if (synced != 0) fail("cannot sync the folder", folder, error);
}

bool is_temporary_take_name(const std::string& name) {
  // "." + at least one character + ".wav" + "." + XXXXXX
  if (name.size() < 1 + 1 + 4 + 1 + 6 || name[0] != '.') return false;
  const std::size_t suffix = name.size() - 7;
  if (name[suffix] != '.' || name.compare(suffix - 4, 4, ".wav") != 0) return false;
  return std::all_of(name.begin() + suffix + 1, name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::vector<moved_file> recover_temporary_takes(const std::string& take_folder) {
  std::vector<moved_file> moved;
  std::error_code error;
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(take_folder, error)) {
    if (entry.is_regular_file(error) && is_temporary_take_name(entry.path().filename().string()))
      found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  for (const fs::path& temporary : found) {
    const std::string from = temporary.string();
    // A running program holds a lock on the take it is capturing.
    const int fd = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    const bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &info) != 0;
    if (busy) {
      close(fd);
      continue;
    }
    const std::string inner = temporary.filename().string().substr(1);
    const std::string name = inner.substr(0, inner.size() - 7);  // "<name>.wav"
    const auto changed = std::chrono::system_clock::from_time_t(info.st_mtime);
    try {
      moved.push_back({from, move_to_recovered(from, take_folder + "/" + name, changed)});
    } catch (...) {
      close(fd);
      throw;
    }
    close(fd);
  }
  if (!moved.empty()) {
    sync_folder(take_folder + "/recovered");
    sync_folder(take_folder);
  }
  return moved;
}

std::string move_to_recovered(const std::string& file, const std::string& take_path,
                              std::chrono::system_clock::time_point when) {
  const std::string recovered = folder_of(take_path) + "/recovered";
  make_folder(recovered);
  const std::string to =
      move_to_free_name(file, recovered, stem_of(take_path) + "_" + file_time_text(when));
  repair_wav_lengths(to);
  return to;
}

std::string rescue_capture(const std::string& rescue_folder, const std::string& take_path,
                           const sound& captured, std::chrono::system_clock::time_point when) {
  make_folder(rescue_folder);
  const std::string stem = rescue_folder + "/" + stem_of(take_path) + "_" + file_time_text(when);
  std::error_code error;
  for (int attempt = 1;; ++attempt) {
    const std::string path = stem + (attempt == 1 ? "" : "_" + std::to_string(attempt)) + ".wav";
    if (fs::exists(fs::symlink_status(path, error))) continue;
    write_wav(path, captured);
    sync_folder(rescue_folder);
    return path;
  }
}

}  // namespace lemtaro
