// The parameter boxes: zones 1 and 2 as a whole and the configuration items of zone 3, programmed,
// blank-checked and verified inside the steps or after the operation list by their phase.

#include <algorithm>
#include <span>

#include "fusebay/buffer/zone_buffer.h"
#include "base/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/config_item_runs.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/config_item_transfers.h"
#include "fusebay/operations/difference_text.h"
#include "fusebay/operations/program_module.h"

namespace fb {

ErrorCode CProgramModule::ProgramParameter(int box) {
  const CBasicInfo& chip = Chip();
  if (chip.Rules.Has(ChipRule::Cypsoc) && programming_ && ListHasVerify(0, kOperationListSize - 1)) return ec::Ok;
  const Item item = Decode(box);
  std::vector<std::uint8_t> data;
  if (item.kind == Item::Zone1 || item.kind == Item::Zone2) {
    const int zone = item.zone;
    SetZoneRange(zone);
    if (ErrorCode r = PowerOn()) return r;
    const auto size = static_cast<std::uint32_t>(std::max(chip.Zone[static_cast<std::size_t>(zone)].Size, 0));
    if (!CopyFromBuffer(zone, 0, size, data)) return ec::BadRequest;
    if (ErrorCode r = links_.comm.ProgramZone(0, size, data.data(), zone, &Bar(), ZoneBase(zone))) return r;
    return PowerOff();
  }
  if (item.kind != Item::Config) return ec::Ok;

  if (!CopyFromBuffer(3, item.address, item.length, data)) return ec::BadRequest;
  // Run after run where the chip keeps the item; the first failure is the step's.
  for (const ConfigRun& run : ConfigItemRuns(chip, item.address, item.length))
    if (ErrorCode r = links_.comm.ProgramZone(0, run.length, data.data() + (run.offset - item.address), 3, &Bar(),
                                              run.address + ZoneBase(3)))
      return r;
  return ec::Ok;
}

ErrorCode CProgramModule::ProgramParameters(int phase) {
  if (!programRan_) return ec::Ok;
  // The read-back check that follows each box: (zone, index).
  static constexpr int kCrcCheck[4][2] = {{1, 0}, {3, 0}, {3, 1}, {3, 2}};
  bool powered = false;
  for (int box = 0; box < 4; ++box) {
    const Item item = Decode(box);
    if (!item.ticked || item.phase != phase) continue;
    if (item.kind == Item::Config && !powered) {
      if (ErrorCode r = PowerOn()) return r;
      powered = true;
    }
    if (ErrorCode r = ProgramParameter(box)) return r;
    if (ErrorCode r = CheckCRCAfterProgram(kCrcCheck[box][0], kCrcCheck[box][1])) return r;
  }
  return powered ? PowerOff() : ec::Ok;
}

ErrorCode CProgramModule::BlankParameter(int box) {
  const Item item = Decode(box);
  if (item.kind != Item::Zone1 && item.kind != Item::Zone2) return ec::Ok;
  const int zone = item.zone;
  const tgZoneInfo& z = Chip().Zone[static_cast<std::size_t>(zone)];
  tgBlankResult& list = blankDiffs_[static_cast<std::size_t>(zone)];
  SetZoneRange(zone);
  if (ErrorCode r = PowerOn()) return r;
  ErrorCode r = links_.comm.BlankCheckZone(0, z.Size, &list, zone, &Bar(), true, static_cast<int>(ZoneBase(zone)));
  if (r == ec::Blank) ShowEndHint(kCategoryError, BlankDifferenceText(list, z.Name));
  if (r && r != ec::Blank) return r;
  const ErrorCode off = PowerOff();
  return r ? r : off;
}

ErrorCode CProgramModule::VerifyZone(int box) {
  const CBasicInfo& chip = Chip();
  const Item item = Decode(box);
  std::vector<std::uint8_t> data;
  if (item.kind == Item::Zone1 || item.kind == Item::Zone2) {
    // Zone 1 of the LPC900 family is part of the code CRC.
    if (item.kind == Item::Zone1 && chip.Rules.family == ChipFamily::Lpc900) return ec::Ok;
    const int zone = item.zone;
    const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(zone)];
    tgVerifyResult& list = verifyDiffs_[static_cast<std::size_t>(zone)];
    SetZoneRange(zone);
    if (ErrorCode r = PowerOn()) return r;
    const auto size = static_cast<std::uint32_t>(std::max(z.Size, 0));
    if (!CopyFromBuffer(zone, 0, size, data)) return ec::BadRequest;
    ErrorCode r = links_.comm.VerifyZone(0, z.Size, data.data(), &list, zone, &Bar(), true,
                                         static_cast<int>(ZoneBase(zone)));
    if (r == ec::Verify) ShowVerifyDifference(Msg(S_VerifyNotPass), VerifyDifferenceArea(list, z.WordMode, z.Name));
    if (r && r != ec::Verify) return r;
    const ErrorCode off = PowerOff();
    return r ? r : off;
  }
  if (item.kind != Item::Config) return ec::Ok;
  if (item.phase != 0 || !item.Verified()) return ec::Ok;
  if (!CopyFromBuffer(3, item.address, item.length, data)) return ec::BadRequest;
  const ErrorCode r = VerifyConfigItem(links_.comm, item.address, data, verifyDiffs_[3], &Bar(), true);
  if (r == ec::Verify)
    ShowVerifyDifference(Msg(S_VerifyNotPass),
                         VerifyDifferenceArea(verifyDiffs_[3], chip.Zone[3].WordMode, chip.Zone[3].Name));
  return r;
}

