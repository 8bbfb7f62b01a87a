/*
 * Carries out chip operations on the socket's memory, ID, secret and protect flag, following the
 * algorithm's descriptor. Reads and programs meet in ReadAt and ProgramAt, where CheckRange tests
 * supply, bounds and locks before SocketOffset turns a device address into a place in the socket's
 * memory. Power-on, erase and protect each have an outer method that records the work and an inner
 * one that does it. Power has to be on first, since the other chip operations start by asking
 * ChipSupply. Results and refusals come back as status bytes.
 */
#include "sim/chip/chip_core.h"

#include "protocol/chip_signature.h"
#include "sim/chip/crc_signature.h"
#include "sim/chip/test_chips.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace fb::sim {

SocketState BlankChipFor(const Descriptor& d) {
  SocketState s;
  s.inserted = true;
  s.family = std::string(FamilyName(d.family));
  s.id = d.id;
  s.readMethod = d.readMethod;
  for (int k = 0; k < kDescriptorZones; ++k) {
    const ZoneBehaviour& z = d.zones[static_cast<std::size_t>(k)];
    if (!z.present) continue;
    SocketZone& zone = s.zones[static_cast<std::size_t>(k)];
    zone.present = true;
    zone.begin = z.begin;
    // LastByte is inclusive, hence the 1 added. The memory's size is a 32-bit number, so a zone of
    // 4 GiB or more is held to 0xFFFFFFFF bytes.
    std::uint64_t bytes = z.LastByte() - z.FirstByte() + 1;
    zone.memory = SparseMemory(static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFu)),
                               z.blank, z.wordMode);
  }
  return s;
}

void SeatBlankChip(UnitState& state, const Descriptor& d, const std::string& name) {
  state.socket = BlankChipFor(d);
  // Set after the assignment above, which replaces the whole socket and everything the earlier
  // chip held.
  state.socket.name = name;
  state.pins = SocketPins{};
  state.pins.chipPins = static_cast<int>(d.socket.pins);
  state.pins.rowsUp = static_cast<int>(d.socket.offset);
}

// Returns true only when the socket was given a new chip. It acts in Match mode alone, and not
// while the noChip fault is set.
bool MatchChipTo(UnitState& state, const Faults& faults, const Descriptor& d) {
  if (state.socketMode != SocketMode::Match || faults.noChip) return false;
  // A program that touches no memory (an ID probe, the logic test) is no chip type of its own.
  if (std::none_of(d.zones.begin(), d.zones.end(), [](const ZoneBehaviour& z) { return z.present; })) return false;
  // A chip of the same type stays in place with its contents; replacing it here would wipe what an
  // earlier operation programmed.
  if (state.socket.inserted && SameChipType(state.socket, BlankChipFor(d))) return false;
  SeatBlankChip(state, d);
  return true;
}

std::uint8_t ChipSupply(Exchange& ex) {
  const UnitState& peek = ex.PeekState();
  if (!peek.chipPowered) return kChipNotPowered;
  // Noticing the overcurrent also cuts the power, so the first call returns kChipOvercurrent and
  // the next one kChipNotPowered, until power-on is tried again.
  if (peek.overcurrent & 3) {
    ex.State().chipPowered = false;
    return kChipOvercurrent;
  }
  return kStatusDone;
}

bool ChipSeated(const UnitState& state, const Faults& faults) { return state.socket.inserted && !faults.noChip; }

bool ChipCore::Seated() const { return ChipSeated(ex_.PeekState(), ex_.ArmedFaults()); }

std::uint8_t ChipCore::ProgrammedLockBits() const {
  const SocketZone& zone = ex_.PeekState().socket.zones[3];
  // Lock bits are programmed by clearing them, so the byte is inverted: 0xFE gives 1 and 0xFC
  // gives 3. A chip without zone 3 has none programmed.
  return zone.present ? static_cast<std::uint8_t>(~zone.memory.Get(0) & 0x07) : 0;
}

