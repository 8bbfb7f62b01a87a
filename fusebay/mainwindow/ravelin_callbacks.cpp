#include "fusebay/mainwindow/ravelin_callbacks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "fusebay/link/basic_comm.h"
#include "base/ccrc.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/zone_bytes.h"
#include "fusebay/common/main_state.h"
#include "protocol/chip_signature.h"
#include "protocol/eeprom_thirds.h"

namespace fb {
namespace {

constexpr int kProgrammerEnded = 0;
constexpr int kProgrammerRunning = 1;
constexpr int kProgrammerFailed = 2;
constexpr int kConfigReadBytes = 10;
constexpr int kConfigFields = 5;

void Step(IProgress* bar) {
  // The bar clamps at its maximum itself.
  if (bar) bar->SetProgress(bar->Progress() + 1);
}

// A zone slot that reads by the zone's own opcode and time-out and nothing else.
tgRangeType ReadOnlyRange(const CBasicInfo& chip, int readOp) {
  tgRangeType range;
  range.ReadOpcode = chip.Opcode[static_cast<std::size_t>(readOp)];
  range.ReadTimeout = chip.Timeout[static_cast<std::size_t>(readOp)];
  return range;
}

// The record keeps a signature most significant byte first.
void StoreSignature(const std::uint8_t* reply, std::uint8_t out[4]) {
  const std::uint32_t v = SignatureOfReply(std::span(reply, kSignatureBytes));
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Puts the chip option back however the callback ends.
class OptionRestorer {
 public:
  explicit OptionRestorer(bool& option) : option_(option), saved_(option) {}
  ~OptionRestorer() { option_ = saved_; }
  OptionRestorer(const OptionRestorer&) = delete;
  OptionRestorer& operator=(const OptionRestorer&) = delete;

 private:
  bool& option_;
  bool saved_;
};

}  // namespace

std::string IdDigits(std::string_view idText) {
  std::string digits;
  for (std::size_t i = 0; i < idText.size(); i += 3) digits += idText.substr(i, 2);
  return digits;
}

void CRavelinCallbacks::ReadCrcCallback(ChipReadRecord& r, IStatusLine* line) {
  if (ReadDevice(r, line)) Finish(r, true);
}

bool CRavelinCallbacks::ReadDevice(ChipReadRecord& r, IStatusLine* line) {
  comm_.StartRun();
  if (const ErrorCode stop = comm_.CheckPinContact()) {
    // A problem with the chip was put to the user in the check's own box; any other stop (the
    // programmer gone, or held by another program) is said on the dialog's line, with the light.
    if (line) (void)ShowPinCheckStop(app_, comm_, *line, stop);
    return false;
  }
  bool& noPowerOn = app_.state->ChipOptions.NoPowerOnInProcedure;
  OptionRestorer restore(noPowerOn);
  bool running = false;
  const bool done = ReadChip(r, running);
  // The power-off acts only with the option set.
  noPowerOn = true;
  const ErrorCode off = comm_.PowerOffIfNeeded();
  if (!done) {
    // Before the ID was known the light never left its state; after it, the run failed.
    if (running || off) app_.host->SetProgrammerState(kProgrammerFailed);
    return false;
  }
  if (off) {
    // A chip left powered is not a finished read.
    app_.host->SetProgrammerState(kProgrammerFailed);
    return false;
  }
  Step(r.ProgressBar);
  if (RavelinReadActive && app_.zones) {
    std::uint8_t config[kConfigFields];
    for (int i = 0; i < kConfigFields; ++i) config[i] = static_cast<std::uint8_t>(r.Config[i]);
    // Not forced: a buffer the user locked stays as it is.
    app_.zones->SetData(3, 0, kConfigFields, config, false);
  }
  return true;
}

void CRavelinCallbacks::Finish(ChipReadRecord& r, bool passed) {
  app_.host->SetProgrammerState(passed ? kProgrammerEnded : kProgrammerFailed);
  r.Success = 1;
  if (passed)
    BeepSuccess(comm_, *app_.host, r.Sound != 0);
  else
    BeepError(comm_, r.Sound != 0);
}

bool CRavelinCallbacks::ReadChip(ChipReadRecord& r, bool& running) {
  const CBasicInfo& chip = comm_.Chip();
  app_.state->ChipOptions.NoPowerOnInProcedure = false;
  // A power-on that failed leaves nothing to read: the same as a chip that does not answer.
  if (comm_.PowerOn(false, nullptr, 0)) return false;
  Step(r.ProgressBar);

  std::string id;
  if (comm_.ReadId(&id)) return false;
  const std::size_t n = std::min(id.size(), sizeof r.IdText - 1);
  std::memcpy(r.IdText, id.data(), n);
  r.IdText[n] = '\0';
  r.IdMatched = IdDigits(std::string_view(r.IdText, n)) == chip.IdText ? 1 : 0;
  app_.host->SetProgrammerState(kProgrammerRunning);
  running = true;
  Step(r.ProgressBar);

  std::uint8_t code[4], eeprom[3][4], config[kConfigReadBytes];
  // Each signature at the address the chip signs its part at.
  auto parts = [&](int zone) {
    const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(zone)];
    return SignedParts(zone, static_cast<std::uint32_t>(z.Begin), static_cast<std::uint32_t>(std::max(z.Size, 0)));
  };
  comm_.SetZoneRange0(ReadOnlyRange(chip, kOpRead0));
  if (comm_.ReadZone(parts(0).front().address, 4, code, 0, r.ProgressBar, 0)) return false;
  Step(r.ProgressBar);

