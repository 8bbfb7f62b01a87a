// Command 0x2C: the programmer's own flash. 00 68 2C 00 00 .. 02 addr erases the sector that
// holds addr; with a data phase in (bytes 3, 4 = 1, 1) it reads and out (1, 3) it writes, the
// parameters being length and address, four bytes each, little-endian.

#include "sim/core/firmware_commands.h"
#include "sim/core/unit.h"

namespace fb::sim {

namespace {

constexpr std::uint8_t kFlash = 0x2C;
constexpr std::uint8_t kEraseSub = 0x02;
constexpr std::uint8_t kInPipe = 1, kOutPipe = 3;

// An erase hits when it erases the sector starting at the armed address, a write when it covers it.
bool Fails(FlashFailure& f, std::uint32_t address, std::uint32_t length, bool erase) {
  if (f.times == 0) return false;
  bool hit = f.address < 0 || (erase ? f.address == address
                                     : f.address >= address && f.address < std::int64_t{address} + length);
  if (!hit) return false;
  if (f.times > 0) --f.times;
  return true;
}

void Erase(Exchange& ex) {
  const Command& c = ex.command();
  std::uint32_t address = c.ParamU32(1);
  if (c.Param(0) != kEraseSub || !ProgrammerFlash::Contains(address, 1)) {
    ex.Answer(kStatusRefused);
    return;
  }
  FlashFailure& f = ex.ArmedFaults().flashFailure;
  std::uint32_t sector = address - address % ProgrammerFlash::kSectorSize;
  if (Fails(f, sector, ProgrammerFlash::kSectorSize, true)) {
    ex.Answer(f.status);
    return;
  }
  ex.State().flash.EraseSector(address);
  ex.Answer(kStatusDone);
}

void Read(Exchange& ex, std::uint32_t length, std::uint32_t address) {
  std::vector<std::uint8_t> data(length);
  ex.PeekState().flash.Read(address, data);
  int& mismatch = ex.ArmedFaults().flashReadMismatch;
  if (mismatch > 0 && length > 0) {
    --mismatch;
    data[length / 2] ^= 0x5A;
  }
  ex.Answer(kStatusDone);
  ex.SendIn(data);
  ex.AnswerWhenRead(kStatusDone);
}

void Write(Exchange& ex, std::uint32_t length, std::uint32_t address) {
  ex.Answer(kStatusDone);
  ex.ReceiveOut(length, [length, address](Exchange& done, std::vector<std::uint8_t>& data) {
    FlashFailure& f = done.ArmedFaults().flashFailure;
    if (Fails(f, address, length, false)) {
      done.Answer(f.status);
      return;
    }
    done.State().flash.Program(address, data);
    done.Answer(kStatusDone);
  });
}

void Flash(Exchange& ex) {
  const Command& c = ex.command();
  if (!c.HasDataPhase()) {
    Erase(ex);
    return;
  }
  std::uint32_t length = c.ParamU32(0), address = c.ParamU32(4);
  bool in = c.DataPipe() == kInPipe, out = c.DataPipe() == kOutPipe;
  if (c.ParamLength() != 8 || (!in && !out) || !ProgrammerFlash::Contains(address, length)) {
    ex.Answer(kStatusRefused);
    return;
  }
  if (in)
    Read(ex, length, address);
  else
    Write(ex, length, address);
}

}  // namespace

void InstallFlashCommands(Unit& unit) { unit.SetCommandHandler(kFlash, Flash); }

}  // namespace fb::sim