bool ChipCore::LockRefusesProgram() const {
  const ProtectBehaviour& p = d_.protect;
  // The socket's protect flag must be set in every case. On a chip with lock bits, bit 0 has to be
  // programmed as well.
  return p.supported && p.refuseProgram && ex_.PeekState().socket.protect &&
         (!p.lockBits || (ProgrammedLockBits() & 0x01));
}

bool ChipCore::LockRefusesErase() const {
  const ProtectBehaviour& p = d_.protect;
  return p.supported && p.refuseErase && ex_.PeekState().socket.protect &&
         (!p.lockBits || (ProgrammedLockBits() & 0x01));
}

bool ChipCore::LockHidesReads() const {
  const ProtectBehaviour& p = d_.protect;
  // Reads hang on bit 1, not bit 0: a chip with lock byte 0xFE refuses programming, where the
  // descriptor says so, but can still be read.
  return p.supported && p.hideReads && ex_.PeekState().socket.protect &&
         (!p.lockBits || (ProgrammedLockBits() & 0x02));
}

bool ChipCore::OtpLockByte(std::uint32_t& offset) const {
  const OtpLock& o = d_.otpLock;
  if (!o.present) return false;
  const ZoneBehaviour& z = d_.zones[static_cast<std::size_t>(o.lockZone)];
  // The lock's offset counts from the first byte of its zone. The result is a place in the
  // socket's memory, and the call fails when no chip is seated.
  return SocketOffset(o.lockZone, static_cast<std::uint32_t>(z.FirstByte() + o.offset), offset);
}

bool ChipCore::OtpLocked() const {
  std::uint32_t offset = 0;
  if (!OtpLockByte(offset)) return false;
  const SocketZone& zone = ex_.PeekState().socket.zones[static_cast<std::size_t>(d_.otpLock.lockZone)];
  // Cleared means locked. For bit 3, a byte of 0xF7 shifted right by 3 is 0x1E, whose lowest bit
  // is 0, so the zone is locked.
  return (zone.memory.Get(offset) >> d_.otpLock.bit & 1) == 0;
}

bool ChipCore::SocketOffset(int zone, std::uint32_t address, std::uint32_t& offset) const {
  const ZoneBehaviour& z = d_.zones[static_cast<std::size_t>(zone)];
  const SocketState& socket = ex_.PeekState().socket;
  const SocketZone& chip = socket.zones[static_cast<std::size_t>(zone)];
  // The base comes from the chip in the socket, not from the descriptor, and is counted in cells.
  // A begin of 0x100 with two-byte cells is byte 0x200, so address 0x210 gives offset 0x10.
  const std::uint64_t first = std::uint64_t{chip.begin} * z.CellBytes();
  if (!Seated() || !chip.present || address < first) return false;
  offset = static_cast<std::uint32_t>(address - first);
  return true;
}

// The status is an argument, so the work has already been done when it is recorded, and refused
// work is recorded too.
std::uint8_t ChipCore::Recorded(ChipWorkKind kind, std::span<const std::uint8_t> bytes, std::uint32_t address,
                                std::uint8_t status) {
  ex_.RecordChipWork({kind, {bytes.begin(), bytes.end()}, address, status});
  return status;
}

std::uint8_t ChipCore::PowerOn(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& reply) {
  return Recorded(ChipWorkKind::PowerOn, data, 0, PowerOnChip(data, reply));
}

std::uint8_t ChipCore::Erase() { return Recorded(ChipWorkKind::Erase, {}, 0, EraseChip()); }

std::uint8_t ChipCore::EraseSector(std::uint32_t address) {
  return Recorded(ChipWorkKind::EraseSector, {}, address, EraseChipSector(address));
}

std::uint8_t ChipCore::SetProtect(bool on, std::span<const std::uint8_t> params) {
  return Recorded(on ? ChipWorkKind::Protect : ChipWorkKind::Unprotect, params, 0, SetProtectChip(on, params));
}

