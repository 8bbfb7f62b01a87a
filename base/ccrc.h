#pragma once
// The 32-bit shift-register signature that LPC900 chips report as the CRC of their flash. The
// program uses it wherever it needs a 32-bit check value: buffer CRCs, project files, firmware
// stamps and offline images.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace fb {

class CCRC {
 public:
  static constexpr std::uint32_t kPolynomial = 0x00400007;

  CCRC() = default;

  // Signature of count bytes, stored most significant byte first. Every call starts from a
  // cleared register, so calls do not chain.
  void Calculate(const std::uint8_t* data, std::size_t count, std::uint8_t result[4]);

  // The same signature as a number.
  static std::uint32_t Signature(std::span<const std::uint8_t> data);
  // The signature of A followed by B from the signatures of A and of B alone (B's length in
  // bytes), so that parts of a long run can be signed apart.
  static std::uint32_t Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);
  // The plain one-bit-per-step register, kept as the reference the fast form is tested against.
  static std::uint32_t SignatureBitwise(std::span<const std::uint8_t> data);
  // A signature as the window and the project files show it: "12 AB 00 FF".
  static std::string Text(std::uint32_t signature);

 private:
  std::uint32_t register_ = 0;
};

}  // namespace fb
