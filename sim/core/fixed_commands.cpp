// The commands a programmer answers on its own, whatever chip algorithm it holds.

#include <algorithm>

#include "sim/core/firmware_commands.h"
#include "sim/core/unit.h"

namespace fb::sim {

namespace {

constexpr std::uint8_t kControl = 0x21;
constexpr std::uint8_t kVersionBlock = 0x22;
constexpr std::uint8_t kQuery = 0x27;

constexpr std::uint8_t kControlLight = 1, kControlBuzzer = 2, kControlSub3 = 3;
constexpr std::uint8_t kQueryOvercurrent = 1, kQueryAlgorithm = 2, kQueryModelName = 4,
                       kQueryBoard = 5;

void Control(Exchange& ex) {
  const Command& c = ex.command();
  switch (c.Param(0)) {
    case kControlLight:
      ex.State().led = c.Param(1);
      break;
    case kControlBuzzer: {
      // The count grows with each buzzer command, while lastBuzz keeps the two parameters of the
      // latest one only.
      UnitState& s = ex.State();
      ++s.buzzCount;
      s.lastBuzz = {c.Param(1), c.Param(2)};
      break;
    }
    case kControlSub3:
      ex.State().control3 = c.Param(1);
      break;
    // An unknown sub-code returns here, so it never reaches the shared done answer below and gets
    // one status, not two.
    default:
      ex.Answer(kStatusRefused);
      return;
  }
  ex.Answer(kStatusDone);
}

// Takes only a command whose data phase is on bulk-in pipe 1. The block goes out between two done
// statuses: the first opens the transfer, the second closes it after the host's read.
void VersionBlock(Exchange& ex) {
  if (!ex.command().HasDataPhase() || ex.command().DataPipe() != kBulkInPipe) {
    ex.Answer(kStatusRefused);
    return;
  }
  ex.Answer(kStatusDone);
  ex.SendIn(ex.PeekState().VersionBlock());
  ex.AnswerWhenRead(kStatusDone);
}

void Query(Exchange& ex) {
  const UnitState& s = ex.PeekState();
  switch (ex.command().Param(0)) {
    case kQueryModelName: {
      // Byte 6 counts the name and its terminating zero; the host drops the last byte.
      std::string name = s.AnsweredName().substr(0, kPacketSize - 9);
      std::vector<std::uint8_t> data(name.begin(), name.end());
      data.push_back(0);
      ex.Answer(kStatusDone, data);
      return;
    }
    case kQueryAlgorithm: {
      std::uint8_t data[2] = {0, 0};
      // Without an algorithm both bytes stay 0, which tells the host the two cases apart.
      if (s.algorithmPresent) data[0] = 0xDE, data[1] = 0xC0;
      ex.Answer(kStatusDone, data);
      return;
    }
    case kQueryOvercurrent: {
      // Only the two low bits go out: a value of 6 is answered as 2.
      std::uint8_t data[2] = {0, static_cast<std::uint8_t>(s.overcurrent & 3)};
      ex.Answer(kStatusDone, data);
      return;
    }
    case kQueryBoard: {
      std::uint8_t data[3] = {0, s.board[0], s.board[1]};
      ex.Answer(kStatusDone, data);
      return;
    }
    default:
      // AnswerUnitText returns false only for a sub-code that is not its own, so the refusal
      // cannot follow an answer it has given.
      if (!AnswerUnitText(ex)) ex.Answer(kStatusRefused);
  }
}

}  // namespace

void InstallFixedCommands(Unit& unit) {
  unit.SetCommandHandler(kResyncCommand, [](Exchange& ex) { ex.Answer(kStatusDone); });
  unit.SetCommandHandler(kControl, Control);
  unit.SetCommandHandler(kVersionBlock, VersionBlock);
  unit.SetCommandHandler(kQuery, Query);
  // Firmware commands: pin levels, storage (programmer flash, storage card).
  InstallPinLevelCommand(unit);
  InstallStorageCommands(unit);
}

}  // namespace fb::sim
