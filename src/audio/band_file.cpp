#include "audio/band_file.h"

#include <filesystem>
#include <stdexcept>

#include "audio/enhance/deepen.h"

namespace lemtaro {

band_file make_band_file(const std::string& take, take_side side, sample_type as) {
  if (take.empty())
    throw std::runtime_error(std::string("no take yet for the ") + side_name(side) + " side");
  std::error_code error;
  if (!std::filesystem::is_regular_file(take, error)) {
    throw std::runtime_error("the " + std::string(side_name(side)) + " side's last take \"" + take +
                             "\" is missing");
  }
  int rate = 0;
  std::vector<double> samples = read_wav_real(take, rate);
  std::vector<double> enhanced = enhance_for_band_file(samples, rate);
  band_file band{band_path(take), {}};
  write_wav_pcm16(band.path, enhanced, rate);
  band.read_back = read_wav(band.path, as);
  return band;
}

}  // namespace lemtaro
