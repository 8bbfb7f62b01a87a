// One turn of the batch loop that watches the socket: a pin-contact reading and its judgement,
// through the device link and the simulated programmer, on virtual time (the poll wait costs
// nothing here). Goal: at most 1 ms a turn, so the reading time stays small beside the shortest
// poll interval (20 ms).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/operations/guide_run.h"
#include "platform/linkvane/sim_linkvane.h"
#include "sim/chip/chip_engine.h"

namespace {

using namespace fb;

class NullEngine : public IGuideEngine {
 public:
  void SetSettings(const ProgramSettings&) override {}
  ErrorCode BatchRefusal() override { return ec::Ok; }
  ErrorCode RunChip(std::uint64_t, std::string&) override { return ec::Ok; }
};

class NullView : public IGuideView {
 public:
  IOperationLog& Log() override { return log; }
  IProgress& Progress() override { return progress; }
  void SetProgrammedText(const std::string&) override {}
  void SetFailedText(const std::string&) override {}
  void SetProgressText(const std::string&) override {}
  void BatchEnded() override {}
  void ShowPins(const std::array<int, 48>&) override {}
  void StartAlarm(int) override {}
  void StopAlarm() override {}
  bool SoundOn() const override { return false; }
  testing::RecordingLog log;
  testing::RecordingProgress progress;
};

struct Programmer {
  Programmer()
      : ready(bench::UseProgramFolder(FB_PROGRAM_DIR)),
        simulator(std::make_shared<sim::Simulator>(clock)),
        layer(simulator, std::filesystem::temp_directory_path() / ("fusebay-bench-locks-" + std::to_string(::getpid()))),
        chip(app.ctx),
        comm(app.ctx, layer, &chip),
        machine({app.ctx, comm, engine, view}) {
    app.ctx.clock = &clock;
    sim::InstallChipEngine(simulator->GetUnit(0));
    if (!comm.OpenProgrammer() || !chip.LoadChip("AT27C010", "ATMEL")) bench::Fail("the chip");
    comm.LoadChipParameters();
    // No chip: the loop stays in its insert phase, reading and judging.
    simulator->GetUnit(0).UpdateState([](sim::UnitState& s) { s.pins = sim::SocketPins{}; });
    machine.ApplySettings({});
    machine.StartBatch({});
  }

  bool ready;
  VirtualClock clock;
  testing::FakeApp app;
  std::shared_ptr<sim::Simulator> simulator;
  linkvane::SimLinkvane layer;
  CBasicInfo chip;
  CBasicComm comm;
  NullEngine engine;
  NullView view;
  CGuideRun machine;
};

void BM_CheckPinsAndJudge(benchmark::State& state) {
  Programmer p;
  for (auto _ : state) {
    p.machine.Dispatch(kGuideCheckPins);
    p.machine.Dispatch(kGuideJudge);
    if (p.machine.State() != kGuideCheckPins) {
      state.SkipWithError("the loop left its insert phase");
      break;
    }
    state.PauseTiming();
    p.view.log.lines.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CheckPinsAndJudge)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