ErrorCode CProgramModule::VerifyParameter(int box) {
  if (!verifyRan_) return ec::Ok;
  const CBasicInfo& chip = Chip();
  if (chip.Rules.Has(ChipRule::Ds2460)) {
    // The secret is confirmed by the chip's MAC, whatever the box. With no secret chosen for use
    // there is none to confirm: a run that ticked the secrets fails, any other has not asked.
    if (links_.comm.Ds2460Selector() == std::uint8_t{0}) {
      const bool secretsTicked = std::ranges::any_of(parameterBoxes_, [&](const TContentBox& b) {
        return b.Checked && DecodeParameterBox(b, 0).kind == Item::Config;
      });
      return secretsTicked ? ec::NoSecretInUse : ec::Ok;
    }
    const std::int32_t step = static_cast<std::int32_t>(length_ / 96);
    ErrorCode r = PowerOn();
    Bar().AddProgress(step);
    if (r) return r;
    bool passed = false;
    // The link's own failure is passed on as it is: only an answer that does not match fails the
    // check.
    const ErrorCode mac = links_.comm.Ds2460Mac(passed);
    Bar().AddProgress(step);
    if (mac) return mac;
    const ErrorCode off = PowerOff();
    Bar().AddProgress(step);
    if (!passed) {
      // Said without a byte of the secret.
      ShowVerifyDifference(Msg(S_VerifyNotPass), Ds2460MacArea(chip.Zone[3].Name, links_.comm.Ds2460Selector().value_or(0)));
      return ec::Verify;
    }
    return off;
  }
  const Item item = Decode(box);
  if (!item.ticked || item.kind != Item::Config || item.phase == 0 || !item.Verified()) return ec::Ok;

  std::vector<std::uint8_t> data;
  if (!CopyFromBuffer(3, item.address, item.length, data)) return ec::BadRequest;
  tgVerifyResult& list = verifyDiffs_[3];
  const ErrorCode r = VerifyConfigItem(links_.comm, item.address, data, list, &Bar(), true);
  if (r == ec::Verify)
    ShowVerifyDifference(Msg(S_VerifyNotPass), VerifyDifferenceArea(list, chip.Zone[3].WordMode, chip.Zone[3].Name));
  return r;
}

}  // namespace fb
