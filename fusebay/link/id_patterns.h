#pragma once
// The one rule by which a chip's ID bytes match the record's ID patterns: the read-ID of both
// protocols, the LPC900 tools and the offline project's check-ID step all follow it. A pattern
// entry is a byte value with wildcard flags ("x5": any high digit, then 5; "6x": 6, then any low
// digit; "xx": any byte). Byte j of a pattern of c bytes weighs c - j; a pattern matches when the
// bytes it misses weigh no more than the chip's tolerance.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fusebay/link/basic_info.h"

namespace fb {

// Every digit of the entry that is not a wildcard equals the byte's.
bool IdByteMatches(int entry, std::uint8_t byte);

// How much a pattern may miss: nothing for an MCU or a record of one or two patterns; the last
// byte with three or four patterns; bytes weighing 3 in all with more.
int IdTolerance(const CBasicInfo& chip);

bool IdPatternMatches(const tgIdPattern& pattern, std::span<const std::uint8_t> id, int tolerance);

// One of the record's patterns matches the ID.
bool IdMatches(const CBasicInfo& chip, std::span<const std::uint8_t> id);

// The LPC900 family's ID check: the first three bytes of the record's first pattern, without
// tolerance, against the three ID bytes of the chip's configuration.
inline constexpr std::size_t kLpc900IdBytes = 3;
tgIdPattern Lpc900IdPattern(const CBasicInfo& chip);

// The same rule in the form an offline step checks it: the reply's bytes from skip, length of
// them, equal one of the patterns (each length bytes). length 0 takes every ID.
struct StoredIdCheck {
  std::size_t skip = 0;
  std::size_t length = 0;
  std::vector<std::vector<std::uint8_t>> patterns;
};

// The check for these patterns; nullopt when its patterns need more than room bytes (a wildcard
// digit stands for sixteen patterns, a wildcard byte inside the compared bytes for 256).
std::optional<StoredIdCheck> StoredIdCheckOf(std::span<const tgIdPattern> patterns, int tolerance, std::size_t room);

}  // namespace fb
