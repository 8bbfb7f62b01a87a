// The single chip operations by wire form: an opcode below 64 goes as an old-protocol frame, one
// of 64 or more as a command packet. The opcode is read from the chip record at each call. Also
// what power-on sends, the chip parameter block, the read at an address and the power steps
// around a whole run.

#include <algorithm>
#include <string_view>
#include <vector>

#include "fusebay/link/basic_comm.h"
#include "fusebay/link/frame_builder.h"

namespace fb {

namespace {

constexpr int kNewProtocolOpcodes = 64;
constexpr int kChipParamsTimeoutMs = 1000;
constexpr std::uint8_t kChipParamsFrame = 0x3E;
constexpr std::uint8_t kChipParamsCommand = 0x4E;
// The R5F's power-on bytes, in the order they are sent.
constexpr std::uint32_t kR5fAddresses[] = {0xFFDF, 0xFFE3, 0xFFEB, 0xFFEF, 0xFFF3, 0xFFF7, 0xFFFB};
constexpr std::size_t kReplySlack = 2048;

bool NewProtocol(int opcode) { return opcode >= kNewProtocolOpcodes; }

}  // namespace

// --- dispatch ---

ErrorCode CBasicComm::PowerOn(bool force, const std::uint8_t* data, int length) {
  if (ErrorCode r = EnsureAlgorithm()) return r;
  // A chip that refuses the parameter block powers on all the same; a lost link does not.
  if (ErrorCode r = SendChipParameters(); r == ec::Communication) return r;
  std::vector<std::uint8_t> own;
  if (ErrorCode r = PowerOnDataForFamily(own)) return r;
  if (!own.empty()) {
    data = own.data();
    length = static_cast<int>(own.size());
  }
  if (NewProtocol(Chip().Opcode[kOpPowerOn])) return PowerOnNew(force, data, length);
  return PowerOnOld(force, data, length);
}

ErrorCode CBasicComm::PowerOff(bool force) {
  // The new form never forces: a chip powered once for a whole run stays on.
  if (NewProtocol(Chip().Opcode[kOpPowerOff])) return PowerOffNew(false);
  return PowerOffOld(force);
}

ErrorCode CBasicComm::Protect() {
  return NewProtocol(Chip().Opcode[kOpProtect]) ? ProtectCommand() : ProtectFrame();
}

ErrorCode CBasicComm::Unprotect() {
  return NewProtocol(Chip().Opcode[kOpUnprotect]) ? UnprotectCommand() : UnprotectFrame();
}

ErrorCode CBasicComm::EraseChip() {
  return NewProtocol(Chip().Opcode[kOpErase]) ? EraseCommand() : EraseFrame();
}

ErrorCode CBasicComm::ReadId(std::string* idText) {
  return NewProtocol(Chip().Opcode[kOpReadId]) ? ReadIdCommand(idText) : ReadIdFrame(idText);
}

ErrorCode CBasicComm::ReadStatusBlock(std::span<std::uint8_t> reply) {
  return NewProtocol(Chip().Opcode[kOpPowerOn]) ? StatusBlockCommand(reply) : StatusBlockFrame(reply);
}

ErrorCode CBasicComm::SendSimpleCommand(int opcode, int timeoutMs, std::span<std::uint8_t> reply) {
  if (NewProtocol(opcode)) return SimpleCommandPacket(opcode, timeoutMs, reply);
  return SimpleCommandFrame(opcode, timeoutMs, reply);
}

// --- what power-on sends ---

ErrorCode CBasicComm::PowerOnDataForFamily(std::vector<std::uint8_t>& data) {
  data.clear();
  const CBasicInfo& chip = Chip();
  if (chip.Rules.Has(ChipRule::Xc8xx)) {
    // The boot mode byte and the two option bytes the user keeps in zone 3.
    std::uint8_t options[2] = {};
    if (!app_.zones || !app_.zones->GetData(3, 0, 2, options)) return ec::BadRequest;
    data = {0x02, options[0], options[1]};
    return ec::Ok;
  }
  if (chip.Rules.Has(ChipRule::R5fPowerOn)) {
    for (std::uint32_t address : kR5fAddresses) {
      int zone = 0;
      while (zone < kZoneCount) {
        const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(zone)];
        if (z.Present && address >= static_cast<std::uint32_t>(z.Begin) &&
            address <= static_cast<std::uint32_t>(z.End))
          break;
        ++zone;
      }
      // A byte the buffer does not hold is not made up.
      std::uint8_t byte = 0;
      if (zone == kZoneCount || !app_.zones ||
          !app_.zones->GetData(zone, address - static_cast<std::uint32_t>(chip.Zone[static_cast<std::size_t>(zone)].Begin), 1, &byte)) {
        data.clear();
        return ec::BadRequest;
      }
      data.push_back(byte);
    }
  }
  return ec::Ok;
}

