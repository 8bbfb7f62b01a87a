// New-protocol single chip operations: one command packet and its status each.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "fusebay/link/basic_comm.h"

namespace fb {

namespace {

// Turns power, erase, ID and protection requests into command packets, sends them with Transact
// and translates the status into an ErrorCode. Opcodes, timeouts and erase parameters come from
// the chip record or from the comm object's power settings, so those must be loaded first. Most
// operations pass a communication failure straight up and otherwise judge by status byte 2,
// reporting an error that names the operation. The link lock is usually taken once the packet is
// ready and held until the status has been judged.
constexpr int kSimpleCommandTimeoutMs = 2000;
// The first eight packet bytes are header; parameters may fill only what remains.
constexpr std::size_t kMaxParams = link::kPacketSize - 8;
constexpr std::uint8_t kPowerOnSubStatus = 0xA1;
constexpr std::uint8_t kIdMismatch = 0xC1;
constexpr std::uint8_t kProtected = 0xC2;

// Parameters are copied from byte 8 with no bounds check, so callers keep them within kMaxParams.
// A negative announced length means the real parameter count is used.
tgCommandPacket ChipCommand(int opcode, std::span<const std::uint8_t> params = {},
                            int announced = -1) {
  tgCommandPacket packet{};
  packet[1] = link::kCommandMark;
  packet[2] = static_cast<std::uint8_t>(opcode);
  int length = announced >= 0 ? announced : static_cast<int>(params.size());
  // The length goes low byte first: 8 parameters give 08 00 in bytes 6 and 7.
  packet[6] = static_cast<std::uint8_t>(length);
  packet[7] = static_cast<std::uint8_t>(length >> 8);
  std::copy(params.begin(), params.end(), packet.begin() + 8);
  return packet;
}

}  // namespace

// The timeout argument is ignored in favour of the fixed one. The reply is filled even when the
// exchange fails, cut to the shorter of the two buffers.
ErrorCode CBasicComm::SimpleCommandPacket(int opcode, int /*timeoutMs*/, std::span<std::uint8_t> reply) {
  tgCommandPacket packet = ChipCommand(opcode);
  tgStatusPacket status{};
  ErrorCode r = Transact(DeviceIndex, packet, status, 8, kSimpleCommandTimeoutMs);
  std::copy_n(status.begin(), std::min(reply.size(), status.size()), reply.begin());
  return r;
}

// Force overrides the power-only-once option but not NoPowerOnInProcedure. Ok can therefore mean
// that nothing was sent.
ErrorCode CBasicComm::PowerOnNew(bool force, const std::uint8_t* data, int length) {
  const ChipOptionsGroup& o = app_.state->ChipOptions;
  if ((!force && o.PowerOnlyOneTime) || o.NoPowerOnInProcedure) return ec::Ok;
  return PowerOnCommand(data, length);
}

// Without caller data, the payload is taken from the buffer by PowerOnDataFromBuffer, whose
// failure ends the call before anything is sent.
ErrorCode CBasicComm::PowerOnCommand(const std::uint8_t* data, int length) {
  std::vector<std::uint8_t> payload;
  if (data && length > 0)
    payload.assign(data, data + length);
  else if (ErrorCode r = PowerOnDataFromBuffer(payload, false))
    return r;
  // Cut short, the chip would get part of what it needs: refused instead.
  if (payload.size() > kMaxParams) return ec::BadRequest;
  // A non-empty payload is announced one byte longer than it is: 5 bytes are announced as 6. An
  // empty one is announced as 0.
  tgCommandPacket packet =
      ChipCommand(PowerOnOpcode, payload, payload.empty() ? 0 : static_cast<int>(payload.size()) + 1);
  tgStatusPacket status{};
  auto lock = LockLink();
  // Only a communication failure ends here; other errors fall through so that the status bytes can
  // tell why power-on failed.
  if (Transact(DeviceIndex, packet, status, 8, PowerOnTimeout) == ec::Communication)
    return ec::Communication;
  // With 0xA1 in byte 2 the reason sits in byte 3, so A1 C1 and a plain C1 both give ChipId.
  std::uint8_t code = status[2] == kPowerOnSubStatus ? status[3] : status[2];
  if (status[2] == link::kStatusDone) return ec::Ok;
  if (code == kIdMismatch) return ec::ChipId;
  if (code == kProtected) return ec::ChipProtected;
  return ec::PowerOn;
}

ErrorCode CBasicComm::PowerOffNew(bool force) {
  const ChipOptionsGroup& o = app_.state->ChipOptions;
  if ((!force && o.PowerOnlyOneTime) || o.NoPowerOnInProcedure) return ec::Ok;
  return PowerOffCommand();
}

ErrorCode CBasicComm::PowerOffCommand() {
  tgCommandPacket packet = ChipCommand(PowerOffOpcode);
  tgStatusPacket status{};
  auto lock = LockLink();
  // Transact's result is the whole answer here; the status bytes are not examined separately.
  return Transact(DeviceIndex, packet, status, 8, PowerOffTimeout);
}

ErrorCode CBasicComm::EraseCommand() {
  const CBasicInfo& chip = Chip();
  // A zero count byte selects sector erase only when the record has erase parameter text;
  // otherwise it means a single erase without parameters.
  if (!chip.EraseParamText.empty() && chip.EraseParam[0] == 0) {
    // Sector by sector: the sector size follows the zero count byte.
    std::uint32_t sectorSize = 0;
    // The size is stored low byte first: 00 10 00 00 gives 4096.
    for (int i = 0; i < 4; ++i) sectorSize |= static_cast<std::uint32_t>(chip.EraseParam[static_cast<std::size_t>(1 + i)]) << (8 * i);
    const std::int64_t size = chip.Zone[0].Size;
    if (sectorSize == 0 || sectorSize > 0x7FFFFFFF || size < 1) return ec::BadRequest;
    // A zone that ends inside a sector has that sector erased too.
    const std::int64_t count = (size + sectorSize - 1) / sectorSize;
    // Rounding up, a zone of 10000 bytes with 4096-byte sectors takes 3 erases.
    ErrorCode r = EraseSectorsCommand(static_cast<int>(count), static_cast<int>(sectorSize), chip.Zone[0].Base);
    if (r == ec::Communication) return r;
    return r ? ec::Erase : ec::Ok;
  }
  return EraseOnceCommand();
}

ErrorCode CBasicComm::EraseOnceCommand() {
  const CBasicInfo& chip = Chip();
  // Byte 0 counts the parameters that follow it, and the bound keeps them inside the packet.
  const std::size_t n = chip.EraseParam[0];
  if (n > kMaxParams) return ec::BadRequest;
  tgCommandPacket packet = ChipCommand(chip.Opcode[kOpErase], std::span(chip.EraseParam).subspan(1, n));
  tgStatusPacket status{};
  auto lock = LockLink();
  if (Transact(DeviceIndex, packet, status, 8, chip.Timeout[kOpErase]) == ec::Communication)
    return ec::Communication;
  return status[2] == link::kStatusDone ? ec::Ok : ec::Erase;
}

// Stops at the first failing sector, leaving the earlier ones erased. The lock spans the whole
// loop, so the sequence is not interleaved with other lock holders.
ErrorCode CBasicComm::EraseSectorsCommand(int count, int sectorSize, int firstAddress) {
  const CBasicInfo& chip = Chip();
  auto lock = LockLink();
  for (int i = 0; i < count; ++i) {
    std::uint32_t address = static_cast<std::uint32_t>(firstAddress) +
                            static_cast<std::uint32_t>(sectorSize) * static_cast<std::uint32_t>(i);
    // Four zero bytes precede the address, which goes low byte first: sector 2 of 4096 bytes from
    // address 0 is sent as 00 20 00 00.
    std::array<std::uint8_t, 8> params{0, 0, 0, 0, static_cast<std::uint8_t>(address),
                                       static_cast<std::uint8_t>(address >> 8),
                                       static_cast<std::uint8_t>(address >> 16),
                                       static_cast<std::uint8_t>(address >> 24)};
    tgCommandPacket packet = ChipCommand(chip.Opcode[kOpErase], params);
    tgStatusPacket status{};
    if (ErrorCode r = Transact(DeviceIndex, packet, status, 16, chip.Timeout[kOpErase])) return r;
  }
  return ec::Ok;
}

// The ID text is appended to what the string already holds, and is written before matching, so a
// caller can show the ID of a wrong chip.
ErrorCode CBasicComm::ReadIdCommand(std::string* idText) {
  const CBasicInfo& chip = Chip();
  tgCommandPacket packet = ChipCommand(chip.Opcode[kOpReadId]);
  tgStatusPacket status{};
  auto lock = LockLink();
  if (Transact(DeviceIndex, packet, status, 8, chip.Timeout[kOpReadId]) == ec::Communication)
    return ec::Communication;
  if (status[2] != link::kStatusDone) return ec::ChipId;
  // The count is the programmer's word: no more than the packet holds.
  const std::size_t n = std::min<std::size_t>({status[6], kMaxParams, std::size_t{kMaxIdBytes}});
  const std::uint8_t* id = status.data() + 8;
  if (idText) {
    // Room for two hex digits, a space and the terminator.
    char hex[4];
    for (std::size_t i = 0; i < n; ++i) {
      std::snprintf(hex, sizeof hex, "%02X ", id[i]);
      *idText += hex;
    }
  }
  return MatchId(id, static_cast<int>(n)) ? ec::Ok : ec::ChipId;
}

// Sends the power-on opcode without parameters but waits for the read-ID timeout.
ErrorCode CBasicComm::StatusBlockCommand(std::span<std::uint8_t> reply) {
  tgCommandPacket packet = ChipCommand(PowerOnOpcode);
  tgStatusPacket status{};
  auto lock = LockLink();
  ErrorCode r = Transact(DeviceIndex, packet, status, 8, Chip().Timeout[kOpReadId]);
  // Copied before the result is judged, so the caller gets the status bytes on failure too.
  std::copy_n(status.begin(), std::min(reply.size(), status.size()), reply.begin());
  if (r == ec::Communication) return r;
  return status[2] == link::kStatusDone ? ec::Ok : ec::StatusBlock;
}

namespace {

// Protect and unprotect: these MCUs take the lock byte from buffer zone 3.
ErrorCode LockCommand(CBasicComm& comm, AppContext& app, int index, ErrorCode failCode) {
  const CBasicInfo& chip = comm.Chip();
  std::vector<std::uint8_t> params;
  // Other chips send the command with no parameters. If the lock byte cannot be read, nothing is
  // sent.
  if (chip.Rules.Has(ChipRule::Xc8xx)) {
    std::uint8_t lockByte = 0;
    if (!app.zones || !app.zones->GetData(3, 0, 1, &lockByte)) return ec::BadRequest;
    params.push_back(lockByte);
  }
  tgCommandPacket packet = ChipCommand(chip.Opcode[static_cast<std::size_t>(index)], params);
  tgStatusPacket status{};
  auto lock = comm.LockLink();
  if (comm.Transact(comm.DeviceIndex, packet, status, 8, chip.Timeout[static_cast<std::size_t>(index)]) ==
      ec::Communication)
    return ec::Communication;
  return status[2] == link::kStatusDone ? ec::Ok : failCode;
}

}  // namespace

ErrorCode CBasicComm::ProtectCommand() { return LockCommand(*this, app_, kOpProtect, ec::Protect); }

ErrorCode CBasicComm::UnprotectCommand() { return LockCommand(*this, app_, kOpUnprotect, ec::Unprotect); }

// The caller builds the packet and judges the reply; only Transact's own result is returned, and
// no lock is taken here.
ErrorCode CBasicComm::SendPacket(tgCommandPacket& packet, tgStatusPacket& reply, int timeoutMs) {
  return Transact(DeviceIndex, packet, reply, 8, timeoutMs);
}

}  // namespace fb
