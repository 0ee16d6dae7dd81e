// The permissions of files the program makes itself.
#pragma once

#include <sys/types.h>

namespace lemtaro {

/// What open(2) would give a new file of this user: 0666 less the umask.
/// mkstemp makes its files private; takes and band files get these instead.
mode_t new_file_mode();

}  // namespace lemtaro
