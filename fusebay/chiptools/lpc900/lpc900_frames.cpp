/*
 * Turns LPC900 requests into link frames and their replies into plain results. Requests pass
 * through Send, except the EEPROM read, which uses the zone read of CBasicComm between power-on
 * and power-off. The CRC and configuration reads work inside the caller's buffer: the raw reply
 * lands there first, then the result replaces its header. Whole-chip and all-but-ISP erases run a
 * plan from the layout code step by step, while a single sector or page goes out as one frame.
 */
#include "fusebay/chiptools/lpc900/lpc900_frames.h"

#include <algorithm>
#include <array>
#include <vector>

#include "fusebay/chiptools/lpc900/lpc900_layout.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/id_patterns.h"
#include "fusebay/link/packets.h"
#include "fusebay/link/zone_bytes.h"
#include "protocol/chip_signature.h"

namespace fb {
namespace {

constexpr std::size_t kOwnReply = 2048;
constexpr std::size_t kPayloadAt = link::kFrameHeader;

// Sends opcode with payload; the link appends the check byte. The status byte is cleared first so
// that a reply that never came cannot pass for an accepted one.
ErrorCode Send(CBasicComm& comm, std::uint8_t opcode, std::span<const std::uint8_t> payload,
               std::span<std::uint8_t> reply, int timeoutMs) {
  // The length counts the check byte as well: four payload bytes give 5, sent low byte first as 05
  // 00. PayloadBytes undoes the same count on a reply.
  const std::size_t length = payload.size() + 1;
  std::vector<std::uint8_t> frame{link::kFrameMark, opcode, static_cast<std::uint8_t>(length),
                                  static_cast<std::uint8_t>(length >> 8)};
  frame.insert(frame.end(), payload.begin(), payload.end());
  frame.push_back(0);  // check byte, filled by the link
  if (reply.size() > 1) reply[1] = 0;
  return comm.SendFrame(frame, reply, timeoutMs);
}

// The reply lands in a local buffer and is dropped, so the caller learns only the error code.
ErrorCode SendOwn(CBasicComm& comm, std::uint8_t opcode, std::span<const std::uint8_t> payload, int timeoutMs) {
  std::vector<std::uint8_t> reply(kOwnReply, 0);
  return Send(comm, opcode, payload, reply, timeoutMs);
}

int EraseTimeout(const CBasicComm& comm) {
  // A zero or negative entry in the chip record counts as not set and gives the 60000 ms default.
  const int t = comm.Chip().Timeout[kOpErase];
  return t > 0 ? t : kLpc900DefaultEraseTimeoutMs;
}

// Payload bytes the reply carries, bounded by what the buffer holds after the header.
std::size_t PayloadBytes(std::span<const std::uint8_t> reply) {
  if (reply.size() <= kPayloadAt) return 0;
  // A claim of 05 00 means four payload bytes and the check byte. A claim of 0 is caught before
  // the subtraction, which would otherwise wrap to a huge count.
  const std::size_t claimed = static_cast<std::size_t>(reply[2] | reply[3] << 8);
  return std::min(claimed > 0 ? claimed - 1 : 0, reply.size() - kPayloadAt);
}

ErrorCode ReadCrc(CBasicComm& comm, std::span<const std::uint8_t> payload, std::uint8_t opcode,
                  std::span<std::uint8_t> reply) {
  const ErrorCode r = Send(comm, opcode, payload, reply, kLpc900FrameTimeoutMs);
  if (r) return r;
  // The chip answers least significant byte first; the caller gets the most significant first.
  const std::uint32_t v = SignatureOfReply(reply.subspan(kPayloadAt, PayloadBytes(reply)));
  // The value is complete before this loop overwrites the reply's header. With four signature
  // bytes the shifts are 24, 16, 8 and 0, so 0x12345678 is stored as 12 34 56 78.
  for (std::size_t i = 0; i < kSignatureBytes && i < reply.size(); ++i)
    reply[i] = static_cast<std::uint8_t>(v >> (8 * (kSignatureBytes - 1 - i)));
  return r;
}

// The two address bytes of a sector or page; false when the address does not fit in them.
bool AddressBytes(long long address, std::array<std::uint8_t, 2>& out) {
  // Without this check 0x10000 would be cut to 0 and name the first sector. An address that fits
  // goes low byte first: 0x1C00 becomes 00 1C.
  if (address < 0 || address > 0xFFFF) return false;
  out = {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8)};
  return true;
}

ErrorCode SendStep(CBasicComm& comm, const Lpc900EraseStep& step) {
  std::array<std::uint8_t, 2> address{static_cast<std::uint8_t>(step.address), static_cast<std::uint8_t>(step.address >> 8)};
  // Only sector and page erases carry an address; the chip erase and the closing frame go out with
  // an empty payload.
  const bool addressed = step.opcode == kLpc900EraseSector || step.opcode == kLpc900ErasePage;
  return SendOwn(comm, step.opcode, addressed ? std::span<const std::uint8_t>(address) : std::span<const std::uint8_t>(),
                 EraseTimeout(comm));
}

ErrorCode RunPlan(CBasicComm& comm, const std::vector<Lpc900EraseStep>& plan) {
  // An empty plan is the planner's refusal. Without this test the loop would send nothing and
  // still report success.
  if (plan.empty()) return ec::BadRequest;
  // The order of the plan is kept and the first failure ends it, so later steps, the closing frame
  // included, are not sent.
  for (const Lpc900EraseStep& step : plan)
    if (ErrorCode r = SendStep(comm, step)) return r;
  return ec::Ok;
}

}  // namespace

