// The programmer's storage as its firmware serves it: the programmer flash (0x2C: erase a sector,
// read, write), the storage card (0x2B: its state), the controller EEPROM (vendor request 0xA2,
// ServeEepromRequest), and the frames of the Wirebus layer's one table of undocumented
// operations (protocol/wirebus_protocol.h): flash ID, card record, card sectors. Any other
// form of these commands is refused. Storage faults (power cut inside a write, read errors, bad
// read-back) fire here, and Fusebay's flash faults (FlashFailure, flashReadMismatch) too.

#include <algorithm>

#include "protocol/wirebus_protocol.h"
#include "sim/core/firmware_commands.h"
#include "sim/core/programmer_flash.h"
#include "sim/core/storage_cut.h"
#include "sim/core/unit.h"

namespace fb::sim {

namespace {

using namespace fb::wirebus;

// A read's data, or true when the armed read error fires.
bool ReadFault(Exchange& ex, std::span<std::uint8_t> data) {
  StorageFaults& f = ex.ArmedFaults().storage;
  if (f.readErrors > 0) {
    --f.readErrors;
    return true;
  }
  if (f.readMismatch > 0 && !data.empty()) {
    --f.readMismatch;
    data[data.size() / 2] ^= 0x5A;
  }
  return false;
}

// Fusebay's flash faults: an erase hits when it erases the sector starting at the armed address,
// a write when it covers it.
bool FlashFails(FlashFailure& f, std::uint32_t address, std::uint32_t length, bool erase) {
  if (f.times == 0) return false;
  bool hit = f.address < 0 || (erase ? f.address == address
                                     : f.address >= address && f.address < std::int64_t{address} + length);
  if (!hit) return false;
  if (f.times > 0) --f.times;
  return true;
}

std::uint32_t FlashBytes(const UnitState& s) {
  // An unknown part answers its ID all the same; its size here is the 4 MiB of the array.
  std::uint32_t n = FlashBytesOf(s.flashId);
  return n ? n : ProgrammerFlash::kSize;
}

bool CardIn(const UnitState& s) { return s.cfPresent && s.cf.sectors > 0; }

void UnitText(Exchange& ex) {
  // Byte 6 counts the text and its terminating zero, as the model name's answer does.
  std::string text = ex.PeekState().unitText.substr(0, kPacketSize - 9);
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  ex.Answer(kStatusDone, data);
}

void FlashId(Exchange& ex) {
  if (ex.PeekState().flashId == kNoFlashPart) {
    ex.Answer(kStatusRefused);
    return;
  }
  const std::uint8_t id[4] = {0xBF, ex.PeekState().flashId, 0x00, 0x00};
  ex.Answer(kStatusDone, id);
}

void CardIdentify(Exchange& ex) {
  const UnitState& s = ex.PeekState();
  std::uint8_t rec[kAtaDeviceSize] = {};
  if (CardIn(s)) {
    rec[0] = kCfCardReady;
    rec[1] = 1;
    for (int i = 0; i < 4; ++i) rec[14 + i] = static_cast<std::uint8_t>(s.cf.sectors >> (24 - 8 * i));
  }
  ex.Answer(kStatusDone, rec);
}

// The storage-card state: reply byte 9 is 0xA1 while the slot is empty.
void CardState(Exchange& ex) {
  constexpr std::uint8_t kCardInserted = 0xA0;
  const std::uint8_t data[2] = {0, ex.PeekState().cfPresent ? kCardInserted : frames::kNoCard};
  ex.Answer(kStatusDone, data);
}

void FlashErase(Exchange& ex) {
  std::uint32_t address = ex.command().ParamU32(1);
  if (address >= FlashBytes(ex.PeekState())) {
    ex.Answer(kStatusRefused);
    return;
  }
  std::uint32_t size = EraseSectorSize(address), start = address - address % size;
  FlashFailure& f = ex.ArmedFaults().flashFailure;
  if (FlashFails(f, start, size, true)) {
    ex.Answer(f.status);
    return;
  }
  Landing landed = LandErase(ex, start, size);
  ProgrammerFlash& flash = ex.State().flash;
  flash.EraseRange(start, static_cast<std::uint32_t>(landed.kept + landed.garbage.size()));
  flash.Program(start + static_cast<std::uint32_t>(landed.kept), landed.garbage);
  if (landed.powerFails) return ex.PowerFail();
  ex.Answer(kStatusDone);
}

// Where a data phase goes: the programmer flash or the card, and whether the range is there.
enum class Medium { Flash, Cf };

bool InRange(const UnitState& s, Medium m, std::uint32_t length, std::uint32_t at) {
  switch (m) {
    case Medium::Flash: return std::uint64_t{at} + length <= FlashBytes(s);
    case Medium::Cf: return CardIn(s) && length <= kMaxCfCall && s.cf.Contains(at, length);
  }
  return false;
}

void ReadMedium(const UnitState& s, Medium m, std::uint32_t at, std::vector<std::uint8_t>& data) {
  switch (m) {
    case Medium::Flash: s.flash.Read(at, data); break;
    case Medium::Cf: s.cf.Read(std::uint64_t{at} * kCfSector, data); break;
  }
}

void WriteMedium(UnitState& s, Medium m, std::uint32_t at, std::span<const std::uint8_t> data) {
  switch (m) {
    case Medium::Flash: s.flash.Program(at, data); break;
    case Medium::Cf: s.cf.Write(std::uint64_t{at} * kCfSector, data); break;
  }
}

StorageArea AreaOf(Medium m) { return m == Medium::Flash ? StorageArea::Flash : StorageArea::Cf; }

// Bytes at a byte address (the card's too), as a torn write leaves them.
void WriteBytesAt(UnitState& s, Medium m, std::uint64_t byteAddress, std::span<const std::uint8_t> bytes) {
  if (m == Medium::Cf) {
    s.cf.Write(byteAddress, bytes);
  } else {
    WriteMedium(s, m, static_cast<std::uint32_t>(byteAddress), bytes);
  }
}

void Transfer(Exchange& ex, Medium m, bool write) {
  const Command& c = ex.command();
  std::uint32_t length = c.ParamU32(0), at = c.ParamU32(4);
  if (!InRange(ex.PeekState(), m, length, at)) {
    ex.Answer(m == Medium::Flash ? kStatusRefused : kStatusMediumFailed);
    return;
  }
  if (!write) {
    std::vector<std::uint8_t> data(length);
    ReadMedium(ex.PeekState(), m, at, data);
    if (ReadFault(ex, data)) {
      ex.Answer(kStatusMediumFailed);
      return;
    }
    int& mismatch = ex.ArmedFaults().flashReadMismatch;
    if (m == Medium::Flash && mismatch > 0 && length > 0) {
      --mismatch;
      data[length / 2] ^= 0x5A;
    }
    ex.Answer(kStatusDone);
    ex.SendIn(data);
    ex.AnswerWhenRead(kStatusDone);
    return;
  }
  ex.Answer(kStatusDone);
  ex.ReceiveOut(length, [m, at](Exchange& done, std::vector<std::uint8_t>& data) {
    // The card may have been pulled while the data was on its way.
    if (!InRange(done.PeekState(), m, static_cast<std::uint32_t>(data.size()), at)) {
      done.Answer(kStatusMediumFailed);
      return;
    }
    FlashFailure& f = done.ArmedFaults().flashFailure;
    if (m == Medium::Flash && FlashFails(f, at, static_cast<std::uint32_t>(data.size()), false)) {
      done.Answer(f.status);
      return;
    }
    const std::uint64_t byteAddress = m == Medium::Cf ? std::uint64_t{at} * kCfSector : at;
    Landing landed = LandWrite(done, AreaOf(m), byteAddress, data.size());
    WriteMedium(done.State(), m, at, std::span(data).first(landed.kept));
    if (!landed.garbage.empty()) WriteBytesAt(done.State(), m, byteAddress + landed.kept, landed.garbage);
    if (landed.powerFails) return done.PowerFail();
    done.Answer(kStatusDone);
  });
}

// A data phase of the form length + address on the pipe its direction names.
bool IsDataForm(const Command& c, std::uint8_t pipe) {
  return c.HasDataPhase() && c.DataPipe() == pipe && c.ParamLength() == 8;
}

void ProgrammerFlashCommand(Exchange& ex) {
  const Command& c = ex.command();
  if (IsDataForm(c, frames::kDataIn)) return Transfer(ex, Medium::Flash, false);
  if (IsDataForm(c, frames::kDataOut)) return Transfer(ex, Medium::Flash, true);
  if (!c.HasDataPhase() && c.ParamLength() == 5 && c.Param(0) == frames::kFlashErase) return FlashErase(ex);
  if (MatchUndocumented(c.raw.data()) == Undocumented::FlashId) return FlashId(ex);
  ex.Answer(kStatusRefused);
}

void StorageCardCommand(Exchange& ex) {
  const Command& c = ex.command();
  if (!c.HasDataPhase() && c.ParamLength() == 1 && c.Param(0) == frames::kStorageCardState) return CardState(ex);
  switch (MatchUndocumented(c.raw.data()).value_or(Undocumented::UnitText)) {
    case Undocumented::CardIdentify: return CardIdentify(ex);
    case Undocumented::CardRead: return Transfer(ex, Medium::Cf, false);
    case Undocumented::CardWrite: return Transfer(ex, Medium::Cf, true);
    default: ex.Answer(kStatusRefused);
  }
}

}  // namespace

bool AnswerUnitText(Exchange& ex) {
  if (MatchUndocumented(ex.command().raw.data()) != Undocumented::UnitText) return false;
  UnitText(ex);
  return true;
}

int ServeEepromRequest(Exchange& ex, bool out, std::size_t address, std::span<std::uint8_t> buffer) {
  if (address + buffer.size() > kEepromSize) return kSimPipeError;
  if (!out) {
    const UnitState& s = ex.PeekState();
    for (std::size_t i = 0; i < buffer.size(); ++i)
      buffer[i] = address + i < s.eeprom.size() ? s.eeprom[address + i] : 0xFF;
    return ReadFault(ex, buffer) ? kSimPipeError : static_cast<int>(buffer.size());
  }
  Landing landed = LandWrite(ex, StorageArea::Eeprom, address, buffer.size());
  UnitState& s = ex.State();
  if (s.eeprom.size() < kEepromSize) s.eeprom.resize(kEepromSize, 0xFF);
  auto to = s.eeprom.begin() + static_cast<std::ptrdiff_t>(address);
  std::copy_n(buffer.begin(), landed.kept, to);
  // A torn page's garbage ends at the EEPROM's end at the latest.
  std::size_t room = kEepromSize - address - landed.kept;
  std::copy_n(landed.garbage.begin(), std::min(room, landed.garbage.size()), to + static_cast<std::ptrdiff_t>(landed.kept));
  if (landed.powerFails) {
    ex.PowerFail();
    return kSimNoDevice;
  }
  // A part marked valid is the one the programmer reports from now on.
  if (address <= kPartFlagsAddress && kPartFlagsAddress < address + landed.kept) AdoptFlashedFirmware(s);
  return static_cast<int>(buffer.size());
}

void InstallStorageCommands(Unit& unit) {
  unit.SetCommandHandler(frames::kCmdProgrammerFlash, ProgrammerFlashCommand);
  unit.SetCommandHandler(frames::kCmdStorageCard, StorageCardCommand);
}

}  // namespace fb::sim
