#pragma once
// One simulated programmer: its pipes, vendor requests, state and faults. The Linkvane layer's
// simulator backend drives the wire side; tests use the rest. Thread-safe: the status listener
// reads pipe 0 while the main thread uses the other pipes.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "sim/core/chip_engine.h"
#include "sim/core/chip_work.h"
#include "sim/core/exchange.h"
#include "sim/core/faults.h"
#include "sim/core/packet.h"
#include "sim/core/state_file.h"
#include "sim/core/traffic_log.h"
#include "sim/core/unit_state.h"

namespace fb::sim {

// Results of the wire side, in the manner of USB stacks.
inline constexpr int kSimNoDevice = -4;
inline constexpr int kSimTimeout = -7;
inline constexpr int kSimPipeError = -9;
// The fixed command that brings host and unit back in step; it also clears the status.
inline constexpr std::uint8_t kResyncCommand = 0x20;

class Unit {
 public:
  using CommandHandler = std::function<void(Exchange&)>;

  // A unit kept in file takes the state found there (state when the file is missing: a new unit,
  // written at once). Throws std::filesystem::filesystem_error, the folder left as it is, when
  // the file or the block file it names cannot be taken whole (a FIFO, a link, anything but a
  // regular file; a state file too large; a block file cut, of another tag or missing; a line no
  // state has, or past a bound), or the lock file cannot be opened.
  Unit(int id, UnitState state, IClock& clock, std::optional<std::filesystem::path> file);
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  int Id() const { return id_; }
  bool Plugged() const;

  // --- wire side ---
  // A token for the transfers that follow; nullopt when the unit refuses to open. Tokens handed
  // out before an unplug stay dead after the unit returns.
  std::optional<std::uint64_t> Open();
  // Bytes delivered (fewer than asked on a short read), or a negative failure. A read finding
  // nothing waits its time-out on the simulator's clock; time-out 0 is a poll.
  int Read(std::uint64_t token, int pipe, std::uint8_t* buffer, int length, int timeoutMs);
  int Write(std::uint64_t token, int pipe, const std::uint8_t* buffer, int length, int timeoutMs);
  int VendorRequest(std::uint64_t token, int request, int value, int index, bool out, int length,
                    std::uint8_t* buffer, int timeoutMs);
  // Re-enumeration: a controller that was given a RAM image leaves its boot program.
  void ReConnect(std::uint64_t token);

  // --- test side ---
  void Unplug();
  void Replug();
  void ArmFaults(const std::function<void(Faults&)>& arm);
  Faults CurrentFaults() const;
  UnitState State() const;
  // The state as it is, looked at in place: a large chip or card is not copied. view must not
  // call the unit.
  void ViewState(const std::function<void(const UnitState&)>& view) const;
  void UpdateState(const std::function<void(UnitState&)>& update);
  // The traffic log is a test aid and off until a test turns it on: Traffic, Commands and
  // StorageWrites throw std::logic_error while it is off.
  Unit& RecordTraffic(bool on = true) {
    log_.Record(on);
    return *this;
  }
  std::vector<TrafficEntry> Traffic(int pipe) const { return log_.Entries(pipe); }
  void ClearTraffic() { log_.Clear(); }
  // Writes that reached the EEPROM, the flash or the card, in order; ClearTraffic empties it.
  std::vector<StorageWrite> StorageWrites() const { return log_.StorageWrites(); }
  // What the chip got beside its memory since the last ClearChipWork (sim/core/chip_work.h), in
  // order; at most the latest kKeptChipWork.
  static constexpr std::size_t kKeptChipWork = 10000;
  std::vector<ChipWork> ChipWorkDone() const;
  void ClearChipWork();
  // Command packets received, in order (a view of the pipe-2 log).
  std::vector<Packet> Commands() const;
  // Why the state file could not be read back or saved the last time it was tried; empty when
  // the last save went through. A save that failed is tried again at the next change.
  std::string FileProblem() const;
  // What the last command asked of the chip that the simulation has no model of (an algorithm
  // that is no descriptor, an opcode the descriptor lacks, a transfer the chip model does not
  // cover); empty when it had one. It tells a step the simulated firmware cannot run from a chip
  // that failed.
  std::string NotModelled() const;

  // A piece of work that goes together (an offline run): for a unit kept in a state folder, its
  // file stays locked by this program from the batch's start to its end and is written once, at
  // the end, when anything changed, rather than after every call. Other programs sharing the
  // folder wait for the batch meanwhile; a crash loses the batch's changes and nothing before
  // them. Batches may nest; other threads' calls meanwhile are part of the batch.
  class Batch {
   public:
    explicit Batch(Unit& unit);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Unit& unit_;
  };

