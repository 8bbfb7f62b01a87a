#pragma once
// What the downloaded algorithm does to the chip in the socket, whatever wire form asked for it:
// power, read, program, erase, ID, lock. The old-protocol frames and the new-protocol commands
// both come down to these; each returns the status byte the programmer reports.

#include <cstdint>
#include <span>
#include <vector>

#include "protocol/chip_refusal.h"
#include "sim/core/exchange.h"
#include "sim/descriptor/descriptor.h"

namespace fb::sim {

// Statuses of chip work besides done (0xA0) and refused (0xA5, the algorithm knows no such
// operation or is not there).
inline constexpr std::uint8_t kChipIdMismatch = kChipAnswerOtherChip;  // power-on: the chip is not the expected one
// The chip is locked: at power-on, or to the work its lock refuses (program, erase).
inline constexpr std::uint8_t kChipProtected = kChipAnswerLocked;
inline constexpr std::uint8_t kChipFailed = 0xE1;      // the chip did not take or give the data
inline constexpr std::uint8_t kChipNotPowered = 0xE2;  // the host did not power the chip first
inline constexpr std::uint8_t kChipCannot = 0xE3;      // the chip has no such operation
inline constexpr std::uint8_t kChipBadFrame = 0xE4;    // a frame with a wrong layout or check byte
inline constexpr std::uint8_t kChipOvercurrent = 0xE5;  // a supply tripped: the chip is unpowered

// The chip's supply before a piece of chip work: done while it is powered. A tripped supply (the
// over-current the programmer reports to its query) cuts the power, so the work stops there, and
// no power-on takes until the trip is cleared.
std::uint8_t ChipSupply(Exchange& exchange);

// A chip is in the socket and within reach of the programmer: none of the pin test, the chip
// work or the chip tests reach one that the "no chip" fault hides.
bool ChipSeated(const UnitState& state, const Faults& faults);

// A blank chip of the kind the algorithm expects: its ID, family, zones at their blank values.
SocketState BlankChipFor(const Descriptor& d);
// Puts that chip in the socket, seated as the algorithm says it sits (no pins said: none touch),
// with the catalogue's name when there is one.
void SeatBlankChip(UnitState& state, const Descriptor& d, const std::string& name = {});
// "match" mode: the socket takes a blank chip for the algorithm unless one of that type is seated.
// True when it did.
bool MatchChipTo(UnitState& state, const Faults& faults, const Descriptor& d);

class ChipCore {
 public:
  ChipCore(const Descriptor& d, Exchange& exchange) : d_(d), ex_(exchange) {}

  // data is what the host sent with the power-on; reply gets the status block, if the
  // algorithm has one. A locked chip whose algorithm takes the password with the power-on
  // refuses one that does not carry it (kChipProtected).
  std::uint8_t PowerOn(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& reply);
  std::uint8_t PowerOff();
  // bytes from a byte address of the zone (in a word zone twice the word address).
  std::uint8_t Read(int zone, std::uint32_t address, std::uint32_t bytes,
                    std::vector<std::uint8_t>& out);
  std::uint8_t Program(int zone, std::uint32_t address, std::span<const std::uint8_t> data);
  // The same from skip bytes past address (a stream that does not stop on a cell boundary of a
  // word zone); reads fill all of out.
  std::uint8_t ReadAt(int zone, std::uint32_t address, std::uint64_t skip, std::span<std::uint8_t> out);
  std::uint8_t ProgramAt(int zone, std::uint32_t address, std::uint64_t skip,
                         std::span<const std::uint8_t> data);
  // Whether the algorithm can read (program: start programming) bytes from address.
  std::uint8_t CheckRange(int zone, std::uint32_t address, std::uint64_t bytes, bool program);
  // The zones the erase names; an algorithm that erases by sector refuses an erase without an address.
  std::uint8_t Erase();
  // One sector of zone 0 at a device address ("erase sector"); a chip erased whole otherwise.
  std::uint8_t EraseSector(std::uint32_t address);
  std::uint8_t ReadId(std::vector<std::uint8_t>& out);
  // params: what the host sent with the command (a password chip's byte comes first).
  std::uint8_t SetProtect(bool on, std::span<const std::uint8_t> params = {});
  // The algorithm's fixed answer for a role (extra reads, status block).
  std::uint8_t Canned(Role role, std::vector<std::uint8_t>& out);

 private:
  // The work itself; the public operations record what the chip got and answered
  // (Unit::ChipWorkDone).
  std::uint8_t PowerOnChip(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& reply);
  std::uint8_t EraseChip();
  std::uint8_t EraseChipSector(std::uint32_t address);
  std::uint8_t SetProtectChip(bool on, std::span<const std::uint8_t> params);
  std::uint8_t Recorded(ChipWorkKind kind, std::span<const std::uint8_t> bytes, std::uint32_t address,
                        std::uint8_t status);
  // The byte offset in the socket's zone memory of a byte address inside the algorithm's zone;
  // false when the socket holds no memory there.
  bool SocketOffset(int zone, std::uint32_t address, std::uint32_t& offset) const;
  // ChipSeated, for the unit this core works on.
  bool Seated() const;
  // What the lock does to the chip in the socket: a lock-bits chip only as far as its bits go.
  bool LockRefusesProgram() const;
  bool LockRefusesErase() const;
  bool LockHidesReads() const;
  // A lock-bits chip's programmed lock bits (bits 0-2, set = programmed).
  std::uint8_t ProgrammedLockBits() const;
  // The one-time-programmable zone is locked for good: its lock bit is cleared in the chip.
  bool OtpLocked() const;
  // Where the OTP lock's byte lies in the socket's memory of its zone; false without one.
  bool OtpLockByte(std::uint32_t& offset) const;

  const Descriptor& d_;
  Exchange& ex_;
};

}  // namespace fb::sim
