// Reading a WAV file's header fields from its bytes, without libsndfile, so
// the tests see what another program reading the take would see.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace lemtaro::testing {

/// The fields of a WAV file's "fmt " chunk and the size of its "data" chunk.
struct wav_header {
  std::uint16_t format_tag = 0, channels = 0, block_align = 0, bits = 0;
  std::uint32_t rate = 0, byte_rate = 0, data_bytes = 0;
  std::uint32_t riff_size = 0;
};

template <typename T>
T little_endian(const std::string& bytes, std::size_t at) {
  T value{};
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    value |= static_cast<T>(static_cast<unsigned char>(bytes.at(at + i))) << (8 * i);
  }
  return value;
}

/// Walks the RIFF chunks; fails the test when the file is not a well-formed
/// RIFF WAVE file with a "fmt " chunk and a "data" chunk that ends the file.
inline wav_header parse_header(const std::string& bytes) {
  wav_header h;
  if (bytes.size() < 12) {
    ADD_FAILURE() << "not a WAV file: " << bytes.size() << " bytes";
    return h;
  }
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 4), "WAVE");
  h.riff_size = little_endian<std::uint32_t>(bytes, 4);
  bool have_fmt = false, have_data = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const auto size = little_endian<std::uint32_t>(bytes, at + 4);
    if (id == "fmt ") {
      h.format_tag = little_endian<std::uint16_t>(bytes, at + 8);
      h.channels = little_endian<std::uint16_t>(bytes, at + 10);
      h.rate = little_endian<std::uint32_t>(bytes, at + 12);
      h.byte_rate = little_endian<std::uint32_t>(bytes, at + 16);
      h.block_align = little_endian<std::uint16_t>(bytes, at + 20);
      h.bits = little_endian<std::uint16_t>(bytes, at + 22);
      have_fmt = true;
    } else if (id == "data") {
      h.data_bytes = size;
      EXPECT_EQ(at + 8 + size, bytes.size()) << "the data chunk does not end the file";
      have_data = true;
    }
    at += 8 + size + (size & 1);
  }
  EXPECT_TRUE(have_fmt) << "no fmt chunk";
  EXPECT_TRUE(have_data) << "no data chunk";
  EXPECT_EQ(h.riff_size + 8, bytes.size());
  return h;
}

/// The raw bytes of the "data" chunk.
inline std::string data_bytes(const std::string& bytes) {
  return bytes.substr(bytes.size() - parse_header(bytes).data_bytes);
}

/// Checks that `bytes` are a mono WAV file of `frames` samples at `rate`:
/// 16-bit PCM for format tag 1, 32-bit IEEE float for format tag 3.
inline void expect_mono_wav(const std::string& bytes, std::uint16_t format_tag, std::uint32_t rate,
                            std::size_t frames) {
  const std::uint16_t bytes_per_sample = format_tag == 1 ? 2 : 4;
  const wav_header h = parse_header(bytes);
  EXPECT_EQ(h.format_tag, format_tag);
  EXPECT_EQ(h.channels, 1);
  EXPECT_EQ(h.rate, rate);
  EXPECT_EQ(h.bits, 8 * bytes_per_sample);
  EXPECT_EQ(h.block_align, bytes_per_sample);
  EXPECT_EQ(h.byte_rate, rate * bytes_per_sample);
  EXPECT_EQ(h.data_bytes, frames * bytes_per_sample) << "frames";
}

}  // namespace lemtaro::testing
