#pragma once
// The 64-byte packets and the constants of the programmer's command protocol.

#include <array>
#include <cstddef>
#include <cstdint>

namespace fb {

using tgCommandPacket = std::array<std::uint8_t, 64>;
using tgStatusPacket = std::array<std::uint8_t, 64>;

namespace link {

inline constexpr int kPacketSize = 64;

// Pipes of the programmer.
inline constexpr int kPipeStatus = 0;
inline constexpr int kPipeBulkIn = 1;
inline constexpr int kPipeCommand = 2;
inline constexpr int kPipeBulkOut = 3;

inline constexpr std::uint8_t kCommandMark = 0x68;
inline constexpr std::uint8_t kCmdResync = 0x20;
inline constexpr std::uint8_t kCmdControl = 0x21;
inline constexpr std::uint8_t kCmdVersionBlock = 0x22;
inline constexpr std::uint8_t kCmdQuery = 0x27;

inline constexpr std::uint8_t kStatusDone = 0xA0;
inline constexpr std::uint8_t kStatusAccepted = 0xAA;
inline constexpr std::uint8_t kStatusRefused = 0xA5;
inline constexpr std::uint8_t kStatusAborted = 0xA2;    // the programmer gave up a bulk transfer
inline constexpr std::uint8_t kBulkWriteReport = 0x78;  // byte 1: the end of a bulk transfer out

// Old-protocol frames: 0x12, opcode, length of the rest (payload and check byte), payload, check.
inline constexpr std::uint8_t kFrameMark = 0x12;
inline constexpr std::size_t kFrameHeader = 4;
inline constexpr std::uint8_t kFrameCarrierPipe = 0xFF;

inline constexpr int kVersionBlockSize = 128;

// value little-endian at packet[at] .. packet[at + 3].
inline void PutLe32(tgCommandPacket& packet, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) packet[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A command with a data phase: the opcode, the pipe the data goes on (1 in, 3 out), its length and
// a device address in the eight parameter bytes.
inline tgCommandPacket DataCommand(int opcode, int pipe, std::uint32_t length, std::uint32_t address = 0) {
  tgCommandPacket packet{};
  packet[1] = kCommandMark;
  packet[2] = static_cast<std::uint8_t>(opcode);
  packet[3] = 1;
  packet[4] = static_cast<std::uint8_t>(pipe);
  packet[6] = 8;
  PutLe32(packet, 8, length);
  PutLe32(packet, 12, address);
  return packet;
}

}  // namespace link
}  // namespace fb
