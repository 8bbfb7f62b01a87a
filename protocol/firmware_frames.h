#pragma once
// The command frames the programmer's firmware knows, as the host builds them: shared by
// Fusebay's device link, the Wirebus layer and the simulated programmer, so that all three put
// the same bytes on the wire. Header only.
//
// A command packet: byte 1 0x68, byte 2 the code, bytes 3/4 the data phase (1 and its pipe: 1 in,
// 3 out), bytes 6..7 the parameter length, parameters from byte 8 (numbers little-endian).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace fb::frames {

inline constexpr int kPacketBytes = 64;
using CommandPacket = std::array<std::uint8_t, kPacketBytes>;

inline constexpr std::uint8_t kCommandMark = 0x68;
inline constexpr std::uint8_t kDataIn = 1, kDataOut = 3;

// Command codes (byte 2).
inline constexpr std::uint8_t kCmdResync = 0x20;
inline constexpr std::uint8_t kCmdControl = 0x21;
inline constexpr std::uint8_t kCmdQuery = 0x27;
inline constexpr std::uint8_t kCmdStorageCard = 0x2B;
inline constexpr std::uint8_t kCmdProgrammerFlash = 0x2C;

// Sub-codes in parameter byte 0.
inline constexpr std::uint8_t kControlLight = 0x01;     // 0x21: {1, state}
inline constexpr std::uint8_t kQueryOvercurrent = 0x01;  // 0x27: byte 9 the tripped supplies (bit 0: 1, bit 1: 2)
inline constexpr std::uint8_t kQueryModelName = 0x04;   // 0x27: byte 6 n, the name in bytes 8..8+n-2
inline constexpr std::uint8_t kStorageCardState = 0x01;  // 0x2B: status byte 9 0xA1 with no card
inline constexpr std::uint8_t kFlashErase = 0x02;        // 0x2C: + the address, 4 bytes

inline constexpr std::size_t kCardStateByte = 9;
inline constexpr std::uint8_t kNoCard = 0xA1;

// The controller's boot EEPROM: vendor request 0xA2, value = address, pieces of at most 1 KiB.
inline constexpr int kEepromRequest = 0xA2;
inline constexpr int kEepromPiece = 1024;
inline constexpr int kEepromPieceMs = 1000;

// value little-endian at packet[at] .. packet[at + 3].
inline void PutLe32(CommandPacket& packet, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) packet[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A command without a data phase whose parameters are one sub-code.
inline CommandPacket SubCommand(std::uint8_t code, std::uint8_t sub) {
  CommandPacket packet{};
  packet[1] = kCommandMark;
  packet[2] = code;
  packet[6] = 1;
  packet[8] = sub;
  return packet;
}

// A command with a data phase: the opcode, the pipe the data goes on (1 in, 3 out), its length
// and an address in the eight parameter bytes.
inline CommandPacket DataCommand(int opcode, int pipe, std::uint32_t length, std::uint32_t address = 0) {
  CommandPacket packet{};
  packet[1] = kCommandMark;
  packet[2] = static_cast<std::uint8_t>(opcode);
  packet[3] = 1;
  packet[4] = static_cast<std::uint8_t>(pipe);
  packet[6] = 8;
  PutLe32(packet, 8, length);
  PutLe32(packet, 12, address);
  return packet;
}

// 00 68 2C 00 00 00 05 00 02 + address: erases the programmer flash sector that holds address.
inline CommandPacket FlashEraseCommand(std::uint32_t address) {
  CommandPacket packet = SubCommand(kCmdProgrammerFlash, kFlashErase);
  packet[6] = 5;
  PutLe32(packet, 9, address);
  return packet;
}

// count bytes of the controller's EEPROM from address (direction 1 out, 0 in), one vendor
// request per piece. False at the first piece that does not move whole. Usb: the USB layer's
// interface (a template, so that the frames stand below the layers that send them).
template <class Usb>
bool TransferEeprom(Usb& usb, int device, int address, int count, std::uint8_t* buffer, int direction) {
  for (int done = 0; done < count; done += kEepromPiece) {
    const int n = std::min(kEepromPiece, count - done);
    if (usb.Vendor_Request(device, kEepromRequest, address + done, 0, direction, n, buffer + done, kEepromPieceMs) != n)
      return false;
  }
  return true;
}

}  // namespace fb::frames
