// The library's second export: a look at the sealed container's first and last bytes before the
// host reads the file whole. A host works without it, reading every file whole.

#include <openssl/crypto.h>

#include <cstdint>
#include <span>

#include "platform/sealgen/qve_file.h"
#include "platform/sealgen/sealgen_key.h"

// head: the file's first head_length bytes; tail: its last tail_length bytes; first and last take
// the container's first head_length - 36 and last tail_length - 16 bytes. 1 when they were
// decrypted (unauthenticated: only Sealgen tells a wrong passphrase or a forged file).
extern "C" __attribute__((visibility("default"))) int SealgenPeek(const std::uint8_t* head, std::int32_t head_length,
                                                                 const std::uint8_t* tail, std::int32_t tail_length,
                                                                 std::int64_t file_length, std::uint8_t* first,
                                                                 std::uint8_t* last) {
  using namespace fb::sealgen;
  if (!head || !tail || !first || !last || head_length < static_cast<std::int32_t>(kQveHeaderSize) ||
      tail_length < static_cast<std::int32_t>(kQveTagSize) || file_length < 0)
    return 0;
  try {
    std::string key = ReadSealgenKey();
    const auto h = static_cast<std::size_t>(head_length), t = static_cast<std::size_t>(tail_length);
    const bool peeked = PeekQve(std::span(head, h), std::span(tail, t), static_cast<std::uint64_t>(file_length), key,
                                std::span(first, h - kQveHeaderSize), std::span(last, t - kQveTagSize));
    OPENSSL_cleanse(key.data(), key.size());
    return peeked ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
