// The read/blank/verify run's operations: zone 0's code range, then the parameter boxes (zones 1
// and 2 as a whole, configuration items of zone 3), and the download verification of the chips
// the programmer compares itself.

#include <optional>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/zone_exceptions.h"
#include "fusebay/operations/config_item_transfers.h"
#include "fusebay/operations/difference_text.h"
#include "fusebay/operations/read_run.h"
#include "fusebay/operations/staged_read.h"

namespace fb {
namespace {

void SendZoneRange(CBasicComm& comm, const CBasicInfo& chip, int zone) {
  comm.SetZoneRange(static_cast<std::size_t>(zone), MakeZoneRange(chip, zone));
}

}  // namespace

// --- read ------------------------------------------------------------------------------------------

ErrorCode CReadRun::ReadChip() {
  Status(kCategoryStatus, Msg(S_Reading), false);
  // A buffer that cannot take what is read would lose it: nothing is read for nothing.
  if (links_.buffer.GetReadOnly() || links_.buffer.GetLocked()) return NotStored();
  // The run's own: a read that fails lets go of what it brought as it returns.
  CStagedRead staged;
  CBasicComm& comm = links_.comm;
  if (CodeSelected()) {
    if (ErrorCode r = power_.On()) return Fail(r);
    std::vector<std::uint8_t> data(RangeLength);
    if (ErrorCode r = comm.ReadZone(RangeStart, static_cast<int>(RangeLength), data.data(), 0, &Bar(),
                                    static_cast<int>(ZoneBase(0))))
      return Fail(r);
    staged.Keep(0, RangeStart, std::move(data));
    if (ErrorCode off = Off()) return off;
  }
  bool powered = false;
  for (int box = 0; box < kParameterBoxCount; ++box) {
    const ParameterBoxItem item = DecodeParameterBox(settings_.ParameterBoxes[static_cast<std::size_t>(box)], box);
    if (item.ticked) {
      // Configuration items share one power-on.
      if (item.kind == ParameterBoxItem::Config && !powered) {
        if (ErrorCode r = power_.On()) return Fail(r);
        powered = true;
      }
      if (ErrorCode r = ReadParameter(box, staged)) return r;
    }
    AddStep(RangeLength / 96);
  }
  if (powered)
    if (ErrorCode off = Off()) return off;
  // Every zone and item read: only now does the buffer take them, all of them or none.
  if (!staged.CommitTo(links_.buffer, false)) return NotStored();
  Status(kCategoryStatus, Msg(S_ReadOK), true);
  return ec::Ok;
}

ErrorCode CReadRun::ReadParameter(int box, CStagedRead& staged) {
  const ParameterBoxItem item = DecodeParameterBox(settings_.ParameterBoxes[static_cast<std::size_t>(box)], box);
  CBasicComm& comm = links_.comm;
  if (item.kind == ParameterBoxItem::Zone1 || item.kind == ParameterBoxItem::Zone2) {
    const int zone = item.zone;
    SendZoneRange(comm, Chip(), zone);
    if (ErrorCode r = power_.On()) return Fail(r);
    const std::uint32_t size = ZoneSize(zone);
    std::vector<std::uint8_t> data(size, 0xFF);
    const ErrorCode r = comm.ReadZone(0, static_cast<int>(size), data.data(), zone, &Bar(), static_cast<int>(ZoneBase(zone)));
    const ErrorCode off = power_.Off();
    if (r) return Fail(r);
    staged.Keep(zone, 0, std::move(data));
    return off ? Fail(off) : ErrorCode(ec::Ok);
  }
  if (item.kind != ParameterBoxItem::Config) return ec::Ok;
  std::vector<std::uint8_t> data(item.length);
  if (ErrorCode r = ReadConfigItem(comm, item.address, data, &Bar())) return Fail(r);
  staged.Keep(3, item.address, std::move(data));
  return ec::Ok;
}

// --- blank check -----------------------------------------------------------------------------------

ErrorCode CReadRun::BlankCheckChip() {
  Status(kCategoryStatus, Msg(S_Blanking), false);
  const CBasicInfo& chip = Chip();
  if (CodeSelected()) {
    if (ErrorCode r = power_.On()) return Fail(r);
    tgBlankResult& list = BlankList[0];
    const ErrorCode r = links_.comm.BlankCheckZone(static_cast<int>(RangeStart), static_cast<int>(RangeLength), &list,
                                                   0, &Bar(), Stop(), static_cast<int>(ZoneBase(0)));
    if (r && !(r == ec::Blank && list.Count > 0)) return Fail(r);
    if (r && Stop()) {
      static_cast<void>(power_.Off());  // the difference is the failure shown
      return Difference(r, BlankDifferenceText(list, chip.Zone[0].Name));
    }
    if (ErrorCode off = Off()) return off;
  }
  for (int box = 0; box < 2; ++box) {
    const ParameterBoxItem item = DecodeParameterBox(settings_.ParameterBoxes[static_cast<std::size_t>(box)], box);
    if (item.ticked && item.kind != ParameterBoxItem::Config) {
      const ErrorCode r = BlankCheckParameter(box);
      if (r && (r != ec::Blank || Stop())) return r;
    }
    AddStep(RangeLength / 96 * 2);
  }
  Status(kCategoryStatus, Msg(S_BlankOver), true);
  // Differences found while running to the end fail the run all the same.
  for (const tgBlankResult& list : BlankList)
    if (list.Total > 0) return ec::Blank;
  return ec::Ok;
}

ErrorCode CReadRun::BlankCheckParameter(int box) {
  const ParameterBoxItem item = DecodeParameterBox(settings_.ParameterBoxes[static_cast<std::size_t>(box)], box);
  if (item.kind != ParameterBoxItem::Zone1 && item.kind != ParameterBoxItem::Zone2) return ec::Ok;
  const int zone = item.zone;
  const tgZoneInfo& z = Chip().Zone[static_cast<std::size_t>(zone)];
  tgBlankResult& list = BlankList[static_cast<std::size_t>(zone)];
  SendZoneRange(links_.comm, Chip(), zone);
  if (ErrorCode r = power_.On()) return Fail(r);
  const ErrorCode r = links_.comm.BlankCheckZone(0, static_cast<int>(ZoneSize(zone)), &list, zone, &Bar(), Stop(),
                                                 static_cast<int>(ZoneBase(zone)));
  if (r == ec::Blank && list.Count > 0) {
    if (Stop()) static_cast<void>(Difference(r, BlankDifferenceText(list, z.Name)));
  } else if (r) {
    static_cast<void>(Fail(r));
  }
  const ErrorCode off = power_.Off();
  if (r) return r;
  return off ? Fail(off) : ErrorCode(ec::Ok);
}

// --- verify ----------------------------------------------------------------------------------------

ErrorCode CReadRun::VerifyChip() {
  const CBasicInfo& chip = Chip();
  if (chip.Capabilities.verifyMethod == VerifyMethod::Download) return DownloadVerify();
  Status(kCategoryStatus, Msg(S_Verifying), false);
  CBasicComm& comm = links_.comm;
  // Run refused a verify that compares nothing before it began.
  if (CodeSelected()) {
    if (ErrorCode r = power_.On()) return Fail(r);
    std::vector<std::uint8_t> expected(RangeLength);
    if (!links_.buffer.GetData(0, RangeStart, RangeLength, expected.data())) return Fail(ec::BadRequest);
    tgVerifyResult& list = VerifyList[0];
    const ErrorCode r = comm.VerifyZone(static_cast<int>(RangeStart), static_cast<int>(RangeLength), expected.data(),
                                        &list, 0, &Bar(), Stop(), static_cast<int>(ZoneBase(0)));
    if (r && !(r == ec::Verify && list.Count > 0)) return Fail(r);
    if (r) {
      differencesFound_ = true;
      if (Stop()) {
        static_cast<void>(power_.Off());  // the difference is the failure shown
        return Difference(r, VerifyDifferenceText(list, chip.Zone[0].WordMode, chip.Zone[0].Name));
      }
    }
    if (ErrorCode off = Off()) return off;
  }
  bool powered = false;
  for (int box = 0; box < kParameterBoxCount; ++box) {
    const ParameterBoxItem item = DecodeParameterBox(settings_.ParameterBoxes[static_cast<std::size_t>(box)], box);
    if (item.ticked) {
      if (item.kind == ParameterBoxItem::Config && !powered) {
        if (ErrorCode r = power_.On()) return Fail(r);
        powered = true;
      }
      // That chip's first box is compared through masks, and only that box.
      const bool masked = VerifiedUnderMask(chip, box);
      struct MaskScope {
        CBasicComm& comm;
        ~MaskScope() { comm.SetMaskedVerify(false); }
      };
      std::optional<MaskScope> mask;
      if (masked) {
        comm.SetMaskedVerify(true);
        mask.emplace(MaskScope{comm});
      }
      const ErrorCode r = VerifyParameter(box);
      mask.reset();
      if (r && r != ec::Verify) return r;
      if (r) {
        differencesFound_ = true;
        if (Stop()) {
          if (powered) static_cast<void>(power_.Off());
          return r;
        }
      }
    }
    AddStep(RangeLength / 96);
  }
  if (powered)
    if (ErrorCode off = Off()) return off;
  Status(kCategoryStatus, Msg(differencesFound_ ? S_VerifyOver : S_VerifyOK), true);
  // Differences found while running to the end fail the run all the same.
  return differencesFound_ ? ErrorCode(ec::Verify) : ErrorCode(ec::Ok);
}

ErrorCode CReadRun::VerifyParameter(int box) {
  const CBasicInfo& chip = Chip();
  CBasicComm& comm = links_.comm;
  const std::int64_t step = RangeLength / 96;
  if (chip.Rules.Has(ChipRule::Ds2460)) {
    // The secret is confirmed by the chip's MAC, whatever the box.
    Status(kCategoryStatus, Msg(S_VerifyOver), true);
    const ErrorCode on = power_.On();
    AddStep(step);
    if (on) return Fail(on);
    bool matched = false;
    // The link's own failure is passed on: only an answer that does not match fails the check.
    // With no secret chosen for use there is none to confirm, which is no pass either.
    if (ErrorCode mac = comm.Ds2460Mac(matched)) {
      ConfigVerifyPassed = false;
      return Fail(mac);
    }
    AddStep(ZoneSize(3));
    ConfigVerifyPassed = matched;
    AddStep(step);
    const ErrorCode off = Off();
    AddStep(step);
    if (!matched) return ec::Verify;
    return off;
  }
  const ParameterBoxItem item = DecodeParameterBox(settings_.ParameterBoxes[static_cast<std::size_t>(box)], box);
  if (item.kind == ParameterBoxItem::Zone1 || item.kind == ParameterBoxItem::Zone2) {
    const int zone = item.zone;
    const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(zone)];
    tgVerifyResult& list = VerifyList[static_cast<std::size_t>(zone)];
    SendZoneRange(comm, chip, zone);
    if (ErrorCode r = power_.On()) return Fail(r);
    const std::uint32_t size = ZoneSize(zone);
    std::vector<std::uint8_t> expected(size);
    if (!links_.buffer.GetData(zone, 0, size, expected.data())) return Fail(ec::BadRequest);
    const ErrorCode r = comm.VerifyZone(0, static_cast<int>(size), expected.data(), &list, zone, &Bar(), Stop(),
                                        static_cast<int>(ZoneBase(zone)));
    if (r == ec::Verify && list.Count > 0) {
      if (Stop()) static_cast<void>(Difference(r, VerifyDifferenceText(list, z.WordMode, z.Name)));
    } else if (r) {
      static_cast<void>(Fail(r));
    }
    const ErrorCode off = power_.Off();
    if (r) return r;
    return off ? Fail(off) : ErrorCode(ec::Ok);
  }
  if (item.kind != ParameterBoxItem::Config) return ec::Ok;
  std::vector<std::uint8_t> expected(item.length);
  if (!links_.buffer.GetData(3, item.address, item.length, expected.data())) return Fail(ec::BadRequest);
  tgVerifyResult& list = VerifyList[3];
  const ErrorCode r = VerifyConfigItem(comm, item.address, expected, list, &Bar(), Stop());
  if (r == ec::Ok) return r;
  if (r == ec::Verify && list.Count > 0) {
    if (Stop()) static_cast<void>(Difference(r, VerifyDifferenceText(list, chip.Zone[3].WordMode, chip.Zone[3].Name)));
    return r;
  }
  return Fail(r);
}

