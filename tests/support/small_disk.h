// A small file system of its own for a test: a tmpfs mounted on a folder, so
// that "the disk is full" is real, for root too, whom file modes and quotas
// do not stop. The tests run as root; a failed mount throws.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace lemtaro::testing {

struct small_file_system {
  small_file_system(const std::filesystem::path& where, std::uint64_t bytes) : folder(where) {
    std::filesystem::create_directories(folder);
    const std::string options = "size=" + std::to_string(bytes);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      throw std::runtime_error("cannot mount a tmpfs on " + folder.string() + ": " +
                               std::strerror(errno));
    }
  }
  ~small_file_system() { umount2(folder.c_str(), MNT_DETACH); }
  small_file_system(const small_file_system&) = delete;
  small_file_system& operator=(const small_file_system&) = delete;

  std::uint64_t free_bytes() const {
    struct statvfs info {};
    statvfs(folder.c_str(), &info);
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  }

  /// Writes the file "filler" until at most `left` bytes stay free (0: until
  /// the file system is full).
  void fill_leaving(std::uint64_t left) {
    const int fd = open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) throw std::runtime_error("cannot make the filler file");
    const std::string block(4096, 'x');
    while (free_bytes() > left) {
      if (write(fd, block.data(), block.size()) <= 0) break;
    }
    close(fd);
  }

  std::filesystem::path folder;
};

}  // namespace lemtaro::testing