  comm_.SetZoneRange1(ReadOnlyRange(chip, kOpRead1));
  const std::vector<SignedPart> thirds = parts(1);
  for (std::size_t k = 0; k < thirds.size(); ++k) {
    if (comm_.ReadZone(thirds[k].address, 4, eeprom[k], 1, r.ProgressBar, 0)) return false;
    Step(r.ProgressBar);
  }

  comm_.SetZoneRange3(ReadOnlyRange(chip, kOpRead3));
  if (comm_.ReadZone(static_cast<unsigned>(chip.Zone[3].Begin), kConfigReadBytes, config, 3, r.ProgressBar, 0))
    return false;

  // Only now that every read succeeded.
  StoreSignature(code, r.CodeCrc);
  for (int k = 0; k < 3; ++k) StoreSignature(eeprom[k], r.EepromCrc[k]);
  for (int i = 0; i < kConfigFields; ++i) r.Config[i] = config[i];
  return true;
}

bool CRavelinCallbacks::BufferFields(ChipVerifyRecord& v) {
  const CBasicInfo& chip = comm_.Chip();
  const tgZoneInfo& z0 = chip.Zone[0];
  const tgZoneInfo& z1 = chip.Zone[1];
  const tgZoneInfo& z3 = chip.Zone[3];
  // Without these zones the reads below would run past what the chip and buffer hold.
  if (!app_.zones || !z1.Present || z1.Size < 3 || !z3.Present || z3.Size < kConfigFields) return false;
  const auto size0 = static_cast<std::uint32_t>(std::max(z0.Present ? z0.Size : 0, 0));
  const auto size1 = static_cast<std::uint32_t>(z1.Size);
  // The parts the chip signs: no byte goes uncompared.
  const auto parts = EepromThirds(size1);
  std::vector<std::uint8_t> work(std::max({size0, parts[2].length, static_cast<std::uint32_t>(kConfigFields)}));
  CCRC crc;
  // The chip signs the bytes the program gave it, not the buffer's.
  if (size0 > 0 && !app_.zones->GetData(0, 0, size0, work.data())) return false;
  ChipZoneBytes(chip, 0, 0, std::span(work).first(size0));
  crc.Calculate(work.data(), size0, v.BufferCodeCrc);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (!app_.zones->GetData(1, parts[k].offset, parts[k].length, work.data())) return false;
    ChipZoneBytes(chip, 1, parts[k].offset, std::span(work).first(parts[k].length));
    crc.Calculate(work.data(), parts[k].length, v.BufferEepromCrc[k]);
  }
  if (!app_.zones->GetData(3, 0, kConfigFields, work.data())) return false;
  for (int i = 0; i < kConfigFields; ++i) v.BufferConfig[i] = work[static_cast<std::size_t>(i)];
  return true;
}

void CRavelinCallbacks::VerifyCrcCallback(ChipVerifyRecord& v, IStatusLine* line) {
  if (!BufferFields(v)) {
    // Nothing half-filled: the dialog shows a refused read.
    std::memset(&v, 0, offsetof(ChipVerifyRecord, Device));
    return;
  }
  // A chip that differs from the buffer ends the verify as a failure, light and sound alike.
  if (ReadDevice(v.Device, line)) Finish(v.Device, RavelinVerifyPassed(v));
}

}  // namespace fb
