#pragma once
// The commands our Wirebus layer sends and the programmer's firmware (here: the simulator)
// answers. Command packets as on the rest of the link: byte 1 0x68, byte 2 the code, bytes 3/4
// the data phase (1, pipe), bytes 6..7 the parameter length, parameters from byte 8 (numbers
// little-endian). Data phases carry length and address/sector as two 32-bit parameters.
//
// Header only and free of dependencies: the simulator includes it too.

#include <cstddef>
#include <cstdint>

namespace fb::wirebus {

inline constexpr std::uint8_t kCmdSysCheck = 0x10;     // param 0: query; reply text in the status
inline constexpr std::uint8_t kCmdEepromRead = 0x11;   // data in: length, address
inline constexpr std::uint8_t kCmdEepromWrite = 0x12;  // data out: length, address
inline constexpr std::uint8_t kCmdFlashId = 0x13;      // 4 ID bytes in the status
inline constexpr std::uint8_t kCmdFlashRead = 0x14;    // data in: length, byte address
inline constexpr std::uint8_t kCmdFlashWrite = 0x15;   // data out: length, byte address
inline constexpr std::uint8_t kCmdFlashErase = 0x16;   // params 0..3: byte address
inline constexpr std::uint8_t kCmdCfInit = 0x17;       // param 0: mode; 20-byte record in the status
inline constexpr std::uint8_t kCmdCfRead = 0x18;       // data in: length, first sector
inline constexpr std::uint8_t kCmdCfWrite = 0x19;      // data out: length, first sector
inline constexpr std::uint8_t kCmdControl = 0x21;      // the status light: {1, state}

inline constexpr std::uint8_t kQueryModel = 4;
inline constexpr std::uint8_t kQueryUnitText = 5;

inline constexpr std::size_t kEepromSize = 8192;
inline constexpr std::size_t kMaxFlashCall = 0x10000;  // 64 KiB a call
inline constexpr std::size_t kMaxCfCall = 0x20000;     // 128 KiB a call
inline constexpr std::size_t kCfSector = 512;
inline constexpr std::uint32_t kSmallSectorTop = 0x10000;  // 8 KiB flash sectors below, 64 KiB above
inline constexpr std::uint32_t kSmallSector = 0x2000;
inline constexpr std::uint32_t kLargeSector = 0x10000;

inline constexpr std::uint8_t kFlashId4M = 0xF9;
inline constexpr std::uint8_t kFlashId1M = 0x5B;

// The card record of kCmdCfInit.
inline constexpr std::size_t kAtaDeviceSize = 20;
inline constexpr std::uint8_t kCfNoCard = 0xA1;     // byte 0 of the presence check without a card
inline constexpr std::uint8_t kCfCardReady = 0x50;  // byte 0 when a card answered

inline constexpr std::uint8_t kStatusMediumFailed = 0xE1;

// Flash bytes a FLASH ID stands for (0: not a known part).
inline constexpr std::uint32_t FlashBytesOf(std::uint8_t id) {
  return id == kFlashId4M ? 1u << 22 : id == kFlashId1M ? 1u << 20 : 0u;
}

// The start of the erase sector that holds address, and its size.
inline constexpr std::uint32_t EraseSectorSize(std::uint32_t address) {
  return address < kSmallSectorTop ? kSmallSector : kLargeSector;
}

}  // namespace fb::wirebus
