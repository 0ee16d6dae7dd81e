// SHA-256 digests of files: a list names the exact list a session used, a
// score names the exact take it was given to.
#pragma once

#include <string>

namespace lemtaro {

/// The SHA-256 of the file at `path`, in lower-case hex (64 characters).
/// Only a regular file is read (a pipe or a device would block or never
/// end). Throws a failure naming the file when it cannot be read.
std::string file_sha256(const std::string& path);

}  // namespace lemtaro