std::uint8_t ChipCore::PowerOnChip(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& reply) {
  const UnitState& peek = ex_.PeekState();
  // The supply trips as the power goes on, before the chip can answer anything.
  if (peek.overcurrent & 3) {
    ex_.State().chipPowered = false;
    return kChipOvercurrent;
  }
  if (d_.protect.supported && d_.protect.refusePowerOn && peek.socket.protect) return kChipProtected;
  // The setting is the index of the password byte within the power-on data; a negative index means
  // none is needed. A protected chip refuses if the data is too short, if its secret is not
  // exactly one byte, or if the bytes differ.
  if (const int at = d_.protect.powerOnPassword; at >= 0 && d_.protect.supported && peek.socket.protect &&
      (static_cast<std::size_t>(at) >= data.size() || peek.socket.secret.size() != 1 ||
       peek.socket.secret[0] != data[static_cast<std::size_t>(at)]))
    return kChipProtected;
  // An empty socket counts as a mismatch here, whereas ReadId answers it with 0xFF bytes.
  if (d_.idCheckAtPowerOn && (!Seated() || peek.socket.id != d_.id)) return kChipIdMismatch;
  // The protection and ID refusals above return before this point, so they leave the power state
  // and the stored power-on data as they were.
  UnitState& s = ex_.State();
  s.chipPowered = true;
  s.powerOnData.assign(data.begin(), data.end());
  reply.clear();
  if (d_.family == Family::Sram) {
    // The line test runs at power-on, on whatever the socket holds; a faulty line leaves the
    // chip unpowered.
    std::uint8_t status = SramLineTest(d_, s, ex_.ArmedFaults(), reply);
    if (status != kStatusDone) {
      s.chipPowered = false;
      return status;
    }
  }
  // A canned reply replaces whatever the line test put in reply. Its status is passed on as it is,
  // and the chip stays powered even if that status is a failure.
  if (const CannedReply* canned = d_.FindReply(Role::PowerOn)) {
    reply = canned->payload;
    return canned->status;
  }
  return kStatusDone;
}

std::uint8_t ChipCore::PowerOff() {
  // An algorithm that answers power-off with anything but done leaves the chip powered.
  if (const CannedReply* canned = d_.FindReply(Role::PowerOff); canned && canned->status != kStatusDone)
    return canned->status;
  ex_.State().chipPowered = false;
  return kStatusDone;
}

// A program needs only its start inside the zone, a read needs its last byte there too. In a zone
// of bytes 0 to 255, 16 bytes at 250 would end at 265: the read fails, while the program is
// accepted and ProgramAt keeps 6 bytes. A read of no bytes skips the end test, where subtracting 1
// could wrap below zero.
std::uint8_t ChipCore::CheckRange(int zone, std::uint32_t address, std::uint64_t bytes, bool program) {
  if (std::uint8_t supply = ChipSupply(ex_); supply != kStatusDone) return supply;
  if (zone < 0 || zone >= kDescriptorZones) return kChipFailed;
  const ZoneBehaviour& z = d_.zones[static_cast<std::size_t>(zone)];
  if (!z.present || address < z.FirstByte() || address > z.LastByte()) return kChipFailed;
  if (program) {
    // Two separate locks: the chip-wide one, and the OTP lock, which guards only its own zone.
    if (LockRefusesProgram() || (zone == d_.otpLock.zone && OtpLocked())) return kChipProtected;
    return kStatusDone;  // padding past the zone's end is dropped
  }
  // The algorithm reads only inside its zone.
  if (bytes > 0 && address + bytes - 1 > z.LastByte()) return kChipFailed;
  return kStatusDone;
}

std::uint8_t ChipCore::Read(int zone, std::uint32_t address, std::uint32_t bytes,
                            std::vector<std::uint8_t>& out) {
  out.clear();
  if (std::uint8_t supply = ChipSupply(ex_); supply != kStatusDone) return supply;
  // A read of nothing succeeds for any valid zone number, without looking at the address.
  if (bytes == 0) return zone < 0 || zone >= kDescriptorZones ? kChipFailed : kStatusDone;
  out.resize(bytes);
  std::uint8_t status = ReadAt(zone, address, 0, out);
  // The buffer was sized before the read, so it is emptied again to keep a failure from handing
  // out zeros as data.
  if (status != kStatusDone) out.clear();
  return status;
}

