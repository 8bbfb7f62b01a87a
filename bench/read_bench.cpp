// A 16 MiB read of a new-protocol flash of the default catalogue, on the simulated programmer
// with the status listener, on virtual time: the link's own zone read, and the same range read
// through the read dialog's run (pin check, algorithm check, power frame, storing into the zoned
// buffer). Goal: the run costs at most 1.2 times the link's own read.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/catalog_reader.h"
#include "fusebay/link/usb_status_listener.h"
#include "fusebay/operations/read_run.h"
#include "platform/linkvane/sim_linkvane.h"
#include "sim/chip/chip_engine.h"

namespace {

using namespace fb;

constexpr std::uint32_t kReadSize = 16u << 20;

class ListenerHost : public testing::FakeLinkHost {
 public:
  CUsbStatusListener* listener = nullptr;
  void StartUsbListener() override { listener->Start(); }
  void StopUsbListener() override { listener->Stop(); }
};

class NullStatusLine : public IStatusLine {
 public:
  void AddString(const std::string&, TColor) override {}
  void EditString(const std::string&, TColor) override {}
  void Clear() override {}
  void ClearExceptFirst() override {}
  void LastLineFlash(bool) override {}
};

bool UseBuildProgramFolder() {
  if (!std::getenv("FUSEBAY_HOME")) ::setenv("FUSEBAY_HOME", FB_PROGRAM_DIR, 0);
  return true;
}

struct Programmer {
  Programmer()
      : ready(UseBuildProgramFolder()),
        simulator(std::make_shared<sim::Simulator>(clock)),
        layer(simulator, std::filesystem::temp_directory_path() / ("fusebay-bench-locks-" + std::to_string(::getpid()))),
        chip(app.ctx),
        comm(app.ctx, layer, &chip),
        listener(comm, app.state.UsbListenerState) {
    app.ctx.clock = &clock;
    app.ctx.host = &host;
    app.ctx.zones = &buffer;
    host.listener = &listener;
    sim::InstallChipEngine(Unit());
    if (!comm.OpenProgrammer() || !chip.LoadChip("MX25L25645G", "MXIC")) Fail("the chip");
    comm.LoadChipParameters();
    // A chip of the algorithm's kind in the socket, holding data.
    std::string file, error;
    std::string_view code, params;
    sim::Descriptor d;
    if (ReadAlgorithmFileBytes(app.ctx, chip.AlgorithmFile, file) || ReadAlgorithmBlocks(file, code, params) ||
        !sim::ParseDescriptor(code, d, &error))
      Fail("the algorithm");
    std::vector<std::uint8_t> data(kReadSize);
    unsigned x = 1;
    for (auto& b : data) {
      x = x * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(x >> 16);
    }
    Unit().UpdateState([&](sim::UnitState& s) {
      s.socket = sim::BlankChipFor(d);
      s.socket.zones[0].memory.Write(0, data);
    });
    TZoneOption zone;
    zone.ZoneEnable = true;
    zone.Size = static_cast<std::uint32_t>(chip.Zone[0].Size);
    zone.InitValue = 0xFF;
    zone.InitBits = 8;
    zone.Style = HEX_BYTE_Style;
    if (!buffer.AssignZone(0, &zone)) Fail("the buffer");
    app.state.Settings.PinsCheck = false;
    if (comm.EnsureAlgorithm()) Fail("the algorithm download");
    comm.SetZoneRange0(MakeZoneRange(chip, 0, 0, static_cast<int>(kReadSize)));
  }
  static void Fail(const char* what) {
    std::fprintf(stderr, "bench set-up failed: %s\n", what);
    std::abort();
  }
  sim::Unit& Unit() { return simulator->GetUnit(0); }

  bool ready;
  VirtualClock clock;
  testing::FakeApp app;
  ListenerHost host;
  CZoneBuffer buffer;
  std::shared_ptr<sim::Simulator> simulator;
  linkvane::SimLinkvane layer;
  CBasicInfo chip;
  CBasicComm comm;
  CUsbStatusListener listener;
};

void BM_LinkRead16MiB(benchmark::State& state) {
  Programmer p;
  std::vector<std::uint8_t> data(kReadSize);
  for (auto _ : state) {
    if (p.comm.PowerOn(false, nullptr, 0) || p.comm.ReadZone(0, static_cast<int>(kReadSize), data.data(), 0, nullptr, 0) ||
        p.comm.PowerOff(false)) {
      state.SkipWithError("read failed");
      break;
    }
    state.PauseTiming();
    p.Unit().ClearTraffic();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kReadSize);
}
BENCHMARK(BM_LinkRead16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadRun16MiB(benchmark::State& state) {
  Programmer p;
  NullStatusLine status;
  CReadRun run(ReadRunLinks{.app = p.app.ctx, .comm = p.comm, .buffer = p.buffer, .hintBar = status,
                            .progressBar = nullptr, .showReport = nullptr});
  ReadSettings settings;
  settings.Mode = ReadMode::Read;
  settings.CodeBox.Checked = true;
  settings.BeginText = "0";
  settings.EndText = "FFFFFF";
  for (auto _ : state) {
    if (run.Run(settings).code) {
      state.SkipWithError("read failed");
      break;
    }
    state.PauseTiming();
    p.Unit().ClearTraffic();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kReadSize);
}
BENCHMARK(BM_ReadRun16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
