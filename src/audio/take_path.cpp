#include "audio/take_path.h"

namespace lemtaro {

std::string band_path(const std::string& take_path) {
  std::size_t name_start = take_path.rfind('/');
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  std::size_t dot = take_path.find('.', name_start);
  return take_path.substr(0, dot) + "_band.wav";
}

}  // namespace lemtaro
