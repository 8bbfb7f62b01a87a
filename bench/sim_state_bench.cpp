// A W25Q64JV of the default catalogue on a simulated programmer kept in a state folder, as
// scripts/run.sh keeps it: the link's Program and Verify of the chip's data, and the offline run
// of a project holding the same data (Program, Verify) from the programmer's CF card. Goal: the
// offline run costs at most twice the online Program and Verify, and both grow with the chip, not
// with its square (a save writes what changed; an offline run saves once). Beside them, the
// costliest offline run the bound on a run lets through.
//
// The argument is how much of the chip the data covers (the whole 8 MiB last); the smaller ones
// show how the cost grows with the chip.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/catalog_reader.h"
#include "fusebay/link/usb_status_listener.h"
#include "fusebay/projects/offline_handover.h"
#include "fusebay/projects/offline_project.h"
#include "libs/offline_image/password_block.h"
#include "platform/linkvane/sim_linkvane.h"
#include "platform/wirebus/wirebus_links.h"
#include "sim/chip/chip_engine.h"
#include "libs/offline_image/image_reader.h"
#include "libs/offline_image/image_writer.h"
#include "sim/offline/offline_run.h"
#include "sim/offline/run_bound.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/vault_core.h"

namespace {

using namespace fb;

constexpr std::int64_t kWholeChip = 8 << 20;

using bench::Fail;

// A fresh private folder under the temporary folder, removed afterwards.
struct ScratchFolder {
  std::filesystem::path path;
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fusebay-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) Fail("the scratch folder");
    path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

struct Programmer {
  explicit Programmer(std::uint32_t dataBytes)
      : ready(bench::UseProgramFolder(FB_PROGRAM_DIR)),
        simulator(std::make_shared<sim::Simulator>(clock, scratch.path / "state")),
        layer(simulator, scratch.path / "locks"),
        chip(app.ctx),
        comm(app.ctx, layer, &chip),
        listener(comm, app.state.UsbListenerState),
        size(dataBytes) {
    app.ctx.clock = &clock;
    app.ctx.host = &host;
    host.listener = &listener;
    sim::InstallChipEngine(Unit());
    if (!comm.OpenProgrammer() || !chip.LoadChip("W25Q64JV", "WINBOND")) Fail("the chip");
    comm.LoadChipParameters();
    std::string file, error;
    std::string_view code, params;
    if (ReadAlgorithmFileBytes(app.ctx, chip.AlgorithmFile, file) || ReadAlgorithmBlocks(file, code, params) ||
        !sim::ParseDescriptor(code, descriptor, &error))
      Fail("the algorithm");
    // A smaller argument makes the chip record's code zone that long (the simulated chip keeps
    // its size), so that the project covers just the data.
    if (size < static_cast<std::uint32_t>(chip.Zone[0].Size)) {
      chip.Zone[0].End = chip.Zone[0].Begin + static_cast<int>(size) - 1;
      chip.Zone[0].Size = static_cast<int>(size);
    }
    data = bench::PseudoRandomBytes(size);
    app.state.Settings.PinsCheck = false;
    SeatBlankChip();
    if (comm.EnsureAlgorithm()) Fail("the algorithm download");
    comm.SetZoneRange0(MakeZoneRange(chip, 0, 0, static_cast<int>(size)));
  }
  sim::Unit& Unit() { return simulator->GetUnit(0); }
  void SeatBlankChip() {
    Unit().UpdateState([&](sim::UnitState& s) { s.socket = sim::BlankChipFor(descriptor); });
  }
  bool ChipHoldsData() {
    const sim::UnitState s = Unit().State();
    std::vector<std::uint8_t> held(data.size());
    s.socket.zones[0].memory.Read(0, held);
    return held == data;
  }

  // The offline project of the data, stored on the CF card as Vaultdesk stores it.
  void StoreProject(const std::string& name) { Store(ProjectImage(name)); }

  // The offline project of the data (Program, Verify), as Fusebay builds it.
  std::vector<std::uint8_t> ProjectImage(const std::string& name) {
    auto code = std::make_unique<std::array<std::uint8_t, kAlgorithmCodeSize>>();
    auto params = std::make_unique<std::array<std::uint8_t, kParamBlockSize>>();
    int length = 0;
    OfflineInputs in;
    in.chip = &chip;
    testing::FakeZoneData buffer;
    buffer.DefineZone(0, static_cast<std::uint32_t>(data.size()));
    for (int k = 1; k < kZoneCount; ++k) buffer.DisableZone(k);
    buffer.Zone(0) = data;
    in.buffer = &buffer;
    in.algorithmRead = comm.ReadAlgorithmFile(chip.AlgorithmFile, *code, *params, length);
    in.algorithmCode = std::span(code->data(), static_cast<std::size_t>(length));
    in.parameterBlock = *params;
    std::array<std::uint8_t, kPowerPinBlockSize> pins{};
    const int pinLength = comm.BuildPowerPinBlock(0, pins);
    const std::vector<std::uint8_t> serial = ReadSerialRoutine();
    in.serialCode = serial;
    in.powerPinBlock = std::span(pins.data(), static_cast<std::size_t>(std::max(pinLength, 0)));
    in.batchList.fill(kOperationListEnd);
    in.batchList[0] = opProgram;
    in.batchList[1] = opVerify;
    in.chinese = false;
    COfflineProject project(in);
    if (project.Build(name, offline::kNoPasswordBlock, "20260101120000") != OfflineBuildError::None)
      Fail("the offline project");
    return std::vector<std::uint8_t>(project.Image().begin(), project.Image().end());
  }

