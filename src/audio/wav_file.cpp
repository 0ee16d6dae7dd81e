#include "audio/wav_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "audio/file_mode.h"

namespace lemtaro {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, const std::string& why) {
  throw std::runtime_error(what + " \"" + path + "\": " + why);
}

/// Owns an open SNDFILE and closes it.
struct sndfile_closer {
  SNDFILE* file;
  ~sndfile_closer() {
    if (file) sf_close(file);
  }
};

/// A temporary file beside `path`, removed unless committed by renaming it
/// over `path`.
struct temp_beside {
  explicit temp_beside(const std::string& path) : target(path) {
    std::filesystem::path p(path);
    std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : ".";
    name = (dir / ("." + p.filename().string() + ".XXXXXX")).string();
    fd = mkstemp(name.data());
    if (fd < 0) fail("cannot write", path, std::strerror(errno));
    // mkstemp makes the file private; a take gets the permissions any new
    // file of this user gets.
    if (fchmod(fd, new_file_mode()) != 0) fail("cannot write", path, std::strerror(errno));
  }
  ~temp_beside() {
    if (fd >= 0) close(fd);
    if (!committed) std::remove(name.c_str());
  }
  void commit() {
    if (fsync(fd) != 0) fail("cannot write", target, std::strerror(errno));
    close(fd);
    fd = -1;
    if (std::rename(name.c_str(), target.c_str()) != 0) {
      fail("cannot write", target, std::strerror(errno));
    }
    committed = true;
  }
  std::string target, name;
  int fd = -1;
  bool committed = false;
};

template <typename Write>
void write_atomically(const std::string& path, int rate, int format, Write write_frames) {
  temp_beside temp(path);
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | format;
  {
    // The descriptor stays ours: libsndfile must not close it before fsync.
    sndfile_closer out{sf_open_fd(temp.fd, SFM_WRITE, &info, SF_FALSE)};
    if (!out.file) fail("cannot write", path, sf_strerror(nullptr));
    write_frames(out.file);
    sf_write_sync(out.file);
    if (sf_error(out.file) != SF_ERR_NO_ERROR) fail("cannot write", path, sf_strerror(out.file));
  }
  temp.commit();
}

void check_written(SNDFILE* file, sf_count_t written, std::size_t wanted, const std::string& path) {
  if (written != static_cast<sf_count_t>(wanted)) {
    fail("cannot write", path, std::string("short write: ") + sf_strerror(file));
  }
}

/// A file opened for reading, closed after libsndfile is done with it.
struct file_for_reading {
  int fd = -1;
  ~file_for_reading() {
    if (fd >= 0) close(fd);
  }
};

/// Opens `path` for reading, filling `info`; fails unless it is a regular
/// file (a named pipe or a device would block or never end) holding a sound
/// with at least one channel.
SNDFILE* open_for_reading(const std::string& path, file_for_reading& opened, SF_INFO& info) {
  opened.fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (opened.fd < 0) fail("cannot read", path, std::strerror(errno));
  struct stat status {};
  if (fstat(opened.fd, &status) != 0) fail("cannot read", path, std::strerror(errno));
  if (!S_ISREG(status.st_mode)) fail("cannot read", path, "not a regular file");
  SNDFILE* file = sf_open_fd(opened.fd, SFM_READ, &info, SF_FALSE);
  if (!file) fail("cannot read", path, sf_strerror(nullptr));
  if (info.channels < 1) {
    sf_close(file);
    fail("cannot read", path, "no channels");
  }
  return file;
}

/// Opens `path` for reading and gives its first channel, frame by frame,
/// in the sample type T.
template <typename T, typename Read>
std::vector<T> read_first_channel(const std::string& path, int& rate, Read read_items) {
  SF_INFO info{};
  file_for_reading opened;
  sndfile_closer in{open_for_reading(path, opened, info)};
  rate = info.samplerate;
  std::vector<T> interleaved(static_cast<std::size_t>(info.frames) * info.channels);
  sf_count_t got =
      read_items(in.file, interleaved.data(), static_cast<sf_count_t>(interleaved.size()));
  if (got < 0 || sf_error(in.file) != SF_ERR_NO_ERROR)
    fail("cannot read", path, sf_strerror(in.file));
  interleaved.resize(static_cast<std::size_t>(got));
  if (info.channels == 1) return interleaved;
  std::vector<T> first;
  for (std::size_t i = 0; i < interleaved.size(); i += info.channels)
    first.push_back(interleaved[i]);
  return first;
}

}  // namespace

std::size_t sound::frames() const {
  return std::visit([](const auto& v) { return v.size(); }, samples);
}

sample_type sound::type() const {
  return std::holds_alternative<std::vector<std::int16_t>>(samples) ? sample_type::int16
                                                                    : sample_type::float32;
}

void write_wav(const std::string& path, const sound& s) {
  if (const auto* ints = std::get_if<std::vector<std::int16_t>>(&s.samples)) {
    write_atomically(path, s.rate, SF_FORMAT_PCM_16, [&](SNDFILE* f) {
      check_written(f, sf_write_short(f, ints->data(), static_cast<sf_count_t>(ints->size())),
                    ints->size(), path);
    });
  } else {
    const auto& floats = std::get<std::vector<float>>(s.samples);
    write_atomically(path, s.rate, SF_FORMAT_FLOAT, [&](SNDFILE* f) {
      check_written(f, sf_write_float(f, floats.data(), static_cast<sf_count_t>(floats.size())),
                    floats.size(), path);
    });
  }
}

void write_wav_pcm16(const std::string& path, std::span<const double> samples, int rate) {
  std::vector<std::int16_t> ints(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (!std::isfinite(samples[i])) fail("cannot write", path, "a sample is not a finite number");
    // Rounded as Praat saves 16-bit samples: half a step away from zero.
    double scaled = std::round(samples[i] * 32768.0);
    ints[i] = static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
  }
  write_wav(path, sound{rate, std::move(ints)});
}

sound read_wav(const std::string& path, sample_type as) {
  sound s;
  if (as == sample_type::int16) {
    s.samples = read_first_channel<std::int16_t>(path, s.rate, sf_read_short);
  } else {
    s.samples = read_first_channel<float>(path, s.rate, sf_read_float);
  }
  return s;
}

wav_length read_wav_length(const std::string& path) {
  SF_INFO info{};
  file_for_reading opened;
  sndfile_closer in{open_for_reading(path, opened, info)};
  return {static_cast<std::size_t>(info.frames), info.channels, info.samplerate};
}

std::vector<double> read_wav_real(const std::string& path, int& rate) {
  return read_first_channel<double>(path, rate, sf_read_double);
}

}  // namespace lemtaro
