// The programmer's own flash (command 0x2C): sector erase, read, write, and a region written with
// read-back.

#include <algorithm>
#include <vector>

#include "fusebay/link/basic_comm.h"
#include "fusebay/link/firmware_file.h"

namespace fb {

namespace {

// Each operation fills one command packet, hands it to the link and turns any error code into
// false, so a caller learns that a step failed but not why. Reads and writes share one packet
// layout and differ in the pipe byte, while erase has a layout of its own. WriteFlashRegion chains
// erase, write and read-back and compares the result with the source.
constexpr std::uint8_t kCmdFlash = 0x2C;
constexpr std::uint8_t kEraseSub = 0x02;
constexpr int kEraseMs = 2000;
constexpr int kReadMs = 1000;
constexpr int kWriteMs = 4000;
constexpr int kWriteAttempts = 3;

// Low byte first: 0x00012000 is stored as 00 20 01 00.
void PutU32(tgCommandPacket& packet, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) packet[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// 00 68 2C 01 <pipe> 00 08 00, length, address.
tgCommandPacket TransferCommand(std::uint8_t pipe, std::uint32_t length, std::uint32_t address) {
  tgCommandPacket packet{};
  packet[1] = link::kCommandMark;
  packet[2] = kCmdFlash;
  packet[3] = 1;
  packet[4] = pipe;
  packet[6] = 8;
  PutU32(packet, 8, length);
  PutU32(packet, 12, address);
  return packet;
}

}  // namespace

// The address follows the sub code directly, at byte 9. Byte 6 counts those 5 bytes, and with the
// 8 before them 13 go out.
bool CBasicComm::EraseFlash(std::uint32_t address) {
  tgCommandPacket packet{};
  packet[1] = link::kCommandMark;
  packet[2] = kCmdFlash;
  packet[6] = 5;
  packet[8] = kEraseSub;
  PutU32(packet, 9, address);
  tgStatusPacket status{};
  return Transact(DeviceIndex, packet, status, 13, kEraseMs) == ec::Ok;
}

// A null destination is accepted only together with length 0.
bool CBasicComm::ReadFlash(std::uint32_t address, int length, std::uint8_t* destination) {
  if (length < 0 || (length > 0 && !destination)) return false;
  tgCommandPacket packet = TransferCommand(link::kPipeBulkIn, static_cast<std::uint32_t>(length), address);
  tgStatusPacket status{};
  return TransactRead(DeviceIndex, packet, std::span(destination, static_cast<std::size_t>(length)),
                      status, 16, kReadMs) == ec::Ok;
}

bool CBasicComm::WriteFlash(std::uint32_t address, int length, const std::uint8_t* source) {
  if (length < 0 || (length > 0 && !source)) return false;
  tgCommandPacket packet = TransferCommand(link::kPipeBulkOut, static_cast<std::uint32_t>(length), address);
  tgStatusPacket status{};
  return TransactWrite(DeviceIndex, packet, std::span(source, static_cast<std::size_t>(length)),
                       status, 16, kWriteMs) == ec::Ok;
}

bool CBasicComm::WriteFlashRegion(std::uint32_t address, int length, bool erase,
                                  const std::uint8_t* data) {
  if (length < 0 || (length > 0 && !data)) return false;
  // Erased flash reads 0xFF: the tail need not be sent.
  const int n = LastUsedByte(std::span(data, static_cast<std::size_t>(length)), length - 1) + 1;
  // Held over all attempts, so that no other user of the link gets between the erase, the write
  // and the read-back.
  auto lock = LockLink();
  std::vector<std::uint8_t> back(static_cast<std::size_t>(n));
  // Only a mismatch in the read-back leads to another attempt, with a new erase if one was asked
  // for. A failed transfer ends the call at once.
  for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
    if (erase && !EraseFlash(address)) return false;
    if (!WriteFlash(address, n, data) || !ReadFlash(address, n, back.data())) return false;
    if (std::equal(back.begin(), back.end(), data)) return true;
  }
  return false;
}

}  // namespace fb
