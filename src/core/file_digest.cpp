#include "core/file_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/message.h"

namespace lemtaro {

std::string file_sha256(const std::string& path) {
  // O_NONBLOCK so that opening a FIFO returns at once; fstat then refuses it.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw failure(message_id::cannot_read_file, {path, system_reason(errno)});
  struct closer {
    int fd;
    ~closer() { close(fd); }
  } closing{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0)
    throw failure(message_id::cannot_read_file, {path, system_reason(errno)});
  if (!S_ISREG(info.st_mode)) {
    throw failure(message_id::cannot_read_file, {path, message(message_id::reason_not_regular)});
  }
  const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> digest(EVP_MD_CTX_new(),
                                                                  EVP_MD_CTX_free);
  if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
    throw failure(message_id::cannot_read_file, {path, message(message_id::reason_no_memory)});
  }
  unsigned char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw failure(message_id::cannot_read_file, {path, system_reason(errno)});
    if (got == 0) break;
    EVP_DigestUpdate(digest.get(), buffer, static_cast<std::size_t>(got));
  }
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(digest.get(), sum, &length);
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += HEX[sum[i] >> 4];
    text += HEX[sum[i] & 15];
  }
  return text;
}

}  // namespace lemtaro
