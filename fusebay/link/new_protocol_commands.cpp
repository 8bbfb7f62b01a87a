// New-protocol single chip operations: one command packet and its status each.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "fusebay/link/new_protocol.h"
#include "fusebay/link/zone_exceptions.h"
#include "protocol/chip_refusal.h"

namespace fb {

namespace {

// SimpleCommand uses this for every opcode, because it ignores the timeout its caller passes.
constexpr int kSimpleCommandTimeoutMs = 2000;
// Parameters start at byte 8 of a packet, so this is the most that fits behind the header.
constexpr std::size_t kMaxParams = link::kPacketSize - 8;
constexpr std::uint8_t kPowerOnSubStatus = 0xA1;
constexpr std::uint8_t kChipParamsCommand = 0x4E;

// Builds the packet the single operations send. The copy has no bound of its own, so callers must
// keep params within kMaxParams. A negative announced means the length field follows params; zero
// or more overrides it without changing what is copied.
tgCommandPacket ChipCommand(int opcode, std::span<const std::uint8_t> params = {},
                            int announced = -1) {
  tgCommandPacket packet{};
  packet[1] = link::kCommandMark;
  packet[2] = static_cast<std::uint8_t>(opcode);
  int length = announced >= 0 ? announced : static_cast<int>(params.size());
  // Low byte first: a length of 300 (0x012C) is stored as 0x2C, then 0x01.
  packet[6] = static_cast<std::uint8_t>(length);
  packet[7] = static_cast<std::uint8_t>(length >> 8);
  std::copy(params.begin(), params.end(), packet.begin() + 8);
  return packet;
}

}  // namespace

ErrorCode CNewProtocol::SimpleCommand(int opcode, int /*timeoutMs*/, std::span<std::uint8_t> reply) {
  tgCommandPacket packet = ChipCommand(opcode);
  tgStatusPacket status{};
  ErrorCode r = transport_.Transact(state_.DeviceIndex(), packet, status, 8, kSimpleCommandTimeoutMs);
  // Copied whatever the result, so the caller can inspect the status itself; a reply longer than
  // the packet keeps its old tail. A refusal in byte 2 is not judged here.
  std::copy_n(status.begin(), std::min(reply.size(), status.size()), reply.begin());
  return r;
}

ErrorCode CNewProtocol::PowerOn(bool force, const std::uint8_t* data, int length) {
  if (SkipsPowerStep(app_.options->ChipOptions, force)) return ec::Ok;
  return PowerOnNow(data, length);
}

// Powers on without the skip test of PowerOn. The payload comes from the chip rules, and if they
// fail nothing is sent.
ErrorCode CNewProtocol::PowerOnNow(const std::uint8_t* data, int length) {
  std::vector<std::uint8_t> payload;
  if (ErrorCode r = rules_.PowerOnData(data, length, false, payload)) return r;
  // Cut short, the chip would get part of what it needs: refused instead.
  if (payload.size() > kMaxParams) return ec::BadRequest;
  // A non-empty payload is announced one byte longer than it is: 5 bytes are announced as 6, the
  // sixth being a zero left by the packet's initialisation. An empty payload announces 0.
  tgCommandPacket packet =
      ChipCommand(state_.PowerOnOpcode(), payload, payload.empty() ? 0 : static_cast<int>(payload.size()) + 1);
  tgStatusPacket status{};
  auto lock = transport_.LockLink();
  // Only a link failure ends here. Any other error falls through, because the status bytes tell
  // why the chip refused.
  if (transport_.Transact(state_.DeviceIndex(), packet, status, 8, state_.PowerOnTimeout()) == ec::Communication)
    return ec::Communication;
  if (status[2] == link::kStatusDone) return ec::Ok;
  // With 0xA1 in byte 2 the reason is taken from byte 3; otherwise byte 2 is itself the reason.
  return ChipRefusal(ec::PowerOn, status[2] == kPowerOnSubStatus ? status[3] : status[2]);
}

ErrorCode CNewProtocol::PowerOff(bool /*force*/) {
  // The caller's force flag plays no part: the skip test always gets false.
  if (SkipsPowerStep(app_.options->ChipOptions, false)) return ec::Ok;
  return PowerOffNow();
}

ErrorCode CNewProtocol::PowerOffNow() {
  tgCommandPacket packet = ChipCommand(state_.PowerOffOpcode());
  tgStatusPacket status{};
  auto lock = transport_.LockLink();
  return transport_.Transact(state_.DeviceIndex(), packet, status, 8, state_.PowerOffTimeout());
}

// Chooses between one erase command and one command per sector. A sector layout marked invalid is
// refused before anything is sent.
ErrorCode CNewProtocol::Erase() {
  const EraseSectors sectors = EraseSectorsOf(state_.Chip());
  if (!sectors.bySector) return EraseOnceCommand();
  if (!sectors.valid) return ec::BadRequest;
  return EraseSectorsCommand(static_cast<int>(sectors.count), static_cast<int>(sectors.size),
                             static_cast<int>(sectors.first));
}

ErrorCode CNewProtocol::EraseOnceCommand() {
  const CBasicInfo& chip = state_.Chip();
  // Element 0 is the count and the parameters follow it: a count of 3 sends elements 1 to 3. The
  // bound below keeps the copy inside the packet.
  const std::size_t n = chip.EraseParam[0];
  if (n > kMaxParams) return ec::BadRequest;
  tgCommandPacket packet = ChipCommand(chip.Opcode[kOpErase], std::span(chip.EraseParam).subspan(1, n));
  tgStatusPacket status{};
  auto lock = transport_.LockLink();
  if (transport_.Transact(state_.DeviceIndex(), packet, status, 8, chip.Timeout[kOpErase]) == ec::Communication)
    return ec::Communication;
  return status[2] == link::kStatusDone ? ec::Ok : ChipRefusal(ec::Erase, status[2]);
}

ErrorCode CNewProtocol::EraseSectorsCommand(int count, int sectorSize, int firstAddress) {
  const CBasicInfo& chip = state_.Chip();
  // Held across the whole loop, so the sector commands run under one lock.
  auto lock = transport_.LockLink();
  for (int i = 0; i < count; ++i) {
    // Computed unsigned, so high addresses cannot overflow a signed int. First address 0x08000000
    // with size 0x400 gives 0x08000800 for i = 2.
    std::uint32_t address = static_cast<std::uint32_t>(firstAddress) +
                            static_cast<std::uint32_t>(sectorSize) * static_cast<std::uint32_t>(i);
    // Four zero bytes, then the address low byte first: 0x08000800 goes out as 00 08 00 08.
    std::array<std::uint8_t, 8> params{0, 0, 0, 0, static_cast<std::uint8_t>(address),
                                       static_cast<std::uint8_t>(address >> 8),
                                       static_cast<std::uint8_t>(address >> 16),
                                       static_cast<std::uint8_t>(address >> 24)};
    tgCommandPacket packet = ChipCommand(chip.Opcode[kOpErase], params);
    tgStatusPacket status{};
    // The first failing sector ends the loop, and sectors already done stay erased. A count of
    // zero or less sends nothing and returns Ok.
    if (ErrorCode r = transport_.Transact(state_.DeviceIndex(), packet, status, 16, chip.Timeout[kOpErase]))
      return r == ec::Communication ? r : ChipRefusal(ec::Erase, status[2]);
  }
  return ec::Ok;
}

ErrorCode CNewProtocol::ReadId(std::string* idText) {
  const CBasicInfo& chip = state_.Chip();
  tgCommandPacket packet = ChipCommand(chip.Opcode[kOpReadId]);
  tgStatusPacket status{};
  auto lock = transport_.LockLink();
  if (transport_.Transact(state_.DeviceIndex(), packet, status, 8, chip.Timeout[kOpReadId]) == ec::Communication)
    return ec::Communication;
  if (status[2] != link::kStatusDone) return ChipRefusal(ec::ChipId, status[2]);
  // The count is the programmer's word: no more than the packet holds.
  const std::size_t n = std::min<std::size_t>({status[6], kMaxParams, std::size_t{kMaxIdBytes}});
  const std::uint8_t* id = status.data() + 8;
  // Text is appended, not replaced, and before the match is tested, so a caller also sees the id
  // of a wrong chip. Bytes 0x1E 0x95 add "1E 95 ".
  if (idText) {
    // Two digits, a space and the terminating zero.
    char hex[4];
    for (std::size_t i = 0; i < n; ++i) {
      std::snprintf(hex, sizeof hex, "%02X ", id[i]);
      *idText += hex;
    }
  }
  return rules_.MatchId(id, static_cast<int>(n)) ? ec::Ok : ec::ChipId;
}

// Sends the power-on opcode without a payload, but waits for the read-id timeout. The status is
// copied out before it is judged, so reply is filled on failure too.
ErrorCode CNewProtocol::StatusBlock(std::span<std::uint8_t> reply) {
  tgCommandPacket packet = ChipCommand(state_.PowerOnOpcode());
  tgStatusPacket status{};
  auto lock = transport_.LockLink();
  ErrorCode r = transport_.Transact(state_.DeviceIndex(), packet, status, 8, state_.Chip().Timeout[kOpReadId]);
  std::copy_n(status.begin(), std::min(reply.size(), status.size()), reply.begin());
  if (r == ec::Communication) return r;
  return status[2] == link::kStatusDone ? ec::Ok : ec::StatusBlock;
}

// Protect and unprotect: these MCUs take the lock byte from buffer zone 3.
ErrorCode CNewProtocol::LockCommand(int index, ErrorCode failCode) {
  const CBasicInfo& chip = state_.Chip();
  std::vector<std::uint8_t> params;
  // Other chips send the command without parameters. Here, if the lock byte cannot be fetched,
  // nothing reaches the chip.
  if (chip.Rules.Has(ChipRule::Xc8xx)) {
    std::uint8_t lockByte = 0;
    if (!app_.zones || !app_.zones->GetData(3, 0, 1, &lockByte)) return ec::BadRequest;
    params.push_back(lockByte);
  }
  tgCommandPacket packet = ChipCommand(chip.Opcode[static_cast<std::size_t>(index)], params);
  tgStatusPacket status{};
  auto lock = transport_.LockLink();
  if (transport_.Transact(state_.DeviceIndex(), packet, status, 8, chip.Timeout[static_cast<std::size_t>(index)]) ==
      ec::Communication)
    return ec::Communication;
  return status[2] == link::kStatusDone ? ec::Ok : ChipRefusal(failCode, status[2]);
}

ErrorCode CNewProtocol::Protect() { return LockCommand(kOpProtect, ec::Protect); }

ErrorCode CNewProtocol::Unprotect() { return LockCommand(kOpUnprotect, ec::Unprotect); }

// Sends a packet the caller built; judging the status bytes in reply is left to the caller.
ErrorCode CNewProtocol::SendPacket(tgCommandPacket& packet, tgStatusPacket& reply, int timeoutMs) {
  return transport_.Transact(state_.DeviceIndex(), packet, reply, 8, timeoutMs);
}

// The command announces the block's size, then the block itself follows over the bulk-out pipe.
// The result is that of the transfer; status byte 2 is not examined here.
ErrorCode CNewProtocol::SendChipParameters(std::span<const std::uint8_t> block) {
  tgCommandPacket packet =
      link::DataCommand(kChipParamsCommand, link::kPipeBulkOut, static_cast<std::uint32_t>(block.size()));
  tgStatusPacket status{};
  return transport_.TransactWrite(state_.DeviceIndex(), packet, block, status, link::kPacketSize,
                                  kChipParamsTimeoutMs);
}

}  // namespace fb
