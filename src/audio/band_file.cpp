#include "audio/band_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "audio/enhance/deepen.h"

namespace lemtaro {

band_place band_place_of(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0)
    return errno == ENOENT ? band_place::free : band_place::other;
  if (!S_ISREG(status.st_mode)) return band_place::other;
  const std::optional<std::string> comment = read_wav_comment(path);
  return comment && comment->rfind(BAND_FILE_MARK, 0) == 0 ? band_place::band_file
                                                           : band_place::other;
}

void check_band_place(const std::string& take, const std::string& band,
                      const std::string& list_item) {
  if (band_place_of(band) != band_place::other) return;
  throw band_refusal("the band file of \"" + take + "\" would replace \"" + band + "\", " +
                     (list_item.empty() ? "which is not a band file (it may be a take)"
                                        : "the take of item \"" + list_item + "\""));
}

void write_band_file(const std::string& take, const std::string& band,
                     std::span<const double> samples, int rate) {
  check_band_place(take, band);
  write_wav_pcm16(
      band, samples, rate,
      std::string(BAND_FILE_MARK) + " of " + std::filesystem::path(take).filename().string());
}

band_file make_band_file(const std::string& take, take_side side, sample_type as,
                         const std::string& list_item) {
  if (take.empty())
    throw std::runtime_error(std::string("no take yet for the ") + side_name(side) + " side");
  std::error_code error;
  if (!std::filesystem::is_regular_file(take, error)) {
    throw std::runtime_error("the " + std::string(side_name(side)) + " side's last take \"" + take +
                             "\" is missing");
  }
  band_file band{band_path(take), {}};
  check_band_place(take, band.path, list_item);
  int rate = 0;
  std::vector<double> samples = read_wav_real(take, rate);
  std::vector<double> enhanced = enhance_for_band_file(samples, rate);
  write_band_file(take, band.path, enhanced, rate);
  band.read_back = read_wav(band.path, as);
  return band;
}

}  // namespace lemtaro
