// A 16 MiB read of a new-protocol flash of the default catalogue, on the simulated programmer
// with the status listener, on virtual time: the link's own zone read, and the same range read
// through the read dialog's run (pin check, algorithm check, power frame, storing into the zoned
// buffer). Goal: the run costs at most 1.2 times the link's own read.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/sim_chip_rig.h"
#include "fusebay/operations/read_run.h"

namespace {

using namespace fb;

constexpr std::uint32_t kReadSize = 16u << 20;

class NullStatusLine : public IStatusLine {
 public:
  void AddString(const std::string&, TColor) override {}
  void EditString(const std::string&, TColor) override {}
  void Clear() override {}
  void ClearExceptFirst() override {}
  void LastLineFlash(bool) override {}
};

// A chip holding data in the socket, the buffer's zone ready for it, and the range to read.
struct Programmer : bench::SimChipRig {
  Programmer() : SimChipRig("MX25L25645G", "MXIC") {
    SeatChip(bench::PseudoRandomBytes(kReadSize));
    AssignCodeZone();
    comm.SetZoneRange0(MakeZoneRange(chip, 0, 0, static_cast<int>(kReadSize)));
  }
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
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kReadSize);
}
BENCHMARK(BM_ReadRun16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
