#include "core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace lemtaro {
namespace {

[[noreturn]] void refuse(const message& failing, message reason) {
  throw failure(with_reason(failing, std::move(reason)));
}

[[noreturn]] void refuse_kind(const message& failing, mode_t mode) {
  refuse(failing, message(message_id::not_a_regular_file_but, {file_kind(mode)}));
}

}  // namespace

file_descriptor::~file_descriptor() {
  if (fd >= 0) ::close(fd);
}

file_descriptor::file_descriptor(file_descriptor&& other) noexcept
    : fd(std::exchange(other.fd, -1)) {}

file_descriptor& file_descriptor::operator=(file_descriptor&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) ::close(fd);
    fd = std::exchange(other.fd, -1);
  }
  return *this;
}

int file_descriptor::release() { return std::exchange(fd, -1); }

message file_kind(unsigned mode) {
  if (S_ISDIR(mode)) return message_id::file_kind_folder;
  if (S_ISFIFO(mode)) return message_id::file_kind_named_pipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return message_id::file_kind_device;
  if (S_ISSOCK(mode)) return message_id::file_kind_socket;
  return message_id::file_kind_special;
}

file_descriptor open_regular_file(const std::string& path, const message& failing) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) refuse(failing, system_reason(errno));
  if (!S_ISREG(status.st_mode)) refuse_kind(failing, status.st_mode);

  file_descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.fd < 0) refuse(failing, system_reason(errno));
  if (::fstat(file.fd, &status) != 0) refuse(failing, system_reason(errno));
  if (!S_ISREG(status.st_mode)) refuse_kind(failing, status.st_mode);
  const int flags = ::fcntl(file.fd, F_GETFL);
  if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    refuse(failing, system_reason(errno));
  }
  return file;
}

}  // namespace lemtaro
