#pragma once
// The programmer's side of the wire: 64-byte command and status packets as the firmware sees them.

#include <array>
#include <cstdint>

namespace fb::sim {

inline constexpr int kPacketSize = 64;
using Packet = std::array<std::uint8_t, kPacketSize>;

enum Pipe : int { kStatusPipe = 0, kBulkInPipe = 1, kCommandPipe = 2, kBulkOutPipe = 3 };

inline constexpr std::uint8_t kCommandMark = 0x68;   // byte 1 of every command and ordinary status
inline constexpr std::uint8_t kFrameCarrier = 0xFF;  // byte 4 of a command that carries a frame
inline constexpr std::uint8_t kFrameMark = 0x12;     // byte 0 of a frame and of its reply

inline constexpr std::uint8_t kStatusDone = 0xA0;
inline constexpr std::uint8_t kStatusAccepted = 0xAA;
inline constexpr std::uint8_t kStatusRefused = 0xA5;

// One command packet received on pipe 2.
struct Command {
  Packet raw{};

  std::uint8_t Seq() const { return raw[0]; }
  std::uint8_t Code() const { return raw[2]; }
  bool HasDataPhase() const { return raw[3] == 1; }
  std::uint8_t DataPipe() const { return raw[4]; }
  bool IsFrameCarrier() const { return raw[4] == kFrameCarrier; }
  std::uint16_t ParamLength() const {
    return static_cast<std::uint16_t>(raw[6] | (raw[7] << 8));
  }
  // Parameter byte i (packet byte 8 + i); 0 past the packet.
  std::uint8_t Param(int i) const { return i >= 0 && i < kPacketSize - 8 ? raw[8 + i] : 0; }
  std::uint16_t ParamU16(int i) const {
    return static_cast<std::uint16_t>(Param(i) | (Param(i + 1) << 8));
  }
  std::uint32_t ParamU32(int i) const {
    return static_cast<std::uint32_t>(Param(i)) | (static_cast<std::uint32_t>(Param(i + 1)) << 8) |
           (static_cast<std::uint32_t>(Param(i + 2)) << 16) |
           (static_cast<std::uint32_t>(Param(i + 3)) << 24);
  }
};

}  // namespace fb::sim
