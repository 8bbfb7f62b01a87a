// The programmer's own flash (command 0x2C): sector erase, read, write, and a region written with
// read-back.

#include <algorithm>
#include <vector>

#include "fusebay/link/firmware_updater.h"
#include "fusebay/link/firmware_file.h"

namespace fb {

namespace {

constexpr std::uint8_t kCmdFlash = frames::kCmdProgrammerFlash;
constexpr int kEraseMs = 2000;
constexpr int kReadMs = 1000;
constexpr int kWriteMs = 4000;
// Counts rounds that end in a read-back mismatch; a failed exchange is not tried again.
constexpr int kWriteAttempts = 3;

}  // namespace

bool CFirmwareUpdater::EraseFlash(std::uint32_t address) {
  tgCommandPacket packet = frames::FlashEraseCommand(address);
  tgStatusPacket status{};
  return transport_.Transact(state_.DeviceIndex(), packet, status, 13, kEraseMs) == ec::Ok;
}

bool CFirmwareUpdater::ReadFlash(std::uint32_t address, int length, std::uint8_t* destination) {
  // The sign is tested before the conversion to unsigned, where a length of -1 would become
  // 4294967295.
  if (length < 0 || (length > 0 && !destination)) return false;
  const auto n = static_cast<std::uint32_t>(length);
  tgCommandPacket packet = link::DataCommand(kCmdFlash, link::kPipeBulkIn, n, address);
  tgStatusPacket status{};
  return transport_.TransactRead(state_.DeviceIndex(), packet, std::span(destination, n), status, 16, kReadMs) == ec::Ok;
}

// Sends the data without erasing or checking it; WriteFlashRegion adds both.
bool CFirmwareUpdater::WriteFlash(std::uint32_t address, int length, const std::uint8_t* source) {
  if (length < 0 || (length > 0 && !source)) return false;
  const auto n = static_cast<std::uint32_t>(length);
  tgCommandPacket packet = link::DataCommand(kCmdFlash, link::kPipeBulkOut, n, address);
  tgStatusPacket status{};
  return transport_.TransactWrite(state_.DeviceIndex(), packet, std::span(source, n), status, 16, kWriteMs) == ec::Ok;
}

// One erase command goes out at the start address, however long the data is, so the region must
// lie within what that command clears. Data of 12 34 FF FF makes n 2, and only those two bytes are
// written and compared.
bool CFirmwareUpdater::WriteFlashRegion(std::uint32_t address, int length, bool erase,
                                  const std::uint8_t* data) {
  if (length < 0 || (length > 0 && !data)) return false;
  // Erased flash reads 0xFF: the tail need not be sent.
  const int n = LastUsedByte(std::span(data, static_cast<std::size_t>(length)), length - 1) + 1;
  auto lock = transport_.LockLink();
  std::vector<std::uint8_t> back(static_cast<std::size_t>(n));
  for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
    // Inside the loop because programming flash can only clear bits: a retry needs the erased
    // state again.
    if (erase && !EraseFlash(address)) return false;
    if (!WriteFlash(address, n, data) || !ReadFlash(address, n, back.data())) return false;
    // Success means the bytes read back equal the source, not merely that the write was
    // acknowledged.
    if (std::equal(back.begin(), back.end(), data)) return true;
  }
  return false;
}

}  // namespace fb
