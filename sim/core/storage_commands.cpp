// The offline-storage commands of our Wirebus layer (platform/wirebus/wirebus_protocol.h): the
// unit query, the controller EEPROM, the programmer flash with its small bottom sectors, and the
// CF card. Storage faults (power cut inside a write, read errors, bad read-back) fire here.

#include <algorithm>

#include "platform/wirebus/wirebus_protocol.h"
#include "sim/core/firmware_commands.h"
#include "sim/core/storage_cut.h"
#include "sim/core/unit.h"

namespace fb::sim {

namespace {

using namespace fb::wirebus;

constexpr std::uint8_t kIn = 1, kOut = 3;

// A read's data, or false when the armed read error fires.
bool ReadFault(Exchange& ex, std::vector<std::uint8_t>& data) {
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

std::uint32_t FlashBytes(const UnitState& s) {
  // An unknown part answers its ID all the same; its size here is the 4 MiB of the array.
  std::uint32_t n = FlashBytesOf(s.flashId);
  return n ? n : ProgrammerFlash::kSize;
}

bool CardIn(const UnitState& s) { return s.cfPresent && s.cf.sectors > 0; }

void SysCheck(Exchange& ex) {
  const UnitState& s = ex.PeekState();
  std::string text;
  switch (ex.command().Param(0)) {
    case kQueryModel: text = s.AnsweredName(); break;
    case kQueryUnitText: text = s.unitText; break;
    default: ex.Answer(kStatusRefused); return;
  }
  text.resize(std::min<std::size_t>(text.size(), kPacketSize - 9));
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

void CfInit(Exchange& ex) {
  const UnitState& s = ex.PeekState();
  std::uint8_t rec[kAtaDeviceSize] = {};
  bool in = CardIn(s);
  bool identify = ex.command().Param(0) == 1;
  rec[0] = in ? kCfCardReady : identify ? 0 : kCfNoCard;
  rec[1] = in ? 1 : 0;
  if (in && identify)
    for (int i = 0; i < 4; ++i) rec[14 + i] = static_cast<std::uint8_t>(s.cf.sectors >> (24 - 8 * i));
  ex.Answer(kStatusDone, rec);
}

void FlashErase(Exchange& ex) {
  std::uint32_t address = ex.command().ParamU32(0);
  if (address >= FlashBytes(ex.PeekState())) {
    ex.Answer(kStatusMediumFailed);
    return;
  }
  std::uint32_t size = EraseSectorSize(address), start = address - address % size;
  Landing landed = LandErase(ex, start, size);
  ProgrammerFlash& flash = ex.State().flash;
  flash.EraseRange(start, static_cast<std::uint32_t>(landed.kept + landed.garbage.size()));
  flash.Program(start + static_cast<std::uint32_t>(landed.kept), landed.garbage);
  if (landed.powerFails) return ex.PowerFail();
  ex.Answer(kStatusDone);
}

// Where a data phase goes: EEPROM, flash or card, and whether the range is there.
enum class Medium { Eeprom, Flash, Cf };

bool InRange(const UnitState& s, Medium m, std::uint32_t length, std::uint32_t at) {
  switch (m) {
    case Medium::Eeprom: return length <= kEepromSize && std::uint64_t{at} + length <= kEepromSize;
    case Medium::Flash: return length <= kMaxFlashCall && std::uint64_t{at} + length <= FlashBytes(s);
    case Medium::Cf: return CardIn(s) && length <= kMaxCfCall && s.cf.Contains(at, length);
  }
  return false;
}

StorageArea AreaOf(Medium m) {
  return m == Medium::Eeprom ? StorageArea::Eeprom : m == Medium::Flash ? StorageArea::Flash : StorageArea::Cf;
}

void ReadMedium(const UnitState& s, Medium m, std::uint32_t at, std::vector<std::uint8_t>& data) {
  switch (m) {
    case Medium::Eeprom:
      std::copy_n(s.eeprom.begin() + at, data.size(), data.begin());
      break;
    case Medium::Flash: s.flash.Read(at, data); break;
    case Medium::Cf: s.cf.Read(std::uint64_t{at} * kCfSector, data); break;
  }
}

void WriteMedium(UnitState& s, Medium m, std::uint32_t at, std::span<const std::uint8_t> data) {
  switch (m) {
    case Medium::Eeprom:
      if (s.eeprom.size() < kEepromSize) s.eeprom.resize(kEepromSize, 0xFF);
      std::copy(data.begin(), data.end(), s.eeprom.begin() + at);
      break;
    case Medium::Flash: s.flash.Program(at, data); break;
    case Medium::Cf: s.cf.Write(std::uint64_t{at} * kCfSector, data); break;
  }
}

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
  if (!c.HasDataPhase() || c.DataPipe() != (write ? kOut : kIn) || c.ParamLength() != 8 ||
      !InRange(ex.PeekState(), m, length, at)) {
    ex.Answer(kStatusMediumFailed);
    return;
  }
  if (!write) {
    std::vector<std::uint8_t> data(length);
    ReadMedium(ex.PeekState(), m, at, data);
    if (ReadFault(ex, data)) {
      ex.Answer(kStatusMediumFailed);
      return;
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
    const std::uint64_t byteAddress = m == Medium::Cf ? std::uint64_t{at} * kCfSector : at;
    Landing landed = LandWrite(done, AreaOf(m), byteAddress, data.size());
    WriteMedium(done.State(), m, at, std::span(data).first(landed.kept));
    if (!landed.garbage.empty()) WriteBytesAt(done.State(), m, byteAddress + landed.kept, landed.garbage);
    if (landed.powerFails) return done.PowerFail();
    done.Answer(kStatusDone);
  });
}

}  // namespace

void InstallStorageCommands(Unit& unit) {
  unit.SetCommandHandler(kCmdSysCheck, SysCheck);
  unit.SetCommandHandler(kCmdFlashId, FlashId);
  unit.SetCommandHandler(kCmdCfInit, CfInit);
  unit.SetCommandHandler(kCmdFlashErase, FlashErase);
  unit.SetCommandHandler(kCmdEepromRead, [](Exchange& ex) { Transfer(ex, Medium::Eeprom, false); });
  unit.SetCommandHandler(kCmdEepromWrite, [](Exchange& ex) { Transfer(ex, Medium::Eeprom, true); });
  unit.SetCommandHandler(kCmdFlashRead, [](Exchange& ex) { Transfer(ex, Medium::Flash, false); });
  unit.SetCommandHandler(kCmdFlashWrite, [](Exchange& ex) { Transfer(ex, Medium::Flash, true); });
  unit.SetCommandHandler(kCmdCfRead, [](Exchange& ex) { Transfer(ex, Medium::Cf, false); });
  unit.SetCommandHandler(kCmdCfWrite, [](Exchange& ex) { Transfer(ex, Medium::Cf, true); });
}

}  // namespace fb::sim
