#pragma once
// One offline step as the firmware runs it: the command of the step, repeated as it says, with
// its slices of zone data sent or compared, and its reply checked against the stored patterns
// or the blank value. Old-protocol frames go through their carrier; new-protocol commands are
// single commands or phased transfers (start, data, end) whose data moves over the bulk pipes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "libs/offline_image/image_format.h"
#include "sim/offline/firmware_port.h"

namespace fb::sim {

enum class StepOutcome {
  Done,
  Failed,     // the chip refused, or left something other than the project says
  CannotRun,  // a step this firmware does not run (see the README)
};

struct StepReport {
  StepOutcome outcome = StepOutcome::Done;
  // What went wrong, for people; for CannotRun what the simulation does not model.
  std::string detail;
};

// A zone entry's data as the window shows it: the zone's name and, when known, the address of
// its first byte (else places in it are told as byte offsets).
struct ZonePlace {
  std::string name;
  std::optional<std::uint64_t> first;
};

class StepRunner {
 public:
  // places: per zone entry, in entry order; an entry without one is named by its number.
  StepRunner(FirmwarePort& port, const std::vector<offline::ZoneEntry>& zones, const std::vector<ZonePlace>& places)
      : port_(port), zones_(zones), places_(places) {}

  StepReport Run(const offline::OperationStep& step);

 private:
  struct Transfer {
    std::uint8_t type = 0;
    std::uint8_t pipe = 0;
    std::uint64_t moved = 0;  // data bytes taken so far: the zone offset the next ones start at
  };
  // Where a blank check of old frames left off: its rest step names no zone offset of its own.
  struct BlankEnd {
    int zone = 0;
    std::uint64_t offset = 0;
  };

  StepReport RunFrame(const offline::OperationStep& step);
  StepReport RunSingle(const offline::OperationStep& step);
  StepReport RunPhase(const offline::OperationStep& step);
  // What the reply of repetition k holds against the step's checks (data: the chip's bytes, from
  // zone offset blankFrom for a blank check).
  StepReport Judge(const offline::OperationStep& step, std::uint32_t k, std::span<const std::uint8_t> reply,
                   std::span<const std::uint8_t> data, std::uint64_t blankFrom);
  // The chip refused a command: a chip failure, or a step the simulation has no model of.
  StepReport Refused(std::string failure) const;
  // The bytes of a zone entry from offset; nullopt with *why when the entry or slice is not there.
  std::optional<std::span<const std::uint8_t>> Slice(int zoneNumber, std::uint64_t offset, std::size_t length,
                                                     std::string& why) const;
  // "Data zone" or "zone entry 3"; with a zone offset "Data zone, address 0x2100".
  std::string ZoneText(int zoneNumber) const;
  std::string PlaceText(int zoneNumber, std::uint64_t offset) const;

  FirmwarePort& port_;
  const std::vector<offline::ZoneEntry>& zones_;
  const std::vector<ZonePlace>& places_;
  std::optional<Transfer> transfer_;  // a phased transfer under way
  std::optional<BlankEnd> blankEnd_;
};

}  // namespace fb::sim
