#pragma once
// An operation engine on the simulated programmer as a dialog holds it: the device link with the
// status listener, the real data buffer, the erase worker behind the host, the sinks and a
// serial-number hooks object of its own.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fusebay/link/tests/zone_rig.h"
#include "fusebay/mainwindow/erase_worker.h"
#include "fusebay/operations/program_module.h"
#include "fusebay/operations/program_pld_module.h"

namespace fb::testing {

// Every position the bar was set to.
class HistoryProgress : public RecordingProgress {
 public:
  void SetProgress(std::int32_t v) override {
    RecordingProgress::SetProgress(v);
    values.push_back(Progress());
  }
  std::vector<std::int32_t> values;
};

class FakeSerialNumbers : public ISerialNumberHooks {
 public:
  bool UsesPlugin() const override { return plugin; }
  bool BeforeProgramming(int chipNumber) override {
    before.push_back(chipNumber);
    return beforeOk;
  }
  bool AfterProgramming(int chipNumber, std::string& message) override {
    after.push_back(chipNumber);
    message = pluginMessage;
    return afterOk;
  }
  ErrorCode ReserveNextNumber(std::string& why) override {
    ++reserves;
    if (reserveResult) why = "reserve refused";
    return reserveResult;
  }
  bool GiveBackNumber() override {
    ++givenBack;
    return giveBack;
  }
  ErrorCode SaveInitFile(std::string& why) override {
    ++saves;
    if (saveResult) why = "save refused";
    return saveResult;
  }

  bool plugin = false;
  bool beforeOk = true, afterOk = true;
  ErrorCode saveResult = ec::Ok, reserveResult = ec::Ok;
  bool giveBack = false;
  int reserves = 0, givenBack = 0;
  std::string pluginMessage;
  std::vector<int> before, after;
  int saves = 0;
};

// The main window's side of the erase: the worker thread runs the link's chip erase while this
// thread pumps and sleeps on virtual time.
class EngineHost : public ListenerHost {
 public:
  EngineHost(CBasicComm& comm, EraseThreadStateGroup& flags, IClock& clock, std::function<void()> pump)
      : comm_(comm), flags_(flags), clock_(clock), pump_(std::move(pump)), worker_(flags) {}
  bool EraseOnWorker(bool wholeChip) override {
    erases.push_back(wholeChip);
    if (!eraseResult) return false;
    return RunEraseOnWorker(
        worker_, flags_, wholeChip,
        [this] {
          const ErrorCode result = comm_.EraseChip();
          // On the worker, before it says it is done: a click the window takes while it erases.
          if (onErased) onErased();
          return result;
        },
        clock_, pump_);
  }
  std::function<void()> onErased;

 private:
  CBasicComm& comm_;
  EraseThreadStateGroup& flags_;
  IClock& clock_;
  std::function<void()> pump_;
  CEraseWorker worker_;
};

class EngineRig {
 public:
  EngineRig()
      : host(z.comm(), z.rig().app.state.EraseThreadState, z.rig().clock(), [this] { z.rig().app.ctx.Pump(); }) {
    host.listener = &z.bulk.listener;
    z.rig().app.ctx.host = &host;
  }

  ChipRig& rig() { return z.rig(); }
  CBasicComm& comm() { return z.comm(); }
  CBasicInfo& info() { return z.info(); }
  MainState& state() { return z.rig().app.state; }

  // A chip of our own: the programmer holds its algorithm, the socket a blank chip, the record
  // its opcodes and ID, the buffer its zones.
  void Hold(const sim::Descriptor& d) {
    rig().HoldAlgorithm(d, 64, 64);
    info().Zone[0].Name = "Code";
    info().IdCount = 1;
    info().Ids[0].Count = static_cast<int>(d.id.size());
    std::copy(d.id.begin(), d.id.end(), info().Ids[0].Bytes.begin());
    AssignZonesFor(info(), z.buffer);
    rig().link.Clear();
  }

  CProgramModule& Build(bool withLog = false) {
    engine = std::make_unique<CProgramModule>(ProgramModuleLinks{.app = rig().app.ctx,
                                                                 .comm = comm(),
                                                                 .buffer = z.buffer,
                                                                 .host = host,
                                                                 .hintBar = withLog ? nullptr : &status,
                                                                 .progressBar = &progress,
                                                                 .logMemo = withLog ? &log : nullptr,
                                                                 .mode = 0,
                                                                 .serialNumbers = &sn,
                                                                 .lpc900 = lpc900});
    return *engine;
  }

  // The PLD engine for the current chip over the fuse-map editor's map, reporting to this rig's
  // status line and bar.
  std::unique_ptr<CProgramPLDModule> BuildPld(CFuseMap& fuses) {
    return MakePldEngine(PldModuleLinks{.app = rig().app.ctx,
                                        .comm = comm(),
                                        .fuses = fuses,
                                        .buffer = z.buffer,
                                        .host = host,
                                        .hintBar = &status,
                                        .progressBar = &progress,
                                        .logMemo = nullptr,
                                        .mode = 0});
  }

  // The code range begin..end (hexadecimal texts) and the operations given.
  static ProgramSettings CodeRange(const std::string& begin, const std::string& end,
                                   std::initializer_list<std::uint32_t> operations) {
    ProgramSettings s;
    s.CodeBox.Checked = true;
    s.BeginText = begin;
    s.EndText = end;
    std::copy(operations.begin(), operations.end(), s.Operations.begin());
    return s;
  }

  // Buffer zone bytes filled with a pattern; returns them.
  std::vector<std::uint8_t> FillZone(int zone, std::uint32_t length, unsigned seed = 7) {
    auto data = Pattern(length, seed);
    EXPECT_TRUE(z.buffer.StoreData(zone, 0, length, data.data()));
    return data;
  }

  // Texts of the status line.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const auto& l : status.lines) out.push_back(l.text);
    return out;
  }

  ZoneRig z;
  EngineHost host;
  RecordingStatusLine status;
  HistoryProgress progress;
  RecordingLog log;
  FakeSerialNumbers sn;
  Lpc900Frames lpc900;
  std::unique_ptr<CProgramModule> engine;
};

}  // namespace fb::testing
