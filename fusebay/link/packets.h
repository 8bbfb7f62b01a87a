#pragma once
// The 64-byte packets and the constants of the programmer's command protocol.

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/firmware_frames.h"

namespace fb {

using tgCommandPacket = frames::CommandPacket;
using tgStatusPacket = std::array<std::uint8_t, 64>;

namespace link {

inline constexpr int kPacketSize = 64;

// Pipes of the programmer.
inline constexpr int kPipeStatus = 0;
inline constexpr int kPipeBulkIn = 1;
inline constexpr int kPipeCommand = 2;
inline constexpr int kPipeBulkOut = 3;

// The frames Fusebay shares with the Wirebus layer and the simulated programmer.
using frames::DataCommand;
using frames::kCmdControl;
using frames::kCmdQuery;
using frames::kCmdResync;
using frames::kCommandMark;
using frames::PutLe32;
inline constexpr std::uint8_t kCmdVersionBlock = 0x22;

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

}  // namespace link
}  // namespace fb
