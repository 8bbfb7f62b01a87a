/*
 * Runs a logic chip's test vectors through the programmer and reports pass or fail. Each vector
 * line holds one character per chip pin after a label, from which come the drive mask, the level
 * sets to send and the levels expected back. RunTest resets the run's state, RunVectors exchanges
 * the frames up to the first mismatch or failure, and the power-off comes last. LoadChipSection
 * has to succeed beforehand, since ChipPins places the characters on socket pins.
 */
#include "fusebay/chiptools/logic_test.h"

#include <algorithm>

#include "fusebay/chiptools/text_lines.h"
#include "fusebay/common/main_state.h"
#include "fusebay/link/catalog_reader.h"
#include "fusebay/link/feedback.h"
#include "base/messages.h"

namespace fb {

namespace {

constexpr std::uint8_t kFrameMark = 0x12;
constexpr std::uint8_t kArm = 0x30, kRelease = 0x31, kMask = 0x32, kLevels = 0x33, kRead = 0x34;

}  // namespace

// Centres the chip in the socket: a 14-pin chip leaves (48 - 14) / 2 = 17 positions before it, so
// index 0 is socket pin 18 and index 13 is pin 31.
int LogicSocketPin(int chipPins, int p) { return (kSocketPins - chipPins) / 2 + p + 1; }

bool PinBit(const PinSet& set, int socketPin) {
  if (socketPin < 1 || socketPin > kSocketPins) return false;
  const int k = socketPin - 1;
  return (set[static_cast<std::size_t>(k / 8)] >> (k % 8)) & 1;
}

void SetPinBit(PinSet& set, int socketPin, bool on) {
  // Pins outside the socket have no bit; nothing past the six bytes is touched.
  if (socketPin < 1 || socketPin > kSocketPins) return;
  const int k = socketPin - 1;
  auto& byte = set[static_cast<std::size_t>(k / 8)];
  const auto bit = static_cast<std::uint8_t>(1u << (k % 8));
  byte = static_cast<std::uint8_t>(on ? byte | bit : byte & ~bit);
}

// Keep has to run before ReadAlgorithmHeader, which reads the test program's header over the
// chip's own; afterwards Restore would have nothing to put back.
ErrorCode CLogicTestProgram::Load() {
  own_.Keep();
  if (!chip_.ReadAlgorithmHeader(std::string(kLogicTestAlgorithm))) return CatalogError;
  comm_.LoadChipParameters();
  return comm_.LoadAlgorithm(true, true, false, std::string(kLogicTestAlgorithm));
}

ErrorCode CLogicTestProgram::Restore() {
  static_cast<void>(own_.PutBack());
  return comm_.LoadAlgorithm(true, true, true, std::string());
}

CLogicTest::CLogicTest(AppContext& app, CBasicComm& comm, CBasicInfo& chip)
    : app_(app), comm_(comm), chip_(chip) {}

// ChipPins is cleared first, so after a missing section RunTest answers BadRequest instead of
// running with the previous chip's pin count.
bool CLogicTest::LoadChipSection(const CTtlLibrary& library, const std::string& chipName) {
  ChipPins = 0;
  if (!library.Section(chipName, Vectors)) return false;
  ChipPins = SectionPinCount(Vectors);
  return ChipPins > 0;
}

std::string_view CLogicTest::PinChars(std::string_view line) const {
  if (line.size() <= static_cast<std::size_t>(kVectorLabel)) return {};
  line.remove_prefix(kVectorLabel);
  // Characters past the chip's pins name no pin of the chip.
  return line.substr(0, static_cast<std::size_t>(std::max(ChipPins, 0)));
}

void CLogicTest::SetPowerPins() {
  std::vector<int> supply, ground;
  for (std::size_t n = 2; n < Vectors.size(); ++n) {
    const std::string_view pins = PinChars(Vectors[n]);
    for (std::size_t p = 0; p < pins.size(); ++p) {
      std::vector<int>* list = pins[p] == 'V' ? &supply : pins[p] == 'G' ? &ground : nullptr;
      const int socket = LogicSocketPin(ChipPins, static_cast<int>(p));
      // Power pins recur from vector to vector; without this check the repeats would use up the
      // kMaxPowerPins slots.
      if (list && std::find(list->begin(), list->end(), socket) == list->end()) list->push_back(socket);
    }
  }
  // Pins past kMaxPowerPins are dropped. The slot is zeroed first so that nothing of a longer
  // earlier list stays behind the new count.
  auto fill = [&](int list, const std::vector<int>& pins) {
    const int count = std::min(static_cast<int>(pins.size()), kMaxPowerPins);
    auto& slot = chip_.PowerPins[static_cast<std::size_t>(list)];
    slot.fill(0);
    std::copy_n(pins.begin(), count, slot.begin());
    chip_.PowerPinCounts[static_cast<std::size_t>(list)] = count;
  };
  fill(kPowerPinsKind1, {});
  fill(kPowerPinsSupply, supply);
  fill(kPowerPinsGround, ground);
}

ErrorCode CLogicTest::ApplyPowerPins() {
  SetPowerPins();
  return comm_.SendPowerPins();
}

// A cleared bit marks a pin the vector drives (1, 0 or C); all others, outputs and power pins
// included, stay 1. A 1 at index 0 of a 14-pin chip clears bit 1 of byte 2, which becomes 0xFD.
bool CLogicTest::BuildDriveMask(const std::string& line, PinSet& mask) const {
  if (line.empty()) return false;
  mask = kAllPinsHigh;
  const std::string_view pins = PinChars(line);
  for (std::size_t p = 0; p < pins.size(); ++p)
    if (pins[p] == '1' || pins[p] == '0' || pins[p] == 'C')
      SetPinBit(mask, LogicSocketPin(ChipPins, static_cast<int>(p)), false);
  return true;
}

// ClockLevel carries each pin's level from one vector to the next, so the lines have to be passed
// in the order they are sent.
int CLogicTest::BuildLevels(const std::string& line, LevelSets& sets) {
  if (line.empty()) return 0;
  // Pins outside the chip stay high in every set.
  sets = {kAllPinsHigh, kAllPinsHigh, kAllPinsHigh};
  bool clock = false;
  const std::string_view pins = PinChars(line);
  for (std::size_t p = 0; p < pins.size(); ++p) {
    const int socket = LogicSocketPin(ChipPins, static_cast<int>(p));
    auto& level = ClockLevel[static_cast<std::size_t>(socket - 1)];
    switch (pins[p]) {
      case '0':
        for (PinSet& s : sets) SetPinBit(s, socket, false);
        level = 0;
        break;
      case 'C':
        // The pulse starts from the level the pin had and ends low. After a 0, or at the start of
        // a run, the sets give low, high, low; after a 1 they give high, high, low. The level kept
        // is 0, as in the last set.
        SetPinBit(sets[0], socket, level != 0);
        SetPinBit(sets[1], socket, true);
        SetPinBit(sets[2], socket, false);
        level = 0;
        clock = true;
        break;
      default:
        level = 1;
        break;
    }
  }
  // Chip pins the line leaves out count as not driven.
  for (int p = static_cast<int>(pins.size()); p < ChipPins; ++p)
    ClockLevel[static_cast<std::size_t>(LogicSocketPin(ChipPins, p) - 1)] = 1;
  return clock ? 3 : 1;
}

bool CLogicTest::CheckOutputs(const PinSet& readBack, const std::string& line) const {
  const std::string_view pins = PinChars(TrimBlanks(line));
  for (std::size_t p = 0; p < pins.size(); ++p) {
    const bool high = PinBit(readBack, LogicSocketPin(ChipPins, static_cast<int>(p)));
    if ((pins[p] == 'L' && high) || (pins[p] == 'H' && !high)) return false;
  }
  return true;
}

// The third byte counts what follows the four-byte head: 7 for the six set bytes and a last byte
// left 0 here, so 11 bytes are sent, or 1 without data, so 5 are sent.
ErrorCode CLogicTest::Frame(std::uint8_t opcode, const PinSet* data, PinSet* readBack) {
  std::array<std::uint8_t, 4 + 6 + 1> frame{kFrameMark, opcode, static_cast<std::uint8_t>(data ? 7 : 1), 0};
  if (data) std::copy(data->begin(), data->end(), frame.begin() + 4);
  std::array<std::uint8_t, 2048> reply{};
  const ErrorCode r = comm_.SendFrame(std::span(frame).first(data ? 11 : 5), reply, kLogicFrameTimeoutMs);
  // The levels start at byte 4 of the reply. On a failure readBack keeps what the caller had in
  // it.
  if (!r && readBack) std::copy_n(reply.begin() + 4, readBack->size(), readBack->begin());
  return r;
}

ErrorCode CLogicTest::SendOpcode30() { return Frame(kArm, nullptr, nullptr); }
ErrorCode CLogicTest::SendOpcode31() { return Frame(kRelease, nullptr, nullptr); }
ErrorCode CLogicTest::SendDriveMask(const PinSet& mask) { return Frame(kMask, &mask, nullptr); }
ErrorCode CLogicTest::SendLevels(const PinSet& levels) { return Frame(kLevels, &levels, nullptr); }
ErrorCode CLogicTest::ReadLevels(PinSet& levels) { return Frame(kRead, nullptr, &levels); }

ErrorCode CLogicTest::RunVectors() {
  // A resync that fails shows in the next exchange.
  static_cast<void>(comm_.Resync());
  // A programmer plugged in again (or lent meanwhile) has lost the test program: it goes in again,
  // as when the window opened, rather than every frame being refused.
  if (ErrorCode r = comm_.EnsureToolAlgorithm(std::string(kLogicTestAlgorithm))) return r;
  if (ErrorCode r = ApplyPowerPins()) return r;
  for (std::size_t n = 2; n < Vectors.size(); ++n) {
    const std::string& line = Vectors[n];
    PinSet mask{};
    // An empty line ends the vectors without an error; the lines after it are not run.
    if (!BuildDriveMask(line, mask)) break;
    // The mask goes out only when it changes, between opcodes 0x31 and 0x30. A first vector that
    // drives no pin equals the starting mask and sends none of the three.
    if (mask != LastDriveMask) {
      if (ErrorCode r = SendOpcode31()) return r;
      if (ErrorCode r = SendDriveMask(mask)) return r;
      LastDriveMask = mask;
      if (ErrorCode r = SendOpcode30()) return r;
    }
    LevelSets sets{};
    const int count = BuildLevels(line, sets);
    for (int i = 0; i < count; ++i)
      if (ErrorCode r = SendLevels(sets[static_cast<std::size_t>(i)])) return r;
    PinSet readBack{};
    if (ErrorCode r = ReadLevels(readBack)) return r;
    if (!CheckOutputs(readBack, line)) {
      Info = " ERROR!" + Msg(S_TestSRAMEro) + " \n\r" + line;
      return ec::LogicTest;
    }
  }
  return SendOpcode31();
}

ErrorCode CLogicTest::RunTest() {
  app_.state->PinCheckState.PinCheckIgnored = false;
  Info.clear();
  app_.Pump();
  app_.host->SetProgrammerState(1);
  // Both would otherwise carry over from the last run: an equal mask would not be sent again, and
  // a first C would start from an old level.
  LastDriveMask = kAllPinsHigh;
  ClockLevel.fill(0);
  // Without a loaded section no vector is sent, but the power-off below still runs.
  const ErrorCode r = ChipPins > 0 ? RunVectors() : ec::BadRequest;
  if (r == ec::Ok)
    Info = " OK! " + Msg(S_TestSuccessful);
  else if (r == ec::Communication)
    Info = ProgrammerAwayText(comm_, r).value_or(Msg(S_Communication_Ero));
  else if (r != ec::LogicTest)
    // Only the vectors judge the chip; a frame or download the programmer refused says so.
    Info = ErrorCodeText(app_, r);
  MarkLinkLost(*app_.host, r);
  // The power-off follows whatever the vectors gave; its failure is said beside their result.
  // With the link lost the run's own line has said it.
  const ErrorCode off = comm_.PowerOff(false);
  if (off && r != ec::Communication) Info += "\n" + ErrorCodeText(app_, off);
  app_.host->SetProgrammerState(r || off ? 2 : 0);
  return r;
}

}  // namespace fb