  void Store(const std::vector<std::uint8_t>& image) {
    // Vaultdesk takes the programmer over while it stores.
    comm.ReleaseProgrammer();
    vault::testing::RecordingFeedback feedback;
    vault::VaultCore vault(wirebus::SimLinkFactory(simulator), clock, feedback);
    std::vector<std::string> rows;
    if (!vault.SearchProgrammers() || !vault.ListMedia(rows) || !vault.ReadDirectory(vault::Medium::Cf) ||
        vault.AddProject(image) == 0)
      Fail("storing the project");
  }

  ScratchFolder scratch;
  bool ready;
  VirtualClock clock;
  testing::FakeApp app;
  bench::ListenerHost host;
  std::shared_ptr<sim::Simulator> simulator;
  linkvane::SimLinkvane layer;
  CBasicInfo chip;
  CBasicComm comm;
  CUsbStatusListener listener;
  sim::Descriptor descriptor;
  std::uint32_t size;
  std::vector<std::uint8_t> data;
};

// Untimed: the chip programmed is checked and a blank one seated for the next round.
void NextChip(benchmark::State& state, Programmer& p) {
  state.PauseTiming();
  if (!p.ChipHoldsData()) state.SkipWithError("the chip does not hold the data");
  p.SeatBlankChip();
  state.ResumeTiming();
}

void BM_OnlineProgramVerify(benchmark::State& state) {
  Programmer p(static_cast<std::uint32_t>(state.range(0)));
  const int length = static_cast<int>(p.data.size());
  std::vector<std::uint8_t> scratch(p.data.size());
  for (auto _ : state) {
    tgVerifyResult differences;
    if (p.comm.PowerOn(false, nullptr, 0) || p.comm.BulkProgram(0, 0, length, p.data.data(), nullptr, 0) ||
        p.comm.BulkVerify(0, 0, length, p.data.data(), scratch.data(), &differences, false, nullptr, 0) ||
        p.comm.PowerOff(false)) {
      state.SkipWithError("program or verify failed");
      break;
    }
    NextChip(state, p);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OnlineProgramVerify)->Arg(256 << 10)->Arg(1 << 20)->Arg(kWholeChip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OfflineRun(benchmark::State& state) {
  Programmer p(static_cast<std::uint32_t>(state.range(0)));
  p.StoreProject("Bench");
  for (auto _ : state) {
    const sim::OfflineRunResult r = sim::RunOfflineProject(p.Unit(), {sim::OfflineMedium::Cf, "Bench", 0});
    if (r.outcome != sim::OfflineOutcome::Passed) {
      state.SkipWithError(("the offline run: " + r.detail).c_str());
      break;
    }
    NextChip(state, p);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OfflineRun)->Arg(256 << 10)->Arg(1 << 20)->Arg(kWholeChip)->Unit(benchmark::kMillisecond)->UseRealTime();

// The costliest run the bound on a run lets through: the project's verify reads its transfer a
// byte at a time, as many as the room of the project's zones allows. Goal: a few seconds on the
// 1 MiB chip, a few times what the project's own run costs (BM_OfflineRun), however the steps of a
// project are made.
void BM_OfflineRunAtTheBound(benchmark::State& state) {
  Programmer p(static_cast<std::uint32_t>(state.range(0)));
  offline::OfflineImage image;
  if (offline::ReadOfflineImage(p.ProjectImage("Bound"), image) != offline::ImageFault::None) Fail("the project");
  offline::MenuEntry& run = image.menu->front();
  offline::OperationSection verify = run.sections.back();
  auto compare = [](const offline::OperationStep& s) { return (s.flags & offline::kStepCompare) != 0; };
  const auto first = std::find_if(verify.steps.begin(), verify.steps.end(), compare);
  if (first == verify.steps.end()) Fail("the verify transfer");
  verify.steps.erase(std::next(first), std::find_if_not(std::next(first), verify.steps.end(), compare));
  const auto at = static_cast<std::size_t>(first - verify.steps.begin());
  run.sections = {verify};
  offline::OperationStep& data = run.sections[0].steps[at];
  data.compareOffset = 0;
  data.compareLength = 1;
  data.repeatCount = 0;
  const sim::RunCost empty = sim::WeighRun(run, *image.zones);
  data.repeatCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(
      {(empty.room - empty.cost) / (sim::kExchangeBytes + 1), empty.exchangeRoom - empty.exchanges,
       static_cast<std::uint64_t>(state.range(0))}));
  if (!sim::RunFitsItsZones(run, *image.zones) || at == 0) Fail("the run at the bound");
  // The transfer's start states the bytes it moves (little-endian at byte 8): as many as are read.
  offline::OperationStep& start = run.sections[0].steps[at - 1];
  for (int i = 0; i < 4; ++i) start.command[8 + i] = static_cast<std::uint8_t>(data.repeatCount >> (8 * i));
  const offline::ImageBuffer crafted = offline::EncodeImage(image);
  p.Store(std::vector<std::uint8_t>(crafted.bytes().begin(), crafted.bytes().end()));
  // A chip that holds the data: every byte compared is the project's, and the run goes to its end.
  p.Unit().UpdateState([&](sim::UnitState& s) { s.socket.zones[0].memory.Write(0, p.data); });
  for (auto _ : state) {
    const sim::OfflineRunResult r = sim::RunOfflineProject(p.Unit(), {sim::OfflineMedium::Cf, "Bound", 0});
    if (r.outcome != sim::OfflineOutcome::Passed) {
      state.SkipWithError(("the offline run: " + r.detail).c_str());
      break;
    }
  }
  state.counters["exchanges"] = data.repeatCount;
}
BENCHMARK(BM_OfflineRunAtTheBound)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
