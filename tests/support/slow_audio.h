// A microphone and a loudspeaker that keep (roughly) real time, for tests
// that need a take in progress: the file-backed ALSA device reads from and
// writes to named pipes, fed and drained slowly by threads.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "core/regular_file.h"
#include "support/fake_audio.h"

namespace lemtaro::testing {

/// A microphone and a loudspeaker that keep (roughly) real time: the ALSA
/// file device reads from and writes to named pipes, fed and drained slowly
/// by threads, so capture and playback take a while as with real devices.
struct slow_audio {
  /// Makes the pipes and, unless `start_now` is false (start() then), the
  /// threads: a test that forks a capturing child starts them afterwards,
  /// so that it never forks a process with threads.
  slow_audio(std::string said_bytes, std::size_t chunk_bytes, std::chrono::milliseconds pause,
             bool start_now = true)
      : audio(), said(std::move(said_bytes)), chunk_bytes(chunk_bytes), pause(pause) {
    std::signal(SIGPIPE, SIG_IGN);
    std::filesystem::remove(audio.said);
    mkfifo(audio.said.c_str(), 0600);
    mkfifo(audio.played.c_str(), 0600);
    if (start_now) start();
  }
  ~slow_audio() {
    stop = true;
    // Lets the microphone thread out of its open() should nothing have read;
    // closed once the threads, declared after it, are joined.
    unblock = file_descriptor(open(audio.said.c_str(), O_RDONLY | O_NONBLOCK));
  }
  slow_audio(const slow_audio&) = delete;
  slow_audio& operator=(const slow_audio&) = delete;

  void start() {
    microphone = std::jthread([this] {
      // ALSA opens the microphone once to probe it and closes it unread, then
      // opens it again to record: a write in between finds no reader. Wait
      // for the next reader (keeping the pipe open) and go on.
      int fd = open(audio.said.c_str(), O_WRONLY);
      for (std::size_t at = 0; fd >= 0 && at < said.size() && !stop;) {
        ssize_t n = write(fd, said.data() + at, std::min(chunk_bytes, said.size() - at));
        if (n < 0 && errno == EPIPE) {
          int next = open(audio.said.c_str(), O_WRONLY);
          close(fd);
          fd = next;
          continue;
        }
        if (n < 0) break;
        at += static_cast<std::size_t>(n);
        std::this_thread::sleep_for(pause);
      }
      if (fd >= 0) close(fd);
    });
    loudspeaker = std::jthread([this] {
      int fd = open(audio.played.c_str(), O_RDONLY | O_NONBLOCK);
      fcntl(fd, F_SETPIPE_SZ, 4096);  // the player waits for us, not for the pipe
      std::string buffer(chunk_bytes, '\0');
      while (!stop) {
        ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n > 0) played.append(buffer.data(), static_cast<std::size_t>(n));
        std::this_thread::sleep_for(n > 0 ? pause / 4 : std::chrono::milliseconds(5));
      }
      close(fd);
    });
  }

  fake_audio audio;
  std::string said, played;
  std::size_t chunk_bytes;
  std::chrono::milliseconds pause;
  std::atomic<bool> stop{false};
  file_descriptor unblock;
  std::jthread microphone, loudspeaker;
};

}  // namespace lemtaro::testing
