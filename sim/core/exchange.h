#pragma once
// One command as a handler sees it: the packet, the unit's state, and the ways to answer
// (status packets on pipe 0, data on pipe 1, data awaited on pipe 3). Handlers run with the
// unit locked; an exchange may outlive its handler inside a pending data phase.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/clock.h"
#include "sim/core/bulk_phase.h"
#include "sim/core/chip_work.h"
#include "sim/core/faults.h"
#include "sim/core/packet.h"
#include "sim/core/traffic_log.h"
#include "sim/core/unit_state.h"

namespace fb::sim {

class Unit;

class Exchange {
 public:
  using OutHandler = std::function<void(Exchange&, std::vector<std::uint8_t>& data)>;

  Exchange(Unit& unit, const Command& command) : unit_(&unit), command_(command) {}

  const Command& command() const { return command_; }
  Unit& unit() const { return *unit_; }
  IClock& Clock() const;
  // The unit's state; taking it for writing marks it to be saved.
  UnitState& State();
  const UnitState& PeekState() const;
  // The faults armed on the unit, for handlers that fire their own.
  Faults& ArmedFaults();

  // A status packet answering this command: sequence echo, status byte, sub-status, the data at
  // bytes 8.. (at most 56) and its length in bytes 6..7.
  void Answer(std::uint8_t status, std::span<const std::uint8_t> data = {},
              std::uint8_t subStatus = 0);
  // A status packet laid out by the handler; byte 0 is set to the sequence echo.
  void AnswerPacket(Packet packet);
  // Bytes queued on pipe 1 for the host to read; secret ones are masked in the traffic log.
  void SendIn(std::span<const std::uint8_t> bytes, bool secret = false);
  // A status posted once the host has read everything queued on pipe 1.
  void AnswerWhenRead(std::uint8_t status, std::span<const std::uint8_t> data = {});
  // Awaits length bytes on pipe 3, then calls done (at once for length 0). Secret data phases
  // are masked in the traffic log.
  void ReceiveOut(std::size_t length, OutHandler done, bool secret = false);
  // Hands the data transfers that follow to a bulk phase, until the next command.
  void StartBulk(std::shared_ptr<IBulkPhase> phase);

  // The power fails: the unit is gone until Replug, and nothing more is answered.
  void PowerFail();
  // The command asks for something the simulation has no model of (Unit::NotModelled).
  void NotModelled(std::string what);
  // A write reaching a storage medium, for the tests' log.
  void LogStorageWrite(const StorageWrite& write);
  // What the chip got beside its memory, for the unit's record (Unit::ChipWorkDone).
  void RecordChipWork(ChipWork work);

  Packet BuildStatus(std::uint8_t status, std::span<const std::uint8_t> data,
                     std::uint8_t subStatus) const;

 private:
  Unit* unit_;
  Command command_;
};

}  // namespace fb::sim
