#pragma once
// The simulated programmer's chip engine: it takes the algorithm the host downloads (command
// 0x2E), whose code block is a chip-behaviour descriptor, the parameter block and bit streams
// (0x2D) and the power/pin block (0x26), and runs chip operations against the chip in the socket.
//
// Wire forms: old-protocol frames (opcodes below 0x40) are decoded in HandleFrame. Commands with
// chip opcodes (0x40 and above) come to HandleCommand, which dispatches on the opcode's role and
// on the command's data phase (bytes 3 and 4): single operations answer at once, bulk transfers
// stream (bulk_phases.h); all on top of the same ChipCore operations.

#include <memory>
#include <mutex>
#include <optional>

#include "sim/chip/auth_chips.h"
#include "sim/chip/chip_core.h"
#include "sim/chip/test_chips.h"
#include "sim/core/chip_engine.h"
#include "sim/core/simulator.h"

namespace fb::sim {

inline constexpr std::uint8_t kCmdPowerPins = 0x26;
inline constexpr std::uint8_t kCmdBlockLoad = 0x2D;
inline constexpr std::uint8_t kCmdAlgorithmCode = 0x2E;
// The frame that carries the chip parameter block; it has no check byte.
inline constexpr std::uint8_t kFrameChipParams = 0x3E;
// The same block as a command with a data phase out, for new-protocol chips.
inline constexpr std::uint8_t kCmdChipParams = 0x4E;

class ChipEngine : public IChipEngine {
 public:
  struct Options {
    // Frames with a wrong check byte are refused (the power frames may carry 0 instead; the
    // chip parameter frame has none).
    bool checkFrames = true;
  };

  ChipEngine() = default;
  explicit ChipEngine(Options options) : options_(options) {}

  void HandleCommand(Exchange& exchange) override;
  FrameReply HandleFrame(Exchange& exchange, std::span<const std::uint8_t> frame) override;
  bool FrameIsSecret(const UnitState& state, std::uint8_t opcode) override;
  bool CommandParamsAreSecret(const UnitState& state, std::uint8_t opcode) override;

 private:
  // The descriptor of the algorithm the unit holds, for the chip its parameter block describes;
  // null when none is there or it does not parse.
  const Descriptor* Algorithm(const UnitState& state);
  // A command with a data phase out (its length in parameters 0 and 1), handed to take.
  void ReceiveData(Exchange& exchange, void (*take)(Exchange&, std::vector<std::uint8_t>&));
  void TakePowerPins(Exchange& exchange);
  // A block frame the armed faults make fail.
  bool BlockFails(Exchange& exchange, std::uint8_t opcode);
  FrameReply ReadFrame(Exchange& exchange, ChipCore& core, const Descriptor& d,
                       const OpcodeEntry& entry, std::span<const std::uint8_t> payload);
  // New-protocol chip commands: without a data phase, and the bulk transfers.
  void SingleCommand(Exchange& exchange, const Descriptor& d, const OpcodeEntry& entry);
  void StartBulk(Exchange& exchange, const Descriptor& d, const OpcodeEntry& entry);
  FrameReply ProgramFrame(Exchange& exchange, ChipCore& core, const Descriptor& d,
                          const OpcodeEntry& entry, std::span<const std::uint8_t> payload);

  // SRAM block test (the quick and deep memory tests).
  FrameReply SramBlockFrame(Exchange& exchange, const Descriptor& d, std::span<const std::uint8_t> payload);

  Options options_;
  // The logic test program's drive mask, levels and flip-flops between frames.
  LogicSocket logic_;
  // A DS28E01's scratchpad between its write-block and write-code commands.
  std::optional<AuthScratchpad> scratchpad_;
  std::mutex cacheMutex_;
  std::vector<std::uint8_t> cachedCode_;
  std::vector<std::uint8_t> cachedParams_;
  std::optional<Descriptor> cached_;
  bool cacheValid_ = false;
};

// A chip engine of its own on the unit / on every unit of the simulator, those added later too.
std::shared_ptr<ChipEngine> InstallChipEngine(Unit& unit, ChipEngine::Options options = {});
void InstallChipEngines(Simulator& simulator, ChipEngine::Options options = {});

}  // namespace fb::sim