ErrorCode CBasicComm::SendChipParameters() {
  const CBasicInfo& chip = Chip();
  if (!chip.SendChipParams) return ec::Ok;
  const std::size_t n = static_cast<std::size_t>(chip.ChipParams[0] | chip.ChipParams[1] << 8);
  if (n > chip.ChipParams.size() - 2) return ec::BadRequest;
  // Nothing to send: a frame of length 0 is no frame.
  if (n == 0) return ec::Ok;
  const auto block = std::span(chip.ChipParams).subspan(2, n);
  auto lock = LockLink();
  if (!NewProtocol(chip.Opcode[kOpPowerOn])) {
    // Sent as stored: the block's last byte stands where the check byte would.
    std::vector<std::uint8_t> frame{0x12, kChipParamsFrame, static_cast<std::uint8_t>(n),
                                    static_cast<std::uint8_t>(n >> 8)};
    frame.insert(frame.end(), block.begin(), block.end());
    std::array<std::uint8_t, kReplySlack> reply{};
    if (ExchangeFrame(frame, reply, kChipParamsTimeoutMs)) return ec::Communication;
    return reply[1] == link::kStatusDone ? ec::Ok : ec::FrameRefused;
  }
  tgCommandPacket packet{};
  packet[1] = link::kCommandMark;
  packet[2] = kChipParamsCommand;
  packet[3] = 1;
  packet[4] = link::kPipeBulkOut;
  packet[6] = 8;
  for (int i = 0; i < 4; ++i) packet[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(n >> (8 * i));
  tgStatusPacket status{};
  return TransactWrite(DeviceIndex, packet, block, status, link::kPacketSize, kChipParamsTimeoutMs);
}

// --- a few bytes at an address ---

ErrorCode CBasicComm::ReadAtAddress(int address, int count, std::span<std::uint8_t> reply) {
  // The frame carries the count in one byte.
  if (count < 1 || count > 0xFF) return ec::BadRequest;
  const tgRangeType& slot = ZoneRange[3];
  std::vector<std::uint8_t> payload;
  if (!link::AppendAddress(payload, static_cast<std::uint32_t>(address), AddressWidth)) return ec::BadRequest;
  payload.insert(payload.end(), {0x01, 0x00, static_cast<std::uint8_t>(count)});
  auto frame = link::BuildFrame(slot.ReadOpcode, payload, false);
  std::array<std::uint8_t, kReplySlack> answer{};
  std::size_t got = 0;
  if (ExchangeFrame(frame, answer, slot.ReadTimeout, &got)) return ec::Communication;
  if (answer[1] != link::kStatusDone) return ec::Read;
  // The bytes asked for must all have come; the reply's length field counts its check byte too.
  const std::size_t claimed = static_cast<std::size_t>(answer[2] | answer[3] << 8);
  const std::size_t arrived = got > link::kFrameHeader ? got - link::kFrameHeader : 0;
  const std::size_t n = std::min({claimed, arrived, answer.size() - link::kFrameHeader});
  if (n < static_cast<std::size_t>(count)) return ec::Read;
  std::copy_n(answer.begin() + link::kFrameHeader, std::min(n, reply.size()), reply.begin());
  return ec::Ok;
}

// --- the power steps around a run ---

ErrorCode CBasicComm::PowerOnIfNeeded() {
  if (!app_.state->ChipOptions.NoPowerOnInProcedure) return ec::Ok;
  if (NewProtocol(Chip().Opcode[kOpPowerOn])) return PowerOnCommand(nullptr, 0);
  return PowerOnFrame(nullptr, 0);
}

ErrorCode CBasicComm::PowerOffIfNeeded() {
  if (!app_.state->ChipOptions.NoPowerOnInProcedure) return ec::Ok;
  if (NewProtocol(Chip().Opcode[kOpPowerOff])) return PowerOffCommand();
  return PowerOffFrame();
}

}  // namespace fb