ErrorCode Lpc900ReadGlobalCRC(CBasicComm& comm, std::span<std::uint8_t> reply) {
  return ReadCrc(comm, {}, kLpc900GlobalCrc, reply);
}

ErrorCode Lpc900ReadSectorCRC(CBasicComm& comm, int sector, std::span<std::uint8_t> reply) {
  std::array<std::uint8_t, 2> address{};
  if (!AddressBytes(static_cast<long long>(sector) * comm.Chip().ReadBlockSize, address)) return ec::BadRequest;
  return ReadCrc(comm, address, kLpc900SectorCrc, reply);
}

ErrorCode Lpc900ReadConfig(CBasicComm& comm, std::span<std::uint8_t> reply) {
  // The count of 32 or 19 bytes matches the reply buffer sizes: 4 + 32 + 1 = 37 and 4 + 19 + 1 =
  // 24.
  const std::uint8_t count = comm.Chip().Capabilities.lpc954 ? 0x20 : 0x13;
  const std::array<std::uint8_t, 4> payload{0x00, 0x00, count, 0x00};
  const ErrorCode r = Send(comm, kLpc900ReadConfig, payload, reply, kLpc900FrameTimeoutMs);
  if (r) return r;
  const std::size_t n = PayloadBytes(reply);
  // Source and destination may overlap; copying front to back towards lower addresses is sound.
  // The length was taken first because this overwrites the header. Bytes after the first n are not
  // cleared.
  std::copy(reply.begin() + kPayloadAt, reply.begin() + static_cast<std::ptrdiff_t>(kPayloadAt + n), reply.begin());
  return r;
}

ErrorCode Lpc900ReadEEPROM(CBasicComm& comm, std::span<std::uint8_t> destination, IProgress* bar) {
  const CBasicInfo& chip = comm.Chip();
  const tgZoneInfo& zone = chip.Zone[2];
  // Refusals come before the zone range is set and the chip is powered, so a refused call leaves
  // both alone.
  if (!zone.Present || zone.Size < 0 || destination.size() < static_cast<std::size_t>(zone.Size)) return ec::BadRequest;
  comm.SetZoneRange2(MakeZoneRange(chip, 2));
  if (ErrorCode r = comm.PowerOn(false, nullptr, 0)) return r;
  const auto base = static_cast<int>(ZoneByteBase(zone));
  const ErrorCode r = comm.ReadZone(0, zone.Size, destination.data(), 2, bar, base);
  if (r) return r;
  // The read is what counts; a power-off that fails shows on the next exchange.
  (void)comm.PowerOff(false);
  return ec::Ok;
}