  // --- extension: later chip and firmware features register here ---
  void SetCommandHandler(std::uint8_t code, CommandHandler handler);
  void SetChipEngine(std::shared_ptr<IChipEngine> engine);

 private:
  friend class Exchange;
  struct PendingOut {
    Command command;
    std::size_t length = 0;
    std::vector<std::uint8_t> data;
    Exchange::OutHandler done;
    bool secret = false;
  };

  // Everything one call does, held together: the unit's mutex and, for a unit kept in a state
  // folder, the lock on its file; the file is read back first when another program changed it,
  // and saved at the end when anything changed.
  class Session {
   public:
    explicit Session(const Unit& unit);
    ~Session() { End(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    void End();

   private:
    Unit& unit_;
    std::unique_lock<std::mutex> lock_;
  };

  bool Tick(std::uint64_t token);
  void UnplugLocked();
  void ClearWire();
  int TimedOut(Session& session, TrafficEntry entry, int timeoutMs);
  // The checks every transfer starts with; a value ends the transfer with that result.
  std::optional<int> Start(Session& session, TrafficEntry& entry,
                           std::uint64_t token, const void* buffer, bool pipeOk, int timeoutMs);
  void HandleCommand(const Command& command);
  void FrameArrived(Exchange& exchange, std::vector<std::uint8_t>& frame);
  void Abort();
  // The bulk data transfer now starting fails on the wire (Faults::bulkFailure).
  bool BulkTransferFails();
  void PostStatus(Packet packet);
  void ReloadIfChanged();
  // Reads the state file and takes it with the blocks it names: Missing, or Refused with *why
  // (naming the file) when it cannot be taken whole, *noMemory set when memory ran short; then
  // nothing of it is taken.
  StateRead ReadBack(std::string* why, bool* noMemory = nullptr);
  bool Adopt(std::string_view text, std::string* why);
  void SaveIfDirty();
  // The state is in its file, or is saved now; false while it cannot be.
  bool StateKept();
  // Writes the state file, its blocks into block file tag (0: a new one); false with *error, also
  // for a state past a bound, which the next load would refuse (state_bounds.h).
  bool Save(std::uint64_t tag, std::string* error);
  void ReportFileProblem(std::string problem);
  void Log(int pipe, bool out, int requested, int result, const std::uint8_t* bytes, int count,
           bool masked = false);

  const int id_;
  IClock& clock_;
  std::optional<std::filesystem::path> file_;
  std::unique_ptr<LockFile> fileLock_;
  // The generation line of the file as last read or written here: another program's save
  // changes it, whatever the file system does with times.
  std::string fileGeneration_;
  std::uint64_t fileCount_ = 0;
  // The block file the state file names as last read or written (0: none), with its size and
  // the bytes of it the state names after the last save here.
  std::uint64_t blockTag_ = 0;
  std::uint64_t blockFileBytes_ = 0, blockNamedBytes_ = 0;
  int batchDepth_ = 0;  // batches under way here (with mutex_)
  Faults savedFaults_;
  bool savedPlugged_ = true;
  std::string fileProblem_;

  mutable std::mutex mutex_;
  UnitState state_;
  bool dirty_ = false;
  // The last save of a changed state failed: until one goes through, the unit's transfers fail.
  bool unsaved_ = false;
  bool plugged_ = true;
  std::uint64_t generation_ = 1;
  Faults faults_;
  std::deque<Packet> status_;
  std::deque<std::uint8_t> bulkIn_;
  bool bulkInSecret_ = false;  // what waits on pipe 1 holds a secret
  std::optional<Packet> afterIn_;
  std::optional<PendingOut> pendingOut_;
  std::optional<std::uint8_t> pendingOverride_;
  bool dropAnswer_ = false;  // the status answering the command under way is lost (lostStatus)
  std::string notModelled_;  // see NotModelled()
  std::deque<ChipWork> chipWork_;  // see ChipWorkDone()
  std::map<std::uint8_t, CommandHandler> handlers_;
  std::shared_ptr<IChipEngine> engine_;
  std::shared_ptr<IBulkPhase> bulk_;  // the data phase under way, with the command it serves
  Command bulkCommand_;
  TrafficLog log_;
};

// The commands every unit answers without a chip: resync, control (status light, buzzer),
// version block and the queries (model name, algorithm present, over-current, board version).
void InstallFixedCommands(Unit& unit);

}  // namespace fb::sim
