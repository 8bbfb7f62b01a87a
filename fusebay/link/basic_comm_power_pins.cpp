// The power/pin block: which socket pins the programmer drives as ground, supplies and levels
// for the chip, sent with command 0x26 after the algorithm.

#include <algorithm>

#include "fusebay/link/basic_comm.h"

namespace fb {

namespace {

constexpr std::uint8_t kCmdPowerPins = 0x26;
constexpr int kPowerPinsTimeoutMs = 2000;
// The block and its closing zero ride in the command's parameters.
constexpr int kMaxParamBytes = link::kPacketSize - 8;

std::uint8_t Bcd(int value) {
  unsigned v = static_cast<unsigned>(value) % 100;
  return static_cast<std::uint8_t>((v / 10) << 4 | v % 10);
}

}  // namespace

int CBasicComm::BuildPowerPinBlock(int /*unused*/, std::span<std::uint8_t> block) {
  // Kinds 0..3 in this order, each from its list of the header.
  static constexpr int kLists[kPowerPinLists] = {kPowerPinsGround, kPowerPinsKind1, kPowerPinsSupply,
                                                 kPowerPinsBcd};
  const CBasicInfo& chip = Chip();
  const std::size_t most = 2 + 2 * kPowerPinLists * kMaxPowerPins;
  if (block.size() < most) return 0;
  int entries = 0;
  std::size_t at = 2;
  for (int kind = 0; kind < kPowerPinLists; ++kind) {
    const auto list = static_cast<std::size_t>(kLists[kind]);
    int count = std::clamp(chip.PowerPinCounts[list], 0, kMaxPowerPins);
    for (int i = 0; i < count; ++i) {
      block[at++] = static_cast<std::uint8_t>(kind);
      block[at++] = Bcd(chip.PowerPins[list][static_cast<std::size_t>(i)]);
      ++entries;
    }
  }
  block[0] = 0x01;
  block[1] = static_cast<std::uint8_t>(entries);
  return static_cast<int>(at);
}

ErrorCode CBasicComm::PreparePowerPins(std::span<std::uint8_t> block, int& length) {
  length = 0;
  if (ErrorCode r = DetectModel()) return r;
  length = BuildPowerPinBlock(0, block);
  return ec::Ok;
}

ErrorCode CBasicComm::SendPowerPins() {
  if (!app_.options->ModelFlags.CanPowerPinBlock) return ec::Ok;
  std::array<std::uint8_t, kPowerPinBlockSize> block{};
  int length = 0;
  // A programmer that does not answer who it is was not reached: that is the reason, not its model.
  if (ErrorCode r = PreparePowerPins(block, length)) return r == ec::Communication ? r : ErrorCode(ec::NoModel);
  if (length == 0) return ec::NoModel;
  return SendPowerPinBlock(block, length);
}

ErrorCode CBasicComm::SendPowerPinBlock(std::span<const std::uint8_t> block, int length) {
  // Longer blocks do not fit one command packet (at most 26 entries).
  if (length < 0 || static_cast<std::size_t>(length) > block.size() || length + 1 > kMaxParamBytes)
    return ec::BadRequest;
  tgCommandPacket packet{};
  packet[1] = link::kCommandMark;
  packet[2] = kCmdPowerPins;
  packet[6] = static_cast<std::uint8_t>(length + 1);
  packet[7] = static_cast<std::uint8_t>((length + 1) >> 8);
  std::copy_n(block.begin(), length, packet.begin() + 8);
  tgStatusPacket status{};
  auto lock = LockLink();
  // The programmer's answer is not judged: only a link failure counts.
  ErrorCode r = Transact(DeviceIndex(), packet, status, 8 + length, kPowerPinsTimeoutMs);
  return r == ec::Communication ? ec::Communication : ec::Ok;
}

}  // namespace fb
