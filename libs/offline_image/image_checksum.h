#pragma once
// The checksum of the bytes before the information block. A large image is signed in parts on
// worker threads that only read it, and the parts' signatures are combined.

#include <cstdint>
#include <span>

namespace fb::offline {

std::uint32_t ImageChecksum(std::span<const std::uint8_t> bytes);

}  // namespace fb::offline
