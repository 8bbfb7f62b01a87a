// The calibration bytes AVR and PIC chips keep, read into the buffer before a run so that the
// Program step writes them back, and the serial-number hooks around a run.

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "fusebay/buffer/zone_buffer.h"
#include "base/messages.h"
#include "base/text.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/hcs301_serial.h"
#include "fusebay/operations/operation_list.h"
#include "fusebay/operations/program_module.h"
#include "fusebay/operations/serial_number_hooks.h"
#include "fusebay/operations/serial_number_keeper.h"
#include "fusebay/operations/serial_numbers.h"
#include "fusebay/common/inc_struct.h"

namespace fb {

ErrorCode CProgramModule::ReadAvrCalibration() {
  const CBasicInfo& chip = Chip();
  const int n = chip.Zone[3].Size;
  // The descriptor: value, flags (bit 0: read it), target address (24 bits, high byte first).
  std::vector<std::uint8_t> d;
  if (n < 5 || !CopyFromBuffer(3, static_cast<std::uint32_t>(n - 5), 5, d)) return ec::BadRequest;
  if ((d[1] & 1) == 0) return ec::Ok;
  std::array<std::uint8_t, 256> reply{};
  if (ErrorCode r = links_.comm.ReadAtAddress(n - 5, d[0], reply)) return r;
  const std::int64_t a = std::int64_t{d[2]} << 16 | std::int64_t{d[3]} << 8 | d[4];
  int zone = -1;
  if (a <= chip.Zone[0].End)
    zone = 0;
  else if (chip.Zone[1].Present && a >= chip.Zone[1].Begin && a <= chip.Zone[1].End)
    zone = 1;
  else if (chip.Zone[2].Present && a >= chip.Zone[2].Begin && a <= chip.Zone[2].End)
    zone = 2;
  if (zone < 0) return ec::Ok;
  const std::int64_t offset = a - chip.Zone[static_cast<std::size_t>(zone)].Begin;
  if (offset < 0) return ec::Ok;  // below zone 0: in no zone
  // The buffer is read-only during a run; the chip's own value goes in by force, or the run stops.
  if (!links_.buffer.SetData(zone, static_cast<std::uint32_t>(offset), 1, reply.data(), true)) return ec::Read;
  return ec::Ok;
}

ErrorCode CProgramModule::ReadPicCalibration() {
  const CBasicInfo& chip = Chip();
  std::vector<std::uint8_t> flags;
  if (!CopyFromBuffer(3, 3, 1, flags)) return ec::BadRequest;
  if (flags[0] & 1) return ec::Ok;
  std::array<std::uint8_t, 64> reply{};
  if (ErrorCode r = links_.comm.SendSimpleCommand(chip.Opcode[kOpExtraB], chip.Timeout[kOpExtraB], reply))
    return r;
  const std::int64_t offset = std::int64_t{chip.Zone[0].Size} - 2 - chip.Zone[0].Begin;
  if (offset < 0 || !links_.buffer.SetData(0, static_cast<std::uint32_t>(offset), 2, reply.data() + 4, true))
    return ec::Read;
  return ec::Ok;
}

ErrorCode CProgramModule::CheckSNBeforeProgram() {
  snFailure_.clear();
  ISerialNumberHooks* sn = links_.serialNumbers;
  if (!sn || !sn->UsesPlugin()) return ec::Ok;
  return sn->BeforeProgramming(ChipNumber) ? ec::Ok : ec::SnBeforeProgram;
}

ErrorCode CProgramModule::NumberingClash() {
  const Hcs301SettingsGroup& counter = links_.app.options->Hcs301Settings;
  ISerialNumberHooks* sn = links_.serialNumbers;
  // Only a run that programs gives a number.
  if (!ListHasOperation(Operations, opProgram) || !incBox_.Checked || !Chip().Rules.Has(ChipRule::Hcs301) ||
      !counter.Hcs301On || !sn || sn->UsesPlugin() || !links_.buffer.IfINCOn())
    return ec::Ok;
  const std::optional<SnAreaBytes> area = SnAreaBytesOf(links_.buffer, links_.buffer.GetINCStruct());
  if (!area || area->zone != 3) return ec::Ok;
  return Hcs301SerialMeets(counter, area->offset, area->length) ? ec::Hcs301NumberingClash : ec::Ok;
}

bool CProgramModule::SerialAreaWritten() const {
  const CZoneBuffer& buffer = links_.buffer;
  if (!buffer.IfINCOn()) return false;
  // Where the counter puts the number.
  const std::optional<SnAreaBytes> area = SnAreaBytesOf(buffer, buffer.GetINCStruct());
  if (!area) return false;
  const int zone = area->zone;
  auto overlaps = [&](std::uint32_t start, std::uint32_t length) {
    return area->offset < std::uint64_t{start} + length && start < std::uint64_t{area->offset} + area->length;
  };
  if (zone == 0) {
    if (!CodeSelected() || links_.comm.ZoneWriteSkipped(0, ZoneBase(0))) return false;
    const ZoneSpan code = WrittenCode();
    return overlaps(code.start, code.length);
  }
  for (int box = 0; box < kParameterBoxCount; ++box) {
    const Item item = Decode(box);
    if (!item.ticked || item.zone != zone || !BoxWrites(item)) continue;
    if (item.kind != Item::Config || overlaps(item.address, item.length)) return true;
  }
  return false;
}

ErrorCode CProgramModule::ReserveSerialNumber() {
  ISerialNumberHooks* sn = links_.serialNumbers;
  if (numberReserved_ || !incBox_.Checked || !sn || sn->UsesPlugin() || !SerialAreaWritten()) return ec::Ok;
  if (ErrorCode r = sn->ReserveNextNumber(snFailure_)) return r;
  numberReserved_ = true;
  return ec::Ok;
}

void CProgramModule::SkipReservedNumber() {
  if (!numberReserved_) return;
  numberReserved_ = false;
  // A chip never written hands its number back; one that may hold it by now keeps it, and the
  // next chip gets the one already kept on disk.
  if (!programRan_ && links_.serialNumbers && links_.serialNumbers->GiveBackNumber()) return;
  static_cast<void>(links_.buffer.Increase());
}

ErrorCode CProgramModule::WriteSNAfterProgram(std::string& message) {
  message.clear();
  ISerialNumberHooks* sn = links_.serialNumbers;
  // One number per programmed chip: never after a failed run or one that did not program, and
  // only once per run.
  if (!sn || !lastRunProgrammed_) return ec::Ok;
  lastRunProgrammed_ = false;
  const bool reserved = std::exchange(numberReserved_, false);
  if (sn->UsesPlugin()) return sn->AfterProgramming(ChipNumber, message) ? ec::Ok : ec::SnAfterProgram;
  if (!links_.buffer.IfINCOn()) return ec::Ok;
  // A chip whose range left the area out got no number: none is used up.
  if (!reserved) {
    numberLeftOut_ = true;
    return ec::Ok;
  }
  // A number that cannot advance would be handed out again.
  if (!links_.buffer.Increase()) return ec::SnAfterProgram;
  return sn->SaveInitFile(snFailure_);
}

void CProgramModule::ShowNextSerialNumber() {
  if (!ListHasOperation(Operations, opProgram)) return;
  bool changed = links_.comm.FollowHcs301Counter();
  ISerialNumberHooks* sn = links_.serialNumbers;
  if (incBox_.Checked && sn && !sn->UsesPlugin() && SerialAreaWritten()) changed = sn->ShowNextNumber() || changed;
  // Before the chip is asked for anything: the operator reads the number off the window.
  if (changed) links_.app.Pump();
}

std::string CProgramModule::AreaNumberWritten() {
  ISerialNumberHooks* sn = links_.serialNumbers;
  CZoneBuffer& buffer = links_.buffer;
  if (!sn || sn->UsesPlugin() || !buffer.IfINCOn() || !SerialAreaWritten()) return {};
  const tgINCStruct inc = buffer.GetINCStruct();
  const std::optional<std::vector<std::uint8_t>> bytes = SnInitFileBytes(buffer, inc, nullptr);
  return bytes ? SnNumberText(inc, *bytes) : std::string();
}

std::string CProgramModule::Hcs301GivenLine() {
  const std::optional<CBasicComm::Hcs301Given> given = links_.comm.TakeHcs301Given();
  if (!given) return {};
  auto text = [](std::uint32_t n) { return "0x" + HexUpper(n, 8); };
  if (given->counted) return Txt(T_SnChipGot, {text(given->number)});
  return Txt(T_Hcs301NotCounted, {text(given->number), text(given->next)});
}

std::vector<std::string> CProgramModule::SerialNumberLines() const {
  std::vector<std::string> lines;
  if (!programRan_) return lines;
  if (!hcs301Line_.empty()) lines.push_back(hcs301Line_);
  ISerialNumberHooks* sn = links_.serialNumbers;
  if (sn && sn->UsesPlugin()) {
    const std::string given = incBox_.Checked ? sn->GivenNumberText() : std::string();
    if (!given.empty()) lines.push_back(Txt(T_SnChipGot, {given}));
    return lines;
  }
  if (areaNumber_.empty()) return lines;
  // Unticked, the chip took the area's number as it stands and the next chip gets it again.
  if (!incBox_.Checked) lines.push_back(Txt(T_SnNotCounted));
  lines.push_back(Txt(T_SnChipGot, {areaNumber_}));
  return lines;
}

std::string CProgramModule::SnAfterProgramLine(bool plugin, const std::string& message) const {
  if (!programRan_) return {};
  if (!plugin) return numberLeftOut_ ? Txt(T_SnAreaNotProgrammed) : Msg(S_SN_OKINCDefaultAlgo);
  return message.empty() ? Msg(S_SN_OKAfterPro) : message;
}

}  // namespace fb
