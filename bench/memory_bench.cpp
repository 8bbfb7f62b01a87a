// Resident memory of the program's Program + Verify run on a 32 MiB serial flash of the default
// catalogue, on the simulated programmer as the program itself builds it (nothing a test turns
// on). Goals:
// - flat over a day of runs: after 100 runs of 8 MiB the resident memory is within 1 MiB of what
//   it was after the first (counter growth_MiB);
// - the peak of one 32 MiB run is at most 3 times the data (counter peak_x_data), counting the
//   data buffer and the chip that hold the bytes by their nature (run_x_data: what the run
//   itself adds to the buffer already filled, the chip's pages included).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/sim_chip_rig.h"
#include "fusebay/operations/program_module.h"

namespace {

using namespace fb;

constexpr double kMiB = 1024.0 * 1024.0;

// Resident and peak resident bytes of this process.
std::int64_t StatusBytes(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + std::char_traits<char>::length(key)) * 1024;
  return -1;
}
std::int64_t Resident() { return StatusBytes("VmRSS:"); }
std::int64_t PeakResident() { return StatusBytes("VmHWM:"); }
// The peak starts again from the resident size now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A blank chip in the socket, the buffer's zone holding the data, and the program dialog's engine.
struct Programmer : bench::SimChipRig {
  Programmer() : SimChipRig("MX25L25645G", "MXIC"), before(Resident()) {
    SeatChip();
    AssignCodeZone();
    const std::vector<std::uint8_t> data = bench::PseudoRandomBytes(static_cast<std::size_t>(chip.Zone[0].Size));
    if (!buffer.StoreData(0, 0, static_cast<std::uint32_t>(data.size()), data.data())) bench::Fail("the data");
    engine = std::make_unique<CProgramModule>(ProgramModuleLinks{.app = app.ctx,
                                                                 .comm = comm,
                                                                 .buffer = buffer,
                                                                 .host = host,
                                                                 .hintBar = nullptr,
                                                                 .progressBar = nullptr,
                                                                 .logMemo = nullptr,
                                                                 .mode = 0,
                                                                 .serialNumbers = nullptr,
                                                                 .lpc900 = {}});
  }

  // Program then verify bytes 0 .. size - 1, as the program dialog runs them.
  ErrorCode Run(std::uint32_t size) {
    ProgramSettings s;
    s.CodeBox.Checked = true;
    s.BeginText = "0";
    char end[16];
    std::snprintf(end, sizeof end, "%X", size - 1);
    s.EndText = end;
    s.Operations[0] = opProgram;
    s.Operations[1] = opVerify;
    engine->SetSettings(s);
    return engine->RunOperations(1);
  }

  // The chip holds the buffer's first size bytes: the run did the work it is measured for.
  bool ChipHolds(std::uint32_t size) {
    const std::span<const std::uint8_t> want = buffer.ZoneBytes(0);
    bool same = true;
    Unit().ViewState([&](const sim::UnitState& s) {
      std::vector<std::uint8_t> block(1u << 16);
      for (std::uint32_t at = 0; same && at < size; at += static_cast<std::uint32_t>(block.size())) {
        s.socket.zones[0].memory.Read(at, block);
        same = std::equal(block.begin(), block.end(), want.begin() + at);
      }
    });
    return same;
  }

  std::int64_t before;  // resident before the chip and the buffer held the data
  std::unique_ptr<CProgramModule> engine;
};

void BM_HundredPrograms8MiB(benchmark::State& state) {
  constexpr std::uint32_t kSize = 8u << 20;
  for (auto _ : state) {
    Programmer p;
    if (p.Run(kSize) || !p.ChipHolds(kSize)) return state.SkipWithError("the first run failed");
    const std::int64_t first = Resident();
    for (int i = 1; i < 100; ++i)
      if (p.Run(kSize)) return state.SkipWithError("a run failed");
    state.counters["growth_MiB"] = static_cast<double>(Resident() - first) / kMiB;
  }
}
BENCHMARK(BM_HundredPrograms8MiB)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ProgramVerify32MiBPeak(benchmark::State& state) {
  constexpr std::uint32_t kSize = 32u << 20;
  for (auto _ : state) {
    Programmer p;
    ResetPeak();
    const std::int64_t start = Resident();
    if (p.Run(kSize)) return state.SkipWithError("the run failed");
    state.counters["peak_x_data"] = static_cast<double>(PeakResident() - p.before) / kSize;
    // What the run itself adds: the chip's pages as it is written, and whatever the run holds.
    state.counters["run_x_data"] = static_cast<double>(PeakResident() - start) / kSize;
    if (!p.ChipHolds(kSize)) return state.SkipWithError("the chip does not hold the data");
  }
}
BENCHMARK(BM_ProgramVerify32MiBPeak)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
