// Opening a file that the program only reads (the stimulus list, pictures,
// the window icon) so that nothing can make the program wait: a named pipe
// would block the open until someone writes to it, and a pipe, a device or a
// socket may never end. Only a regular file is read; anything else is refused
// by its type.
#pragma once

#include <string>

#include "core/message.h"

namespace lemtaro {

/// An open file descriptor, closed when dropped.
struct file_descriptor {
  int fd = -1;

  file_descriptor() = default;
  explicit file_descriptor(int opened) : fd(opened) {}
  ~file_descriptor();
  file_descriptor(file_descriptor&& other) noexcept;
  file_descriptor& operator=(file_descriptor&& other) noexcept;
  file_descriptor(const file_descriptor&) = delete;
  file_descriptor& operator=(const file_descriptor&) = delete;

  /// Hands the descriptor over to a new owner.
  int release();
};

/// What a file of type `mode` (st_mode) is, for a refusal: "a folder", "a
/// named pipe", "a device", "a socket" or "a special file".
message file_kind(unsigned mode);

/// Opens `path` for reading (a symbolic link to a regular file is followed).
/// A path that stat already shows is no regular file is refused without
/// being opened (opening a device may act on it); the open then uses
/// O_NONBLOCK, so that it returns at once even for a named pipe that has no
/// writer, and fstat checks the type of what was opened, in case the file was
/// replaced in between. O_NONBLOCK is cleared again before the descriptor is
/// returned. Throws a failure: `failing` with its reason (with_reason), the
/// system's or "it is not a regular file (it is a named pipe)". `failing`
/// is what could not be done, such as
/// message(message_id::cannot_read_file, {path}).
file_descriptor open_regular_file(const std::string& path, const message& failing);

}  // namespace lemtaro
