#include "analysis/textgrid.h"

#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

#include "core/message.h"

namespace lemtaro {
namespace {

/// Seconds as Praat writes them: the shortest decimal that reads back the same.
std::string seconds_text(double seconds) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  return std::string(buffer, result.ptr);
}

struct interval {
  double from, to;
  std::string text;
};

/// `text` as a Praat string's contents: a double quote is written twice.
std::string praat_string(const std::string& text) {
  std::string quoted;
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted;
}

[[noreturn]] void fail(const std::string& path, int error) {
  throw failure(message_id::cannot_write_file, {path, system_reason(error)});
}

/// Closes a descriptor and removes a temporary file unless it was moved.
struct temporary_file {
  std::string path;
  int fd = -1;
  bool moved = false;
  ~temporary_file() {
    if (fd >= 0) close(fd);
    if (!moved) unlink(path.c_str());
  }
};

/// A new, empty file beside `path`, named after it, made by this call alone
/// (O_EXCL: an existing name or a link is never opened).
temporary_file create_temporary_beside(const std::string& path) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name =
        (folder / ("." + target.filename().string() + "." + std::to_string(random() % 1000000)))
            .string();
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return temporary_file{name, fd};
    if (errno != EEXIST) fail(path, errno);
  }
  throw failure(message_id::cannot_write_file, {path, message(message_id::no_temporary_name)});
}

}  // namespace

std::string response_textgrid(double take_seconds, const std::optional<speech_span>& span,
                              const std::string& label) {
  std::vector<interval> intervals;
  const bool fits = span && span->onset_ms >= 0 && span->onset_ms / 1000 < take_seconds &&
                    span->offset_ms > span->onset_ms;
  if (!fits) {
    intervals.push_back({0, take_seconds, ""});
  } else {
    const double onset = span->onset_ms / 1000;
    const double offset = std::min(span->offset_ms / 1000, take_seconds);
    if (onset > 0) intervals.push_back({0, onset, ""});
    intervals.push_back({onset, offset, praat_string(label)});
    if (offset < take_seconds) intervals.push_back({offset, take_seconds, ""});
  }
  const std::string end = seconds_text(take_seconds);
  std::string text =
      "File type = \"ooTextFile\"\n"
      "Object class = \"TextGrid\"\n"
      "\n"
      "xmin = 0 \n"
      "xmax = " +
      end +
      " \n"
      "tiers? <exists> \n"
      "size = 1 \n"
      "item []: \n"
      "    item [1]:\n"
      "        class = \"IntervalTier\" \n"
      "        name = \"response\" \n"
      "        xmin = 0 \n"
      "        xmax = " +
      end +
      " \n"
      "        intervals: size = " +
      std::to_string(intervals.size()) + " \n";
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    text += "        intervals [" + std::to_string(i + 1) + "]:\n";
    text += "            xmin = " + seconds_text(intervals[i].from) + " \n";
    text += "            xmax = " + seconds_text(intervals[i].to) + " \n";
    text += "            text = \"" + intervals[i].text + "\" \n";
  }
  return text;
}

std::string textgrid_path(const std::string& take_path) {
  const std::size_t dot = take_path.size() >= 4 ? take_path.size() - 4 : std::string::npos;
  std::string stem = take_path;
  if (dot != std::string::npos && take_path[dot] == '.' &&
      strncasecmp(take_path.c_str() + dot + 1, "wav", 3) == 0)
    stem.resize(dot);
  return stem + ".TextGrid";
}

bool write_new_file(const std::string& path, const std::string& text) {
  temporary_file temporary = create_temporary_beside(path);
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t n = write(temporary.fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(path, errno);
    written += static_cast<std::size_t>(n);
  }
  if (fsync(temporary.fd) != 0) fail(path, errno);
  if (close(temporary.fd) != 0) {
    temporary.fd = -1;
    fail(path, errno);
  }
  temporary.fd = -1;
  // Moved into place only where nothing is: a file system that cannot rename
  // that way gets a hard link, which never replaces either.
  if (renameat2(AT_FDCWD, temporary.path.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    temporary.moved = true;
    return true;
  }
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) fail(path, errno);
  if (link(temporary.path.c_str(), path.c_str()) == 0) return true;  // the temporary goes
  if (errno == EEXIST) return false;
  fail(path, errno);
}

}  // namespace lemtaro
