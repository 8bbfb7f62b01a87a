/*
 * Seals an export container into a ".qve" file and opens it again, whole or just at its two ends.
 * Both directions derive the AES key from the passphrase and the salt and rounds in the header,
 * then feed the header to GCM as additional data before the container, so the tag covers both.
 * OpenQve works on a copy through OpenQveInPlace, which checks the tag last. PeekQve needs no
 * whole file: it runs the same key stream in plain counter mode and so cannot check the tag.
 */
#include "platform/sealgen/qve_file.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace fb::sealgen {

namespace {

constexpr std::size_t kKeySize = 32;

// The derived key, wiped when it goes.
struct Key {
  std::array<unsigned char, kKeySize> bytes{};
  // A plain memset before the end of an object's life may be optimized away; OPENSSL_cleanse is
  // not.
  ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// The cast of rounds to int relies on the callers, which have held it to kQveMaxRounds. An empty
// passphrase is refused here, for sealing, opening and peeking alike.
bool Derive(std::string_view passphrase, std::span<const std::uint8_t> salt, std::uint32_t rounds,
            Key& key) {
  if (passphrase.empty() || passphrase.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return false;
  return PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()), salt.data(),
                           static_cast<int>(salt.size()), static_cast<int>(rounds), EVP_sha256(),
                           static_cast<int>(key.bytes.size()), key.bytes.data()) == 1;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The counterpart of QveRoundsOf: 200000 is 0x00030D40 and is stored as 40 0D 03 00.
void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The crypto library takes int lengths.
bool FitsInt(std::size_t n) { return n <= static_cast<std::size_t>(std::numeric_limits<int>::max()); }

// The sealed bytes at offset of the sealed part, decrypted alone: the mode's counter for block i
// of the sealed part is the nonce followed by i + 2 (big-endian), as it is for a 12-byte nonce.
bool DecryptAt(const Key& key, std::span<const std::uint8_t> nonce, std::uint64_t offset,
               std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  if (in.empty()) return true;
  // GCM keeps counter value 1 for the tag, so the data starts at 2. The counter field has 32 bits,
  // hence the limit below.
  const std::uint64_t block = offset / 16 + 2;
  if (block > std::numeric_limits<std::uint32_t>::max() || !FitsInt(in.size())) return false;
  std::array<std::uint8_t, 16> counter{};
  std::memcpy(counter.data(), nonce.data(), kQveNonceSize);
  for (int i = 0; i < 4; ++i) counter[12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(block >> (24 - 8 * i));
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::array<std::uint8_t, 16> skipped{};
  // Counter mode can start only on a block. For offset 20 the counter is 20 / 16 + 2 = 3 and skip
  // is 4: four dummy bytes use up the key stream before the wanted byte.
  const int skip = static_cast<int>(offset % 16);
  int n = 0;
  return ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, key.bytes.data(), counter.data()) == 1 &&
         (skip == 0 || EVP_DecryptUpdate(ctx.get(), skipped.data(), &n, skipped.data(), skip) == 1) &&
         EVP_DecryptUpdate(ctx.get(), out.data(), &n, in.data(), static_cast<int>(in.size())) == 1;
}

}  // namespace

std::optional<QveHeader> ParseQve(std::span<const std::uint8_t> file) {
  // Must come first: it guarantees at least kQveOverhead bytes, without which the sizes below
  // would wrap. In a file of 1000 bytes the sealed part is 948 bytes from 36 and the tag starts at
  // 984. The spans point into file and last no longer than its bytes.
  if (!QveHeadFits(file, file.size()) || !FitsInt(file.size())) return std::nullopt;
  QveHeader h;
  h.rounds = QveRoundsOf(file);
  h.salt = file.subspan(8, kQveSaltSize);
  h.nonce = file.subspan(8 + kQveSaltSize, kQveNonceSize);
  h.sealed = file.subspan(kQveHeaderSize, file.size() - kQveOverhead);
  h.tag = file.subspan(file.size() - kQveTagSize);
  return h;
}

std::vector<std::uint8_t> SealQve(std::span<const std::uint8_t> container, std::string_view passphrase,
                                  std::uint32_t rounds) {
  // Rounds outside this range would make a file that ParseQve refuses.
  if (rounds < kQveMinRounds || rounds > kQveMaxRounds || !FitsInt(container.size() + kQveOverhead))
    return {};
  std::vector<std::uint8_t> file(container.size() + kQveOverhead);
  std::memcpy(file.data(), kQveMagic, sizeof kQveMagic);
  PutLe32(file.data() + 4, rounds);
  // Salt and nonce adjoin, so one call fills both. They must be new for each file, as GCM fails
  // when a key and nonce are used twice.
  if (RAND_bytes(file.data() + 8, static_cast<int>(kQveSaltSize + kQveNonceSize)) != 1) return {};
  Key key;
  if (!Derive(passphrase, std::span(file.data() + 8, kQveSaltSize), rounds, key)) return {};
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int n = 0;
  std::uint8_t* out = file.data() + kQveHeaderSize;
  // The order matters: cipher, nonce length, then key and nonce. The update without an output
  // buffer authenticates the header and must precede the container's. The tag can be fetched only
  // after the final call, which adds no bytes in this mode.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kQveNonceSize), nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes.data(), file.data() + 8 + kQveSaltSize) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &n, file.data(), static_cast<int>(kQveHeaderSize)) != 1 ||
      (!container.empty() &&
       EVP_EncryptUpdate(ctx.get(), out, &n, container.data(), static_cast<int>(container.size())) != 1) ||
      EVP_EncryptFinal_ex(ctx.get(), out + container.size(), &n) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kQveTagSize),
                          file.data() + file.size() - kQveTagSize) != 1)
    return {};
  return file;
}

