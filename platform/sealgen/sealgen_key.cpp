/*
 * Finds the per-user key file from the environment and reads the passphrase from its first line.
 * Whatever goes wrong on the way ends in an empty string, which the key derivation refuses.
 */
#include "platform/sealgen/sealgen_key.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace fb::sealgen {

namespace {

constexpr std::size_t kLongestKeyFile = 4096;

}  // namespace

std::filesystem::path SealgenKeyFile(const char* xdgConfigHome, const char* home) {
  // Only absolute base folders count; a relative one is ignored.
  if (xdgConfigHome && *xdgConfigHome == '/') return std::filesystem::path(xdgConfigHome) / "fusebay" / kSealgenKeyFile;
  if (home && *home == '/') return std::filesystem::path(home) / ".config" / "fusebay" / kSealgenKeyFile;
  return {};
}

std::string ReadSealgenKey(const std::filesystem::path& file) {
  if (file.empty()) return {};
  // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps a FIFO
  // from blocking the open.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat st {};
  // One byte over the limit, so a file that grew after fstat gives 4097 bytes and is refused.
  std::array<char, kLongestKeyFile + 1> buffer;
  ssize_t got = -1;
  // Asked of the open descriptor, so the answers hold for the very file that is read. Mode 0600
  // passes, 0640 does not.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
      (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 && st.st_size <= static_cast<off_t>(kLongestKeyFile)) {
    std::size_t total = 0;
    for (ssize_t n; total < buffer.size() && (n = ::read(fd, buffer.data() + total, buffer.size() - total)) > 0;)
      total += static_cast<std::size_t>(n);
    got = static_cast<ssize_t>(total);
  }
  ::close(fd);
  std::string key;
  if (got > 0 && static_cast<std::size_t>(got) <= kLongestKeyFile) {
    std::size_t end = 0;
    while (end < static_cast<std::size_t>(got) && buffer[end] != '\n' && buffer[end] != '\r') ++end;
    key.assign(buffer.data(), end);
  }
  OPENSSL_cleanse(buffer.data(), buffer.size());
  return key;
}

std::string ReadSealgenKey() {
  return ReadSealgenKey(SealgenKeyFile(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
}

}  // namespace fb::sealgen
