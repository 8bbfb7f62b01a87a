#pragma once
// The code the authentication chips work with: one SHA-1 compression (FIPS 180) of a 64-byte
// block from the standard initial values. The result is not a digest: it is the five working
// variables after the 80 steps, without the initial values added, in the order E, D, C, B, A,
// each least significant byte first.

#include <cstdint>
#include <span>

namespace fb {

inline constexpr std::size_t kSha1BlockBytes = 64;
inline constexpr std::size_t kSha1CodeBytes = 20;

void Sha1Transform(std::span<const std::uint8_t, kSha1BlockBytes> block,
                   std::span<std::uint8_t, kSha1CodeBytes> out);

// Clears a copy of secret bytes in a way the compiler keeps.
void WipeSecret(std::span<std::uint8_t> bytes);

// Clears the bytes when it goes out of scope, however the scope is left.
class SecretWipe {
 public:
  explicit SecretWipe(std::span<std::uint8_t> bytes) : bytes_(bytes) {}
  ~SecretWipe() { WipeSecret(bytes_); }
  SecretWipe(const SecretWipe&) = delete;
  SecretWipe& operator=(const SecretWipe&) = delete;

 private:
  std::span<std::uint8_t> bytes_;
};

}  // namespace fb
