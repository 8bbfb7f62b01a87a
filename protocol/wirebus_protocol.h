#pragma once
// What our Wirebus layer sends and the programmer's firmware (here: the simulator) answers. Every
// operation the firmware has a documented frame for uses it (protocol/firmware_frames.h):
// the model name by query 0x27, the EEPROM by vendor request 0xA2, the programmer flash by 0x2C,
// the card's presence by 0x2B, the status light by 0x21. The rest are the frames of
// kUndocumentedFrames below (see README.md).
//
// Header only and free of dependencies: the simulator includes it too.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "protocol/firmware_frames.h"

namespace fb::wirebus {

// SysCheck's queries.
inline constexpr std::uint8_t kQueryModel = 4;
inline constexpr std::uint8_t kQueryUnitText = 5;

// The operations no description of the firmware gives a frame for.
enum class Undocumented : std::uint8_t { UnitText, FlashId, CardIdentify, CardRead, CardWrite };

struct UndocumentedFrame {
  Undocumented op;
  std::uint8_t code;
  std::uint8_t dataPipe;     // 0: no data phase; 1 in, 3 out: length and address follow
  std::uint8_t paramLength;
  std::uint8_t sub;          // parameter byte 0 of a frame without a data phase
};

// The one table of frames outside the firmware's documented set: Wirebus sends no other, and the
// simulated programmer answers no other. Each stays inside a documented command family (query,
// storage card, programmer flash) under a sub-code or data phase that family does not use.
inline constexpr UndocumentedFrame kUndocumentedFrames[] = {
    // Status: byte 6 n, the unit identification text in bytes 8..8+n-2 (as the model name).
    {Undocumented::UnitText, frames::kCmdQuery, 0, 1, 0x06},
    // Status: the flash part's four ID bytes from byte 8 (byte 1: 0xF9 4 MiB, 0x5B 1 MiB).
    {Undocumented::FlashId, frames::kCmdProgrammerFlash, 0, 1, 0x03},
    // Status: the 20-byte card record from byte 8.
    {Undocumented::CardIdentify, frames::kCmdStorageCard, 0, 1, 0x02},
    // Length in bytes and first 512-byte sector; the data on pipe 1 / 3 between two statuses.
    {Undocumented::CardRead, frames::kCmdStorageCard, frames::kDataIn, 8, 0},
    {Undocumented::CardWrite, frames::kCmdStorageCard, frames::kDataOut, 8, 0},
};

constexpr const UndocumentedFrame& FrameOf(Undocumented op) {
  for (const UndocumentedFrame& f : kUndocumentedFrames)
    if (f.op == op) return f;
  return kUndocumentedFrames[0];
}

// The table's operation a 64-byte command packet asks for, if any.
constexpr std::optional<Undocumented> MatchUndocumented(const std::uint8_t* packet) {
  const bool data = packet[3] == 1;
  const std::uint16_t params = static_cast<std::uint16_t>(packet[6] | packet[7] << 8);
  for (const UndocumentedFrame& f : kUndocumentedFrames) {
    if (packet[2] != f.code || params != f.paramLength || data != (f.dataPipe != 0)) continue;
    if (data ? packet[4] == f.dataPipe : packet[8] == f.sub) return f.op;
  }
  return std::nullopt;
}

inline constexpr std::size_t kEepromSize = 8192;
inline constexpr std::size_t kMaxFlashCall = 0x10000;  // 64 KiB a call
inline constexpr std::size_t kMaxCfCall = 0x20000;     // 128 KiB a call
inline constexpr std::size_t kCfSector = 512;
inline constexpr std::uint32_t kSmallSectorTop = 0x10000;  // 8 KiB flash sectors below, 64 KiB above
inline constexpr std::uint32_t kSmallSector = 0x2000;
inline constexpr std::uint32_t kLargeSector = 0x10000;

inline constexpr std::uint8_t kFlashId4M = 0xF9;
inline constexpr std::uint8_t kFlashId1M = 0x5B;

// The card record (CardIdentify; the presence check makes one from the card state).
inline constexpr std::size_t kAtaDeviceSize = 20;
inline constexpr std::uint8_t kCfNoCard = frames::kNoCard;  // byte 0 of the presence check without a card
inline constexpr std::uint8_t kCfCardReady = 0x50;          // byte 0 when a card answered

inline constexpr std::uint8_t kStatusMediumFailed = 0xE1;

// Flash bytes a FLASH ID stands for (0: not a known part).
inline constexpr std::uint32_t FlashBytesOf(std::uint8_t id) {
  return id == kFlashId4M ? 1u << 22 : id == kFlashId1M ? 1u << 20 : 0u;
}

// The size of the erase sector that holds address.
inline constexpr std::uint32_t EraseSectorSize(std::uint32_t address) {
  return address < kSmallSectorTop ? kSmallSector : kLargeSector;
}

}  // namespace fb::wirebus
