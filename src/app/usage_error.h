// A mistake on a program's command line, told apart from every other
// failure: both programs report it with their usage text and exit status 2.
#pragma once

#include <stdexcept>

namespace lemtaro {

struct usage_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace lemtaro