// The address is where the whole transfer began and skip is how far it has come; the bytes wanted
// start at their sum. Keeping them apart lets a stream's pieces all be checked from the same
// start.
std::uint8_t ChipCore::ReadAt(int zone, std::uint32_t address, std::uint64_t skip,
                              std::span<std::uint8_t> out) {
  if (zone < 0 || zone >= kDescriptorZones) return kChipFailed;
  const ZoneBehaviour& z = d_.zones[static_cast<std::size_t>(zone)];
  if (std::uint8_t s = CheckRange(zone, address, skip + out.size(), false); s != kStatusDone) return s;
  const UnitState& peek = ex_.PeekState();
  std::uint32_t offset = 0;
  bool there = SocketOffset(zone, address, offset);
  // Neither an empty socket nor a hidden zone is an error: both answer with kStatusDone. In word
  // mode the blank value is given high byte first, so a blank of 0x3FFF reads 3F at even addresses
  // and FF at odd ones.
  bool hidden = z.writeOnly || LockHidesReads();
  if (!there || hidden) {
    // An empty socket floats high; a hidden zone answers blank.
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = !there ? 0xFF
                      : static_cast<std::uint8_t>(z.wordMode && (address + skip + i) % 2 == 0 ? z.blank >> 8 : z.blank);
    return kStatusDone;
  }
  const SparseMemory& memory = peek.socket.zones[static_cast<std::size_t>(zone)].memory;
  // Some ranges answer with a signature worked out from the stored bytes, not with the bytes
  // themselves. The test stands after the hidden case, so a protected chip answers blank here as
  // well.
  if (auto signed_ = SignedRangeAt(d_, zone, address, skip, out.size())) {
    std::vector<std::uint8_t> bytes(signed_->length);
    memory.Read(signed_->offset, bytes);
    const auto reply = SignatureReply(ChipSignature(bytes));
    std::copy(reply.begin(), reply.end(), out.begin());
    return kStatusDone;
  }
  memory.Read(static_cast<std::uint32_t>(offset + skip), out);
  return kStatusDone;
}

std::uint8_t ChipCore::Program(int zone, std::uint32_t address, std::span<const std::uint8_t> data) {
  return ProgramAt(zone, address, 0, data);
}

