#include "audio/file_mode.h"

#include <sys/stat.h>

namespace lemtaro {

mode_t new_file_mode() {
  // umask can only be read by setting it; read it once, before any thread
  // could be making files.
  static const mode_t mask = [] {
    const mode_t current = umask(0);
    umask(current);
    return current;
  }();
  return 0666 & ~mask;
}

}  // namespace lemtaro
