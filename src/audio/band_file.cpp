/*
 * Saves the enhanced copy of a take as a WAV file and reads it back, and decides whether that
 * file's path may be written over. make_band_file checks the take and the destination before it
 * reads or enhances anything. write_band_file stores the mark that band_place_of later looks for,
 * so a second run can replace the first run's result.
 */
#include "audio/band_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "audio/enhance/deepen.h"

namespace lemtaro {

band_place band_place_of(const std::string& path) {
  struct stat status {};
  // lstat does not follow a link, so even a dangling one counts as other, as does a failure
  // besides ENOENT.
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
  if (list_item.empty()) throw band_refusal(message_id::band_would_replace_other, {take, band});
  throw band_refusal(message_id::band_would_replace_take, {take, band, list_item});
}

void write_band_file(const std::string& take, const std::string& band,
                     std::span<const double> samples, int rate) {
  // make_band_file has checked already; checking again here catches a file that appeared while the
  // take was being enhanced.
  check_band_place(take, band);
  write_wav_pcm16(
      band, samples, rate,
      std::string(BAND_FILE_MARK) + " of " + std::filesystem::path(take).filename().string());
}

band_file make_band_file(const std::string& take, take_side side, sample_type as,
                         const std::string& list_item) {
  const bool left = side == take_side::left;
  if (take.empty())
    throw failure(left ? message_id::no_take_yet_left : message_id::no_take_yet_right, {});
  std::error_code error;
  // With the error code, a status that cannot be read gives false instead of throwing, and is
  // reported as missing.
  if (!std::filesystem::is_regular_file(take, error)) {
    throw failure(left ? message_id::last_take_missing_left : message_id::last_take_missing_right,
                  {take});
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
