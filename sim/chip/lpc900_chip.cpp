/*
 * Answers the LPC900 algorithm's fixed frames from the socket's memories and fits the descriptor
 * to one chip's geometry. Lpc900Frame checks the refusal defect, the supply and the seating before
 * it reads or erases anything. Flash offsets run through zone 0 and on into zone 1, the order in
 * which Lpc900Flash joins them and BlankFlash splits them. Zone 3 is stored packed, so the image
 * builder and the address translation both walk kLpc900ConfigRuns and have to agree.
 * Lpc900ChipFits builds a parameter block and runs it through Lpc900ChipGeometry, so both apply
 * the same limits.
 */
#include "sim/chip/lpc900_chip.h"

#include <algorithm>

#include "protocol/chip_signature.h"
#include "protocol/lpc900_config.h"
#include "sim/chip/chip_core.h"
#include "sim/chip/crc_signature.h"

namespace fb::sim {
namespace {

constexpr std::uint8_t kGlobalCrc = 0x32, kSectorCrc = 0x33, kConfig = 0x35, kEraseChip = 0x37,
                       kEraseSector = 0x38, kErasePage = 0x39, kClose = 0x3A;
constexpr std::size_t kImageBytes = 32;
constexpr std::uint32_t kConfigBytes = kLpc900ConfigRuns[0].bytes;  // UCFG1, UCFG2, boot vector, status byte
constexpr std::uint8_t kSecurityFlags = 0x07;  // the flags of a security byte

// The signature of bytes as the chip answers it.
std::vector<std::uint8_t> SignatureBytes(std::span<const std::uint8_t> bytes) {
  const auto reply = SignatureReply(ChipSignature(bytes));
  return {reply.begin(), reply.end()};
}

// Low byte first. The caller must have checked for two payload bytes, as Lpc900Frame does for the
// addressed frames.
std::uint32_t Address16(std::span<const std::uint8_t> payload) {
  return static_cast<std::uint32_t>(payload[0] | payload[1] << 8);
}

// Blanks count bytes of the flash from a flash offset, across the zone 0 / zone 1 boundary.
void BlankFlash(SocketState& socket, std::uint32_t from, std::uint32_t count) {
  SparseMemory& z0 = socket.zones[0].memory;
  SparseMemory& z1 = socket.zones[1].memory;
  // The range may run past the flash: offsets beyond zone 1 match neither branch and are skipped.
  // With 0x1000 bytes in zone 0, offset 0x1002 is byte 2 of zone 1.
  for (std::uint32_t i = from; i < from + count; ++i) {
    if (i < z0.Size()) z0.Set(i, z0.BlankAt(i));
    else if (socket.zones[1].present && i - z0.Size() < z1.Size()) z1.Set(i - z0.Size(), z1.BlankAt(i - z0.Size()));
  }
}

}  // namespace

bool Lpc900ChipGeometry(Descriptor& d, std::span<const std::uint8_t> params) {
  constexpr std::size_t kGeometryBytes = 12;
  if (d.family != Family::Lpc900 || params.size() != kGeometryBytes) return false;
  // Number i takes bytes 2i and 2i + 1, low byte first: 00 04 reads as 0x400.
  auto number = [&](std::size_t i) { return static_cast<std::uint32_t>(params[2 * i] | params[2 * i + 1] << 8); };
  const std::uint32_t sector = number(0), page = number(1);
  const std::uint32_t size[kDescriptorZones] = {number(2), number(3), number(4), number(5)};
  // The frames address the flash with 16 bits.
  if (page == 0 || sector % page != 0 || sector < page || size[0] == 0 || size[0] + size[1] > 0x10000) return false;
  // Edits go to a copy, so a block refused halfway through the zones leaves d untouched.
  Descriptor chip = d;
  chip.lpc900 = {sector, page};
  for (int k = 0; k < kDescriptorZones; ++k) {
    const ZoneBehaviour& reach = d.zones[static_cast<std::size_t>(k)];
    ZoneBehaviour& z = chip.zones[static_cast<std::size_t>(k)];
    if (size[k] == 0) {
      z.present = false;
      continue;
    }
    // The end is inclusive, hence the - 1: a zone reaching from 0 to 0x1FFF takes up to 0x2000
    // bytes.
    if (!reach.present || reach.wordMode || size[k] - 1 > reach.end - reach.begin) return false;
    // Zone 0 was resized in the first pass and its size cannot be 0 here, so with begin 0 and
    // 0x1000 bytes zone 1 starts at 0x1000.
    z.begin = k == 1 ? chip.zones[0].begin + size[0] : reach.begin;
    z.end = z.begin + size[k] - 1;
  }
  d = std::move(chip);
  return true;
}

bool Lpc900ChipFits(const Descriptor& d, const SocketState& chip) {
  if (d.family != Family::Lpc900 || !chip.inserted || d.lpc900.sectorSize > 0xFFFF || d.lpc900.pageSize > 0xFFFF)
    return false;
  // The block that would describe it: the algorithm's sector and page, the chip's zone sizes.
  std::vector<std::uint8_t> block;
  auto put = [&](std::uint32_t v) {
    block.push_back(static_cast<std::uint8_t>(v));
    block.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  put(d.lpc900.sectorSize);
  put(d.lpc900.pageSize);
  for (const SocketZone& z : chip.zones) {
    // A size must fit 16 bits; 0x10000 would be written as 0 and pass for an absent zone.
    if (z.present && z.memory.Size() > 0xFFFF) return false;
    put(z.present ? z.memory.Size() : 0);
  }
  Descriptor own = d;
  // The geometry has to be applied first: it rewrites own, and the blank chip to compare with is
  // made from the result.
  return Lpc900ChipGeometry(own, block) && SameChipType(chip, BlankChipFor(own));
}

bool IsLpc900Frame(std::uint8_t op) { return op >= kGlobalCrc && op <= kClose && op != 0x34 && op != 0x36; }

std::vector<std::uint8_t> Lpc900Flash(const SocketState& socket) {
  std::vector<std::uint8_t> flash;
  for (int k = 0; k < 2; ++k) {
    const SocketZone& z = socket.zones[static_cast<std::size_t>(k)];
    if (!z.present) continue;
    std::vector<std::uint8_t> bytes(z.memory.Size());
    z.memory.Read(0, bytes);
    flash.insert(flash.end(), bytes.begin(), bytes.end());
  }
  return flash;
}

std::vector<std::uint8_t> Lpc900ConfigImage(const SocketState& socket) {
  // Bytes that neither a run nor the ID fills stay 0, and without a zone 3 the runs read as 0 too.
  std::vector<std::uint8_t> image(kImageBytes, 0);
  const SocketZone& z3 = socket.zones[3];
  auto cfg = [&](std::uint32_t i) -> std::uint8_t { return z3.present ? z3.memory.Get(i) : 0; };
  for (const Lpc900ConfigRun& run : kLpc900ConfigRuns)
    for (std::uint32_t i = 0; i < run.bytes; ++i) image[run.address + i] = cfg(run.zone + i);
  // The ID takes image bytes 16 to 18; a shorter ID leaves the remaining ones 0.
  for (std::size_t i = 0; i < 3 && i < socket.id.size(); ++i) image[16 + i] = socket.id[i];
  return image;
}

bool Lpc900ConfigAddress(const Descriptor& d, int zone, std::uint32_t address, std::uint64_t bytes,
                         std::uint32_t& cell) {
  // Set before any check, so the early returns hand the address back unchanged.
  cell = address;
  const ZoneBehaviour& z = d.zones[3];
  if (d.family != Family::Lpc900 || zone != 3 || !z.present || address < z.begin) return true;
  const std::uint32_t at = address - z.begin;
  for (const Lpc900ConfigRun& run : kLpc900ConfigRuns) {
    if (at < run.address || at >= run.address + run.bytes) continue;
    // The image has gaps between runs that the zone lacks, so a transfer cannot cross from one to
    // the next: 4 bytes from image 14 would end at 18, past the run that ends at 16.
    if (at + bytes > run.address + run.bytes) return false;
    // Image byte 9 lies 1 into the first run of security bytes, which the zone holds from offset
    // 4, so it becomes zone offset 5.
    cell = z.begin + run.zone + (at - run.address);
    return true;
  }
  return false;
}

int Lpc900ReadZone(const Descriptor& d, int zone, std::uint32_t address) {
  const ZoneBehaviour& data = d.zones[2];
  if (d.family != Family::Lpc900 || zone != 0 || !data.present) return zone;
  return address >= data.begin && address <= data.end ? 2 : zone;
}

std::vector<std::uint8_t> Lpc900KeptConfig(const Descriptor& d, std::uint32_t cell,
                                           std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> kept(data.begin(), data.end());
  const std::uint64_t at = cell >= d.zones[3].begin ? cell - d.zones[3].begin : 0;
  // The offset is checked per byte, so data may start in the first four bytes and run on into the
  // security bytes: two bytes of 0xFF from offset 3 keep 0xFF and 0x07.
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (at + i >= kConfigBytes) kept[i] &= kSecurityFlags;
  return kept;
}

FrameReply Lpc900Frame(Exchange& ex, const Descriptor& d, std::uint8_t op, std::span<const std::uint8_t> payload) {
  const UnitState& peek = ex.PeekState();
  // The refusal defect is looked at first, so this opcode fails whatever the supply or the
  // payload.
  if (peek.socket.defects.refusedFrame == op) return {kChipFailed, {}};
  if (std::uint8_t supply = ChipSupply(ex); supply != kStatusDone) return {supply, {}};
  if (!ChipSeated(peek, ex.ArmedFaults())) return {kChipFailed, {}};
  const bool addressed = op == kSectorCrc || op == kEraseSector || op == kErasePage;
  // Address16 reads two bytes unchecked, so the length is settled here for all three addressed
  // frames.
  if (addressed && payload.size() != 2) return {kChipBadFrame, {}};
  const std::uint32_t sector = d.lpc900.sectorSize, page = d.lpc900.pageSize;
  FrameReply reply{kStatusDone, {}};
  switch (op) {
    case kGlobalCrc:
      if (!payload.empty()) return {kChipBadFrame, {}};
      reply.data = SignatureBytes(Lpc900Flash(peek.socket));
      break;
    case kSectorCrc: {
      const std::vector<std::uint8_t> flash = Lpc900Flash(peek.socket);
      const std::uint32_t at = Address16(payload);
      if (sector == 0 || at % sector != 0 || at >= flash.size()) return {kChipFailed, {}};
      // The last sector runs to the end of the flash.
      const std::size_t end = at + 2 * sector > flash.size() ? flash.size() : at + sector;
      reply.data = SignatureBytes(std::span(flash).subspan(at, end - at));
      break;
    }
    case kConfig: {
      // The third byte is the number of image bytes wanted, 0 to 32; the others must be 0.
      if (payload.size() != 4 || payload[0] || payload[1] || payload[3] || payload[2] > kImageBytes)
        return {kChipBadFrame, {}};
      const std::vector<std::uint8_t> image = Lpc900ConfigImage(peek.socket);
      reply.data.assign(image.begin(), image.begin() + payload[2]);
      break;
    }
    case kEraseChip: {
      SocketState& socket = ex.State().socket;
      socket.zones[0].memory.Erase();
      socket.zones[1].memory.Erase();
      ex.RecordChipWork({ChipWorkKind::Erase, {}, 0, kStatusDone});
      break;
    }
    case kEraseSector:
    case kErasePage: {
      const std::uint32_t size = op == kEraseSector ? sector : page;
      const std::uint32_t at = Address16(payload);
      // The size is tested first because the modulo would otherwise divide by zero.
      const bool fits = size != 0 && at % size == 0 && at < Lpc900Flash(peek.socket).size();
      // Failed erases are recorded as well, with their status, and a page erase is entered under
      // the same kind as a sector erase.
      ex.RecordChipWork({ChipWorkKind::EraseSector, {}, at, fits ? kStatusDone : kChipFailed});
      if (!fits) return {kChipFailed, {}};
      BlankFlash(ex.State().socket, at, size);
      break;
    }
    case kClose:
      if (!payload.empty()) return {kChipBadFrame, {}};
      break;
    default: return {kChipCannot, {}};
  }
  return reply;
}

}  // namespace fb::sim