ErrorCode CReadRun::DownloadVerify() {
  // A line of its own: the operation's first line stays.
  Status(kCategoryStatus, Msg(S_Verifying), false);
  const std::int64_t step = RangeLength / 96;
  const ErrorCode on = power_.On();
  AddStep(step);
  if (on) return Fail(on);
  // The programmer compares whole zones of the buffer with the chip and says whether they match.
  bool passed = false;
  auto download = [&](int zone) -> ErrorCode {
    passed = false;
    const ErrorCode r = links_.comm.DownloadZone(zone, &passed, &Bar());
    if (r == ec::Verify) return r;  // no match: said below
    if (r) {
      CodeVerifyPassed = false;
      return Fail(r);
    }
    return ec::Ok;
  };
  ErrorCode r = ec::Ok;
  if (settings_.CodeBox.Checked) r = download(0);
  for (int box = 0; box < 3 && !r; ++box) {
    const ParameterBoxItem item = DecodeParameterBox(settings_.ParameterBoxes[static_cast<std::size_t>(box)], box);
    if (item.ticked && item.kind != ParameterBoxItem::None) r = download(item.zone);
  }
  if (r && r != ec::Verify) return r;
  ErrorCode code = ec::Ok;
  if (!passed) {
    // Nothing downloaded, or no match: a verify failure like any other.
    CodeVerifyPassed = false;
    code = Difference(ec::Verify, Msg(S_VerifyNotPass));
  } else {
    CodeVerifyPassed = true;
    Status(kCategoryStatus, Msg(S_VerifyOK), true);
  }
  AddStep(step);
  const ErrorCode off = code ? power_.Off() : Off();
  AddStep(step);
  return code ? code : off;
}

}  // namespace fb
