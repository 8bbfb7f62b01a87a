#pragma once
// The ".qve" file: an export container sealed with AES-256-GCM under a key derived from a
// passphrase (PBKDF2-HMAC-SHA256). Everything before the sealed bytes is authenticated with them,
// so any changed byte, a wrong passphrase or a cut file is refused as a whole. Its layout is in
// qve_head.h.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/sealgen/qve_head.h"

namespace fb::sealgen {

struct QveHeader {
  std::uint32_t rounds = 0;
  std::span<const std::uint8_t> salt;
  std::span<const std::uint8_t> nonce;
  std::span<const std::uint8_t> sealed;  // without the tag
  std::span<const std::uint8_t> tag;
};

// The parts of a file, or nullopt when it is not one (signature, size, rounds out of range).
std::optional<QveHeader> ParseQve(std::span<const std::uint8_t> file);

// Seals container bytes; empty when the passphrase is empty or the crypto library fails.
std::vector<std::uint8_t> SealQve(std::span<const std::uint8_t> container, std::string_view passphrase,
                                  std::uint32_t rounds = kQveRounds);

// The container sealed in file, or nullopt when the file is malformed, the passphrase is empty or
// wrong, or any byte was changed.
std::optional<std::vector<std::uint8_t>> OpenQve(std::span<const std::uint8_t> file,
                                                 std::string_view passphrase);
// The same in the file's own bytes, with no second buffer of its size: on success the container
// is at the front and *length is its length; on failure every byte of file is wiped.
bool OpenQveInPlace(std::span<std::uint8_t> file, std::string_view passphrase, std::size_t* length);

// The first first.size() and the last last.size() bytes of the container sealed in a file of
// length bytes, from the file's head (its header, then as many bytes as first takes) and its tail
// (as many bytes as last takes, then the tag) alone, so that a host can judge what the container
// states before it reads the file whole. Nothing is authenticated here: a wrong passphrase or a
// forged file gives other bytes, which only OpenQve tells. False when the head is not a sealed
// file's, the spans do not fit the file, or the passphrase is empty.
bool PeekQve(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail, std::uint64_t length,
             std::string_view passphrase, std::span<std::uint8_t> first, std::span<std::uint8_t> last);

}  // namespace fb::sealgen
