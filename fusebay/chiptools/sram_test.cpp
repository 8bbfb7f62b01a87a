/*
 * Takes two hexadecimal address texts to a byte range of zone 0 and runs a bus test and then a
 * space test on it over the programmer link. Run is the entry: it refuses a wrong chip or an empty
 * range, clears the results of the last run, sets the zone slot, calls RunTests and powers the
 * chip off. The bus test comes first, and a failure there ends the run with Space still empty.
 * Outcomes reach the caller as the returned code, the coloured result fields and the status line.
 */
#include "fusebay/chiptools/sram_test.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "base/messages.h"
#include "fusebay/chiptools/chip_test_kind.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/program_module.h"

namespace fb {

namespace {

constexpr const char* kPass = "Pass!";

// Parsing stops at the first character that is no hexadecimal digit, so "12G4" gives 0x12 and "G"
// leaves value at 0. A number past 32 bits becomes the highest address instead of wrapping.
std::uint32_t HexField(std::string_view text) {
  std::uint32_t value = 0;
  if (text.empty()) return 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // The field takes only hexadecimal digits; anything else reads as far as it goes.
  if (error == std::errc::result_out_of_range) return 0xFFFFFFFFu;
  static_cast<void>(end);
  return value;
}

}  // namespace

SramRange SramTestRange(const tgZoneInfo& zone0, std::string_view beginText, std::string_view endText) {
  // An SRAM is never a NAND window.
  const CodeRange fitted = FitCodeRange(zone0, ZoneEnds::Chip, HexField(beginText), HexField(endText));
  SramRange r;
  r.begin = fitted.start;
  r.length = fitted.length;
  r.refusal = RangeRefusal(fitted);
  r.cutLine = RangeCutText(fitted);
  return r;
}

// Rounds up without adding to length, which could overflow near 4 GB: 1000 bytes in blocks of 256
// give 3 + 1 = 4 steps, 1024 bytes give 4. A block size of zero or less gives 0 and avoids the
// division.
std::int32_t SramProgressSteps(std::uint32_t length, int blockSize) {
  if (blockSize <= 0) return 0;
  const std::uint32_t block = static_cast<std::uint32_t>(blockSize);
  return static_cast<std::int32_t>(length / block + (length % block ? 1 : 0));
}

// Bytes 2-3 of 05 00 announce 4 payload bytes; 34 12 00 00 after them give 0x00001234. The count
// read is the smallest of the announced payload, four bytes and what the buffer holds, so a short
// or odd reply is not read past its end.
std::uint32_t SramFailingAddress(const std::uint8_t* reply, std::size_t size) {
  if (size < 4) return 0;
  const int length = reply[2] | reply[3] << 8;
  const std::size_t payload = length > 1 ? static_cast<std::size_t>(length - 1) : 0;
  const std::size_t n = std::min({payload, std::size_t{4}, size - 4});
  std::uint32_t address = 0;
  for (std::size_t i = 0; i < n; ++i) address |= static_cast<std::uint32_t>(reply[4 + i]) << (8 * i);
  return address;
}

bool RefuseSramTest(const CBasicInfo& chip, IStatusLine& bar) {
  if (ChipTestOf(chip) == ChipTestKind::Sram) return false;
  // Another chip's program would answer the SRAM frames, and its "Pass!" would be no test at all.
  HintBarAddMessage(bar, kCategoryError, " " + Txt(T_SramTestNoMemory));
  return true;
}

CSramTest::CSramTest(AppContext& app, CBasicComm& comm, const CBasicInfo& chip, IStatusLine& bar,
                     IProgress& progress)
    : app_(app), comm_(comm), chip_(chip), bar_(bar), progress_(progress) {}

void CSramTest::ReportError(ErrorCode code) { ShowErrorCode(app_, comm_, bar_, code); }

ErrorCode CSramTest::Run(const SramRange& range, bool quick) {
  if (RefuseSramTest(chip_, bar_)) return ec::BadRequest;
  // No byte of the chip in the range: three "Pass!" would be on bytes never tested.
  if (range.refusal) {
    ShowRunRefused(app_, bar_, range.refusal);
    return range.refusal;
  }
  // Before the first query, as the other tests do: a programmer plugged in again is opened again,
  // one gone is told from one unplugged. A failure shows in the first exchange of the run.
  static_cast<void>(comm_.Resync());
  app_.state->PinCheckState.PinCheckIgnored = false;
  // A stage that is not reached leaves its field empty, so no result of an earlier run can show
  // beside a new one.
  Adr = Data = Space = {};
  TimeText.clear();
  progress_.SetMaxValue(SramProgressSteps(range.length, chip_.ReadBlockSize));
  progress_.SetProgress(0);
  bar_.ClearExceptFirst();
  // Has to follow ClearExceptFirst, which would otherwise take the cut notice away with the old
  // messages.
  if (!range.cutLine.empty()) HintBarAddMessage(bar_, kCategoryStatus, " " + range.cutLine);
  app_.host->SetProgrammerState(1);
  comm_.SetZoneRange0(MakeZoneRange(chip_, 0, static_cast<int>(range.begin), static_cast<int>(range.length)));
  const std::uint64_t start = app_.clock->NowMs();
  ErrorCode r = RunTests(range, quick);
  // Runs whatever RunTests returned. Its own error counts when the tests passed; otherwise the
  // first failure is the one kept.
  const ErrorCode off = comm_.PowerOff(false);
  if (!r && off) {
    ReportError(off);
    r = off;
  }
  // Taken after the power-off, so the time shown includes it.
  const std::uint64_t elapsed = app_.clock->NowMs() - start;
  if (!r) {
    progress_.SetProgress(progress_.MaxValue());
    TimeText = TimeTextOf(static_cast<std::uint32_t>(elapsed));
    HintBarAddMessage(bar_, kCategorySuccess, TimeText);
  }
  // A failure stays on the light until the next run.
  app_.host->SetProgrammerState(r && r != ec::UserCancel ? 2 : 0);
  return r;
}

ErrorCode CSramTest::RunTests(const SramRange& range, bool quick) {
  if (ErrorCode r = comm_.EnsureAlgorithm()) {
    ReportError(r);
    return r;
  }
  if (ErrorCode r = comm_.CheckPinContact()) {
    ReportError(r);
    return r;
  }
  // BusTest and SpaceTest write their own messages, so their codes go up without ReportError.
  if (ErrorCode r = BusTest()) return r;
  return SpaceTest(range, quick);
}

ErrorCode CSramTest::BusTest() {
  HintBarAddMessage(bar_, kCategoryStatus, " " + Msg(S_TestingSRAMBus));
  app_.Pump();
  std::vector<std::uint8_t> reply(kSramReplyBytes, 0);
  const ErrorCode r = comm_.ReadStatusBlock(reply);
  // Byte 4 tells which kind of line failed, byte 5 the data line and byte 6 the address line. With
  // 0xB1 in byte 4 and 3 in byte 5, Data reads "Failed! <D3>" and Adr is shown as passed.
  if (r == ec::StatusBlock) {
    if (reply[4] == kSramDataLineFault) {
      Data = {"Failed! <D" + std::to_string(reply[5]) + ">", clRed};
      Adr = {kPass, clBlack};
      HintBarEditMessage(bar_, kCategoryError, Msg(S_TestSRAMEro));
    } else if (reply[4] == kSramAddressLineFault) {
      Adr = {"Failed! <A" + std::to_string(reply[6]) + ">", clRed};
      Data = {kPass, clBlack};
      HintBarEditMessage(bar_, kCategoryError, Msg(S_TestSRAMEro));
    }
    return r;
  }
  if (r) {
    ReportError(r);
    return r;
  }
  Adr = Data = {kPass, clBlack};
  HintBarEditMessage(bar_, kCategoryStatus, " " + Msg(S_TestSRAMBusOK));
  return ec::Ok;
}

ErrorCode CSramTest::SpaceTest(const SramRange& range, bool quick) {
  HintBarAddMessage(bar_, kCategoryStatus, " " + Msg(S_TestingSRAMSpace));
  app_.Pump();
  const tgZoneInfo& zone = chip_.Zone[0];
  // A word zone counts its bounds in words while the range is in bytes: a Begin of 0x100 words is
  // byte 0x200.
  const std::uint32_t scale = zone.WordMode ? 2 : 1;
  const std::uint32_t end = static_cast<std::uint32_t>(zone.End) * scale;
  ErrorCode r = ec::Ok;
  std::vector<std::uint8_t> reply(kSramReplyBytes, 0);
  if (end >= range.begin && range.length > 0) {
    r = comm_.ReadBlocks(static_cast<int>(range.begin), range.length, reply,
                         quick ? kSramSelectorQuick : kSramSelectorDeep, &progress_,
                         static_cast<int>(static_cast<std::uint32_t>(zone.Begin) * scale));
  }
  // This code means that a block failed the test, and reply then carries the address. Other errors
  // say nothing about the memory, so they go to ReportError and leave Space empty.
  if (r == ec::Read) {
    char text[64];
    std::snprintf(text, sizeof text, "Failed! Error of address: 0x%08X", SramFailingAddress(reply.data(), reply.size()));
    Space = {text, clRed};
    HintBarEditMessage(bar_, kCategoryError, Msg(S_TestSRAMEro));
    return r;
  }
  if (r) {
    ReportError(r);
    return r;
  }
  Space = {kPass, clBlack};
  progress_.SetProgress(progress_.MaxValue());
  HintBarEditMessage(bar_, kCategoryStatus, " " + Msg(S_TestSRAMSpaceOK));
  return ec::Ok;
}

}  // namespace fb