bool OpenQveInPlace(std::span<std::uint8_t> file, std::string_view passphrase, std::size_t* length) {
  const auto h = ParseQve(file);
  if (!h) return false;
  Key key;
  if (!Derive(passphrase, h->salt, h->rounds, key)) return false;
  // The nonce and the header (authenticated) go in before the container moves over them.
  std::array<std::uint8_t, kQveTagSize> tag;
  // The control call that sets the tag takes a non-const pointer, while h->tag is a read-only
  // view.
  std::memcpy(tag.data(), h->tag.data(), tag.size());
  const std::size_t sealed = h->sealed.size();
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int n = 0;
  bool opened =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kQveNonceSize), nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes.data(), h->nonce.data()) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &n, file.data(), static_cast<int>(kQveHeaderSize)) == 1;
  // A piece at a time through a small buffer and down to its place at the front: the container
  // never needs a second buffer of its size. A piece lands only on sealed bytes already read.
  std::array<std::uint8_t, 64 * 1024> piece;
  // With 100000 sealed bytes the pieces are 65536 and 34464. The first is read from 36 to 65571
  // and written to 0 to 65535, so writing stays 36 bytes behind reading.
  for (std::size_t at = 0; opened && at < sealed; at += piece.size()) {
    const std::size_t count = std::min(piece.size(), sealed - at);
    opened = EVP_DecryptUpdate(ctx.get(), piece.data(), &n, file.data() + kQveHeaderSize + at,
                               static_cast<int>(count)) == 1 &&
             static_cast<std::size_t>(n) == count;
    if (opened) std::memcpy(file.data() + at, piece.data(), count);
  }
  std::uint8_t end[16];
  // The final call compares the tag; until it succeeds the bytes at the front are unproven. It
  // writes no data, but needs a place to point to.
  opened = opened &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()), tag.data()) == 1 &&
           EVP_DecryptFinal_ex(ctx.get(), end, &n) == 1;
  OPENSSL_cleanse(piece.data(), piece.size());
  if (!opened) {
    // Nothing of a refused file leaves here, not even the bytes decrypted before the tag check.
    OPENSSL_cleanse(file.data(), file.size());
    return false;
  }
  *length = sealed;
  return true;
}

std::optional<std::vector<std::uint8_t>> OpenQve(std::span<const std::uint8_t> file,
                                                 std::string_view passphrase) {
  std::vector<std::uint8_t> container(file.begin(), file.end());
  std::size_t length = 0;
  if (!OpenQveInPlace(container, passphrase, &length)) return std::nullopt;
  // Behind the container the buffer still holds leftover sealed bytes and the tag.
  container.resize(length);
  return container;
}

bool PeekQve(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail, std::uint64_t length,
             std::string_view passphrase, std::span<std::uint8_t> first, std::span<std::uint8_t> last) {
  if (!QveHeadFits(head, length) || head.size() != kQveHeaderSize + first.size() ||
      tail.size() != last.size() + kQveTagSize)
    return false;
  const std::uint64_t sealed = length - kQveOverhead;
  // Keeps sealed - last.size() below from wrapping. In a short container the two ranges may
  // overlap.
  if (first.size() > sealed || last.size() > sealed) return false;
  Key key;
  if (!Derive(passphrase, head.subspan(8, kQveSaltSize), QveRoundsOf(head), key)) return false;
  const std::span<const std::uint8_t> nonce = head.subspan(8 + kQveSaltSize, kQveNonceSize);
  // For a file of 1052 bytes the container has 1000; a last of 32 bytes starts at offset 968,
  // which is counter 62 with 8 bytes skipped.
  return DecryptAt(key, nonce, 0, head.subspan(kQveHeaderSize), first) &&
         DecryptAt(key, nonce, sealed - last.size(), tail.first(last.size()), last);
}

}  // namespace fb::sealgen
