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
  std::string detail;  // what went wrong, for people
};

class StepRunner {
 public:
  StepRunner(FirmwarePort& port, const std::vector<offline::ZoneEntry>& zones) : port_(port), zones_(zones) {}

  StepReport Run(const offline::OperationStep& step);

 private:
  struct Transfer {
    std::uint8_t type = 0;
    std::uint8_t pipe = 0;
  };

  StepReport RunFrame(const offline::OperationStep& step);
  StepReport RunSingle(const offline::OperationStep& step);
  StepReport RunPhase(const offline::OperationStep& step);
  // What the reply of repetition k holds against the step's checks (data: the chip's bytes).
  StepReport Judge(const offline::OperationStep& step, std::uint32_t k, std::span<const std::uint8_t> reply,
                   std::span<const std::uint8_t> data);
  // The bytes of a zone entry from offset; nullopt with *why when the entry or slice is not there.
  std::optional<std::span<const std::uint8_t>> Slice(int zoneNumber, std::uint64_t offset, std::size_t length,
                                                     std::string& why) const;

  FirmwarePort& port_;
  const std::vector<offline::ZoneEntry>& zones_;
  std::optional<Transfer> transfer_;  // a phased transfer under way
};

}  // namespace fb::sim