ErrorCode Lpc900EraseAll(CBasicComm& comm) {
  return RunPlan(comm, PlanLpc900Erase(Lpc900Geometry::Of(comm.Chip()), Lpc900EraseChoice::All));
}

ErrorCode Lpc900EraseSector(CBasicComm& comm, int sector) {
  std::array<std::uint8_t, 2> address{};
  const int size = comm.Chip().ReadBlockSize;
  // A size of 0 would turn every sector into address 0 and erase the first one. The product is
  // formed in 64 bits, so a large sector number is refused instead of wrapping.
  if (size <= 0 || !AddressBytes(static_cast<long long>(sector) * size, address)) return ec::BadRequest;
  return SendOwn(comm, kLpc900EraseSector, address, EraseTimeout(comm));
}

ErrorCode Lpc900ErasePage(CBasicComm& comm, int sector, int page) {
  std::array<std::uint8_t, 2> address{};
  const CBasicInfo& chip = comm.Chip();
  // A negative page needs its own test because the sum could still look valid: with 1024-byte
  // sectors and 64-byte pages, sector 1 page -1 gives 960, a page of sector 0.
  if (chip.ReadBlockSize <= 0 || chip.WriteBlockSize <= 0 || page < 0 ||
      !AddressBytes(static_cast<long long>(sector) * chip.ReadBlockSize + static_cast<long long>(page) * chip.WriteBlockSize,
                    address))
    return ec::BadRequest;
  return SendOwn(comm, kLpc900ErasePage, address, EraseTimeout(comm));
}

ErrorCode Lpc900EraseAllButIsp(CBasicComm& comm) {
  return RunPlan(comm, PlanLpc900Erase(Lpc900Geometry::Of(comm.Chip()), Lpc900EraseChoice::AllButIsp));
}

ErrorCode Lpc900ReadID(CBasicComm& comm, std::string& idText) {
  std::vector<std::uint8_t> reply(kOwnReply, 0);
  // The 19-byte form serves every chip here, since the ID sits at its end, from payload offset 16.
  const std::array<std::uint8_t, 4> payload{0x00, 0x00, 0x13, 0x00};
  if (ErrorCode r = Send(comm, kLpc900ReadConfig, payload, reply, kLpc900FrameTimeoutMs)) return r;
  const auto id = std::span<const std::uint8_t>(reply).subspan(kPayloadAt + kLpc900IdOffset, kLpc900IdBytes);
  // The text is set before the comparison, so a caller that gets ChipId can still show the ID that
  // was read.
  idText = HexBytesText(id);
  return IdPatternMatches(Lpc900IdPattern(comm.Chip()), id, 0) ? ec::Ok : ec::ChipId;
}

// The hooks hold comm by reference, so it must outlive the returned object and its copies.
Lpc900Frames BindLpc900Frames(CBasicComm& comm) {
  Lpc900Frames f;
  f.ReadId = [&comm](std::string& idText) { return Lpc900ReadID(comm, idText); };
  f.ReadGlobalCrc = [&comm](std::array<std::uint8_t, 4>& crc) {
    std::array<std::uint8_t, kLpc900CrcReply> reply{};
    const ErrorCode r = Lpc900ReadGlobalCRC(comm, reply);
    // The copy happens on failure too, when the bytes are not a CRC: check the error code before
    // using them.
    std::copy_n(reply.begin(), 4, crc.begin());
    return r;
  };
  f.ReadSectorCrc = [&comm](int sector, std::array<std::uint8_t, 4>& crc) {
    std::array<std::uint8_t, kLpc900CrcReply> reply{};
    const ErrorCode r = Lpc900ReadSectorCRC(comm, sector, reply);
    std::copy_n(reply.begin(), 4, crc.begin());
    return r;
  };
  return f;
}

}  // namespace fb
