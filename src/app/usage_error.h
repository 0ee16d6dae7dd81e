// A mistake on a program's command line, told apart from every other
// failure: the programs report it in one line and exit with status 2.
#pragma once

#include "core/message.h"

namespace lemtaro {

struct usage_error : failure {
  using failure::failure;
};

}  // namespace lemtaro
