#pragma once
// The operation codes of an operation list, and the list itself: 32 codes, ended by the first
// kOperationListEnd; a list that holds 32 codes has no end marker.

#include <array>
#include <cstdint>

namespace fb {

enum OperationCode : std::uint32_t {
  opReadId = 0,
  opErase = 1,
  opRead = 2,
  opBlank = 3,
  opProgram = 4,
  opVerify = 5,
  opUnProtect = 6,
  opProtect = 7,
};

inline constexpr int kOperationListSize = 32;
inline constexpr std::uint32_t kOperationListEnd = 255;
using OperationCodes = std::array<std::uint32_t, kOperationListSize>;

}  // namespace fb