std::uint8_t ChipCore::ProgramAt(int zone, std::uint32_t address, std::uint64_t skip,
                                 std::span<const std::uint8_t> data) {
  if (std::uint8_t s = CheckRange(zone, address, skip + data.size(), true); s != kStatusDone) return s;
  const ZoneBehaviour& z = d_.zones[static_cast<std::size_t>(zone)];
  std::uint32_t offset = 0;
  // Programming an empty socket fails, unlike reading or erasing it.
  if (!SocketOffset(zone, address, offset)) return kChipFailed;
  SparseMemory& memory = ex_.State().socket.zones[static_cast<std::size_t>(zone)].memory;
  // Padding past the zone's end is not the chip's.
  std::uint64_t room = z.LastByte() - address + 1;
  // A piece that lies wholly past the zone's end is accepted and dropped. With 6 bytes of room and
  // a skip of 4, a piece of 8 bytes is cut to 2.
  if (skip >= room) return kStatusDone;
  std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(room - skip, data.size()));
  const std::uint32_t at = static_cast<std::uint32_t>(offset + skip);
  // A cleared OTP lock bit is never set again: a write that asks for it set is refused whole, as a
  // write to the locked zone is, rather than taken with the bit quietly kept.
  if (std::uint32_t lock = 0; zone == d_.otpLock.lockZone && OtpLocked() && OtpLockByte(lock) && lock >= at &&
                              lock - at < n && (data[lock - at] >> d_.otpLock.bit & 1))
    return kChipProtected;
  // Every cell is read before it is used: no need to clear the buffer first.
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[n]);
  std::span<std::uint8_t> cells(buffer.get(), n);
  // The old contents are needed because an And-style cell combines them with the new data. The OTP
  // lock was tested before this, so a refused write changes nothing.
  memory.Read(at, cells);
  // A 14-bit cell gives 0x3FFF. From 16 bits up the mask is fixed, which also keeps the shift from
  // reaching the width of the type.
  std::uint32_t mask = z.bits >= 16 ? 0xFFFF : (1u << z.bits) - 1;
  // And style can only clear bits: a cell of 0xF0 programmed with 0x3C becomes 0x30. In any other
  // style the new value replaces the old one.
  const bool andStyle = z.program == ProgramStyle::And;
  if (!z.wordMode) {
    // Byte cells, the common case: one mask for every byte.
    const auto keep = static_cast<std::uint8_t>(mask);
    // Shared by both loops: for 20 bytes the first handles 16 and the second goes on with the last
    // 4.
    std::size_t i = 0;
    if (andStyle && keep == 0xFF) {
      // Eight cells at a time: programs of large flash chips stream through here.
      for (; i + 8 <= n; i += 8) {
        // Copying in and out avoids any alignment demand on the buffers, and a bitwise AND gives
        // the same bytes in either byte order.
        std::uint64_t c, v;
        std::memcpy(&c, &cells[i], 8);
        std::memcpy(&v, &data[i], 8);
        c &= v;
        std::memcpy(&cells[i], &c, 8);
      }
    }
    for (; i < n; ++i)
      cells[i] = static_cast<std::uint8_t>(andStyle ? cells[i] & data[i] & keep : data[i] & keep);
  } else {
    // Which half of the mask applies depends on the device address, not on i, so a piece that
    // starts at an odd address is still masked correctly.
    for (std::size_t i = 0; i < n; ++i) {
      // Cells keep only their significant bits (high byte first in word cells).
      std::uint8_t keep = static_cast<std::uint8_t>((address + skip + i) % 2 == 0 ? mask >> 8 : mask);
      std::uint8_t value = data[i] & keep;
      cells[i] = andStyle ? static_cast<std::uint8_t>(cells[i] & value) : value;
    }
  }
  memory.Write(at, cells);
  return kStatusDone;
}

std::uint8_t ChipCore::EraseChip() {
  if (std::uint8_t supply = ChipSupply(ex_); supply != kStatusDone) return supply;
  if (d_.erase.style == EraseStyle::None) return kChipCannot;
  // An algorithm that erases sector by sector needs the sector's address.
  if (d_.erase.style == EraseStyle::Sector) return kChipFailed;
  // Erasing an empty socket reports success and changes nothing.
  if (!Seated()) return kStatusDone;
  if (LockRefusesErase()) return kChipProtected;
  // A locked OTP zone keeps its bytes, and its lock bit stays cleared.
  const bool otpLocked = OtpLocked();
  UnitState& s = ex_.State();
  // Bit k of the mask stands for zone k, so 0x05 erases zones 0 and 2. The OTP state was taken
  // before the loop because erasing the lock zone could set the lock bit again and lose the
  // answer.
  const std::uint8_t zones = d_.erase.zoneMask;
  for (int k = 0; k < kSocketZones; ++k)
    if ((zones & (1u << k)) && !(otpLocked && k == d_.otpLock.zone))
      s.socket.zones[static_cast<std::size_t>(k)].memory.Erase();
  // The lock zone may have been among those erased. Only the lock bit is cleared again; the other
  // bits of that byte stay erased.
  if (std::uint32_t lock = 0; otpLocked && OtpLockByte(lock)) {
    SparseMemory& memory = s.socket.zones[static_cast<std::size_t>(d_.otpLock.lockZone)].memory;
    memory.Set(lock, static_cast<std::uint8_t>(memory.Get(lock) & ~(1u << d_.otpLock.bit)));
  }
  // Clears the protect flag only. Lock bits in zone 3 go back to blank only if the zone mask
  // includes that zone.
  if (!d_.erase.keepsProtect) s.socket.protect = false;
  return kStatusDone;
}

