// The pin-contact check: measuring the socket with the two pin-test bit streams, judging the
// pattern against the chip, and the box that lets the user retry, ignore or give up.

#include <algorithm>

#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/link/basic_comm.h"
#include "protocol/chip_refusal.h"

namespace fb {

namespace {

constexpr int kPullUpRow = 11;
constexpr int kPullDownRow = 12;
constexpr int kPinLevelsMs = 2000;
constexpr int kPinsPerLine = 8;
constexpr int kAdapterSupplyA = 3, kAdapterSupplyB = 12;  // socket pins

// The message of a contact code, "" when there is nothing to tell. A poor contact also leaves
// the pin list in detail for later error texts.
std::string ContactMessage(ErrorCode code, const PinList& result, std::string& detail) {
  switch (code) {
    case ec::PoorContact: {
      std::string text = Msg(S_PoorContact);
      int n = std::clamp(result[0], 0, kPinPositions);
      detail = " <";
      for (int i = 1; i <= n; ++i) {
        std::string pin = std::to_string(result[static_cast<std::size_t>(i)]);
        if ((i - 1) % kPinsPerLine == 0) text += " \n\r  ";
        text += pin + ",";
        detail += pin + (i < n ? "," : "> ");
      }
      return text;
    }
    case ec::NoChip: return Msg(S_NoDevice);
    case ec::ChipTooHigh: return Msg(S_UpwardsChip) + std::to_string(result[0]) + Msg(S_Slots) + ".";
    case ec::ChipTooLow: return Msg(S_DownwardsChip) + std::to_string(result[0]) + Msg(S_Slots) + ".";
    case ec::FewerPins:
    case ec::MorePins:
      return Msg(S_UnmatchChip1) + std::to_string(result[0]) + Msg(S_UnmatchChip2) + "!";
    case ec::PinCountUnknown: return Msg(S_elPinsMoreOrLess);
    default: return {};
  }
}

}  // namespace

ErrorCode CBasicComm::ReadPinStates(PinStates& states) {
  struct Measurement {
    const char* stream;
    int row;
  };
  static constexpr Measurement kMeasurements[] = {{"Data\\PINs_PullUp.bit", kPullUpRow},
                                                  {"Data\\PINs_PullDown.bit", kPullDownRow}};
  auto lock = LockLink();
  PinStates both;
  both.fill(0xFF);
  for (const Measurement& m : kMeasurements) {
    auto path = ProgramPath(m.stream);
    if (!path) return ec::FileMissing;
    if (ErrorCode r = LoadBlockFile(*path)) return r;
    tgCommandPacket packet{};
    int filled = BuildQuery(m.row, packet);
    tgStatusPacket reply{};
    if (ErrorCode r = Transact(DeviceIndex(), packet, reply, filled, kPinLevelsMs)) return r;
    for (std::size_t i = 0; i < both.size(); ++i) both[i] &= reply[8 + i];
  }
  states = both;
  return ec::Ok;
}

ErrorCode CBasicComm::TestPinContact(PinList& result) {
  PinStates packed{};
  if (ErrorCode r = ReadPinStates(packed)) return r;
  PinLevels levels = UnpackPinStates(packed);
  return JudgeContact(levels, result);
}

ErrorCode CBasicComm::JudgeContact(PinLevels& states, PinList& result) {
  return pins::JudgeContact(Chip(), states, result);
}

ErrorCode CBasicComm::CheckPinContact() {
  // The run's first exchange, but a window message may have run before it: the run's StartRun
  // has forgotten any earlier cancel, and one asked since stands.
  // Refused, it is said as the run's start, not as some error.
  if (ErrorCode r = transport_.Resync()) return StepRefusal(r, ec::StartRefused, 0);
  LinkOptions& state = *app_.options;
  PinCheckStateGroup& check = state.PinCheckState;
  const bool testing = state.ModelFlags.CanBatch && state.Settings.PinsCheck &&
                       !Chip().Rules.Has(ChipRule::NoCheckPin);
  while (testing) {
    check.PinCheckText.clear();
    PinList result{};
    ErrorCode code = TestPinContact(result);
    if (code == ec::Communication) {
      app_.host->SetLinkStatus(false);
      return code;
    }
    std::string message = ContactMessage(code, result, check.PinCheckText);
    // Link and file errors come back without a box and without the reload.
    if (message.empty()) {
      if (code) return code;
      break;
    }
    if (check.PinCheckIgnored) break;
    if (SilentMode()) return code;
    message += "\n\r\n\r " + Msg(S_CancelOperation);
    PromptAnswer answer = app_.prompt->Ask(Msg(S_Hint), message, PromptButtons::AbortRetryIgnore,
                                           PromptIcon::Information);
    if (answer == PromptAnswer::Retry) continue;
    if (answer != PromptAnswer::Ignore) return code;
    check.PinCheckIgnored = true;
    break;
  }
  // The pin test replaced the programmer's parameter block.
  return LoadAlgorithm(false, true, false, std::string());
}

ErrorCode CBasicComm::ReadPinContact(PinList& out) {
  // The batch's polls between chips: a stop asked meanwhile stands.
  if (ErrorCode r = transport_.Resync()) return r;
  PinStates packed{};
  if (ErrorCode r = ReadPinStates(packed)) return r;
  PinLevels levels = UnpackPinStates(packed);
  if (Chip().Rules.Has(ChipRule::AdapterPowerPin)) {
    // The adapter's supply pins touch whether a chip is there or not.
    int contacted = static_cast<int>(std::count(levels.begin(), levels.end(), 0));
    if (contacted >= 2) {
      std::uint8_t state = contacted == 2 ? 1 : 0;
      levels[kAdapterSupplyA - 1] = state;
      levels[kAdapterSupplyB - 1] = state;
    }
  }
  out[0] = kPinPositions;
  std::copy(levels.begin(), levels.end(), out.begin() + 1);
  PinList result{};
  return JudgeContact(levels, result);
}

bool CBasicComm::SocketEmpty() {
  PinList pins{};
  return ReadPinContact(pins) == ec::NoChip;
}

ErrorCode CBasicComm::CountEpromPins(int& pinCount) {
  pinCount = 0;
  PinStates packed{};
  if (ErrorCode r = ReadPinStates(packed)) return r;
  pinCount = pins::CountEpromPins(UnpackPinStates(packed));
  return ec::Ok;
}

void CBasicComm::BuildPinMask(PinStates& mask, bool keepListed) {
  mask = pins::BuildPinMask(Chip(), keepListed);
}

bool CBasicComm::IsExemptPin(int socketPin) const { return pins::IsExemptPin(Chip(), socketPin); }

bool CBasicComm::IsOutsideChip(int socketPin) const { return pins::IsOutsideChip(Chip(), socketPin); }

int CBasicComm::SocketToChipPin(int socketPin) const { return pins::SocketToChipPin(Chip(), socketPin); }

bool CBasicComm::AllPinsOpen(const PinLevels& states) { return pins::AllPinsOpen(states); }

int CBasicComm::MeasureChipPins(const PinLevels& states) { return pins::MeasureChipPins(states); }

}  // namespace fb
