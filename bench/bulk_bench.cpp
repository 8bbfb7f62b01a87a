// Program and then verify a 16 MiB zone of a new-protocol chip through the whole device link,
// the Linkvane layer and the simulated programmer, with the status listener thread started and
// stopped by every bulk call, on virtual time. The host must not be what limits a programmer:
// USB 2.0 high-speed bulk transfers carry at most about 53 MB/s.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/bench_support.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/usb_status_listener.h"
#include "platform/linkvane/sim_linkvane.h"
#include "sim/chip/chip_engine.h"

namespace {

using namespace fb;

constexpr int kZoneSize = 16 << 20;
constexpr int kBlockSize = 32768;

sim::Descriptor BigFlash() {
  sim::Descriptor d;
  d.family = sim::Family::Flash;
  d.addressWidth = 3;
  d.opcodes = {{0x40, sim::Role::PowerOn, -1}, {0x41, sim::Role::PowerOff, -1},
               {0x42, sim::Role::Read, 0}, {0x43, sim::Role::Program, 0}};
  d.zones[0].present = true;
  d.zones[0].end = kZoneSize - 1;
  d.zones[0].program = sim::ProgramStyle::And;
  return d;
}

struct Programmer {
  Programmer()
      : simulator(std::make_shared<sim::Simulator>(clock)),
        layer(simulator, std::filesystem::temp_directory_path() / "fusebay-bench-locks"),
        comm(app.ctx, layer, &chip),
        listener(comm, app.state.UsbListenerState) {
    app.ctx.clock = &clock;
    app.ctx.host = &host;
    host.listener = &listener;
    sim::Unit& unit = simulator->GetUnit(0);
    sim::InstallChipEngine(unit);
    sim::Descriptor d = BigFlash();
    std::string code = sim::WriteDescriptor(d);
    unit.UpdateState([&](sim::UnitState& s) {
      s.algorithmCode.assign(code.begin(), code.end());
      s.algorithmPresent = true;
      s.chipPowered = true;
      s.socket = sim::BlankChipFor(d);
    });
    comm.OpenProgrammer();
    chip.Opcode[kOpRead0] = 0x42;
    chip.Opcode[kOpProgram0] = 0x43;
    chip.Timeout[kOpRead0] = chip.Timeout[kOpProgram0] = 60000;
    chip.Zone[0].Present = true;
    chip.Zone[0].End = kZoneSize - 1;
    chip.Zone[0].Size = kZoneSize;
    chip.ReadBlockSize = chip.WriteBlockSize = kBlockSize;
    chip.AddressWidth = 3;
    comm.LoadChipParameters();
    comm.SetZoneRange0(MakeZoneRange(chip, 0, 0, kZoneSize));
  }
  sim::Unit& Unit() { return simulator->GetUnit(0); }

  VirtualClock clock;
  testing::FakeApp app;
  bench::ListenerHost host;
  CBasicInfo chip;
  std::shared_ptr<sim::Simulator> simulator;
  linkvane::SimLinkvane layer;
  CBasicComm comm;
  CUsbStatusListener listener;
};

void BM_ProgramThenVerify16MiB(benchmark::State& state) {
  Programmer p;
  const std::vector<std::uint8_t> data = bench::PseudoRandomBytes(kZoneSize);
  std::vector<std::uint8_t> scratch(kZoneSize);
  for (auto _ : state) {
    tgVerifyResult differences;
    ErrorCode programmed = p.comm.BulkProgram(0, 0, kZoneSize, data.data(), nullptr, 0);
    ErrorCode verified =
        p.comm.BulkVerify(0, 0, kZoneSize, data.data(), scratch.data(), &differences, false, nullptr, 0);
    if (programmed || verified) {
      state.SkipWithError("program or verify failed");
      break;
    }
  }
  // Zone bytes programmed and verified per second (each crossed the link twice).
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kZoneSize);
}
BENCHMARK(BM_ProgramThenVerify16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