std::uint8_t ChipCore::EraseChipSector(std::uint32_t address) {
  // Algorithms without sector erase fall back to the whole-chip path, which ignores the address.
  if (d_.erase.style != EraseStyle::Sector) return EraseChip();
  if (std::uint8_t supply = ChipSupply(ex_); supply != kStatusDone) return supply;
  std::uint32_t offset = 0;
  const ZoneBehaviour& z = d_.zones[0];
  // Sector erase works on zone 0 alone. An empty socket fails here through SocketOffset, although
  // a whole-chip erase of one succeeds.
  if (d_.erase.sectorSize == 0 || !z.present || address < z.FirstByte() || address > z.LastByte() ||
      !SocketOffset(0, address, offset))
    return kChipFailed;
  if (LockRefusesErase()) return kChipProtected;
  UnitState& s = ex_.State();
  SparseMemory& memory = s.socket.zones[0].memory;
  // One sector's length is blanked from the given address on, with no rounding down to a sector
  // boundary, so the address has to be the sector's first byte.
  std::vector<std::uint8_t> blank(d_.erase.sectorSize);
  // The blank value is asked for at every offset because the two bytes of a word cell can differ.
  for (std::uint32_t i = 0; i < blank.size(); ++i) blank[i] = memory.BlankAt(offset + i);
  memory.Write(offset, blank);
  if (!d_.erase.keepsProtect) s.socket.protect = false;
  return kStatusDone;
}

std::uint8_t ChipCore::ReadId(std::vector<std::uint8_t>& out) {
  if (std::uint8_t supply = ChipSupply(ex_); supply != kStatusDone) return supply;
  const UnitState& peek = ex_.PeekState();
  // An EPROM gives its ID only to a reading algorithm of its own method.
  const bool method = d_.family != Family::Eprom || d_.readMethod.empty() ||
                      peek.socket.readMethod.empty() || d_.readMethod == peek.socket.readMethod;
  if (Seated() && method)
    out = peek.socket.id;
  else
    out.assign(std::max<std::size_t>({d_.id.size(), peek.socket.id.size(), 1}), 0xFF);
  // Success is reported whether or not a chip answered. The 0xFF answer is as long as the longer
  // of the two IDs and at least one byte, so IDs of 2 and 3 bytes give three.
  return kStatusDone;
}

std::uint8_t ChipCore::SetProtectChip(bool on, std::span<const std::uint8_t> params) {
  if (std::uint8_t supply = ChipSupply(ex_); supply != kStatusDone) return supply;
  const UnitState& peek = ex_.PeekState();
  if (!d_.protect.supported) return kChipCannot;
  // Nothing can be set on an empty socket, yet the call reports success.
  if (!Seated()) return kStatusDone;
  if (d_.protect.password) {
    // The password is the chip's secret: kept with it, never read back.
    if (params.empty()) return kChipFailed;
    // Only the first parameter byte is used as the password.
    const std::uint8_t password = params[0];
    if (on) {
      UnitState& s = ex_.State();
      s.socket.protect = true;
      s.socket.secret.assign(1, password);
      return kStatusDone;
    }
    // The password is compared only while the chip is protected. An unprotected chip accepts any
    // password, and its stored secret is cleared.
    if (peek.socket.protect && (peek.socket.secret.size() != 1 || peek.socket.secret[0] != password))
      return kChipFailed;
    UnitState& s = ex_.State();
    s.socket.protect = false;
    s.socket.secret.clear();
    return kStatusDone;
  }
  // The lock bits were programmed into zone 3 beforehand; none programmed: nothing to lock.
  ex_.State().socket.protect = on && (!d_.protect.lockBits || ProgrammedLockBits() != 0);
  // Locking with no lock bits programmed also ends here: the status is done, but the protect flag
  // stays off.
  return kStatusDone;
}

// Without a reply for the role, out is left untouched. Otherwise it is filled even when the canned
// status is a failure, so callers must look at the status.
std::uint8_t ChipCore::Canned(Role role, std::vector<std::uint8_t>& out) {
  const CannedReply* canned = d_.FindReply(role);
  if (!canned) return kChipCannot;
  out = canned->payload;
  return canned->status;
}

}  // namespace fb::sim
