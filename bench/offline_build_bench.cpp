// Building an offline project whose code zone holds 16 MiB, against one plain copy of that zone
// out of the buffer: the build should stay within three such copies.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "fusebay/common/testing/fakes.h"
#include "fusebay/projects/offline_project.h"
#include "libs/offline_image/password_block.h"

namespace {

// Times a plain copy and project builds over inputs prepared before the timed loops. A setup
// object owns the chip description, the zone buffer and the byte blocks, and gathers them into one
// input record for the project. The copy and the large build use the same instance, so both handle
// the same bytes, while the small build shrinks an instance of its own.
constexpr int kZoneBytes = 16 << 20;

// The input record holds the addresses of this object's own chip and buffer, so a copied or moved
// Setup would still point into the old one. Both instances stay on the heap where they were made.
struct Setup {
  fb::CBasicInfo chip;
  fb::testing::FakeZoneData buffer;
  std::vector<std::uint8_t> code = std::vector<std::uint8_t>(4096, 0xC3);
  std::vector<std::uint8_t> params = std::vector<std::uint8_t>(7074, 0);
  std::vector<std::uint8_t> serial = std::vector<std::uint8_t>(256, 0x5A);
  std::vector<std::uint8_t> powerPins = {0x01, 0x00};
  fb::OfflineInputs in;

  Setup() {
    chip.ChipName = "BIGFLASH";
    chip.AddressWidth = 3;
    chip.ReadBlockSize = chip.WriteBlockSize = 1024;
    fb::tgZoneInfo& z = chip.Zone[0];
    z.Present = true;
    z.Name = "Flash";
    // End is inclusive, one less than Size: 16777215 for 16777216 bytes.
    z.End = kZoneBytes - 1;
    z.Size = kZoneBytes;
    z.InitMaskValue = 0xFF;
    chip.Opcode[fb::kOpPowerOn] = 0x30;
    chip.Opcode[fb::kOpPowerOff] = 0x31;
    chip.Opcode[fb::kOpRead0] = 0x52;
    chip.Opcode[fb::kOpProgram0] = 0x53;
    chip.UpdateRules();
    buffer.DefineZone(0, kZoneBytes);
    for (int k = 1; k < 4; ++k) buffer.DisableZone(k);
    // The fixed seed gives the same bytes in every run, so timings stay comparable.
    std::mt19937 rng(5);
    for (auto& b : buffer.Zone(0)) b = static_cast<std::uint8_t>(rng());
    in.chip = &chip;
    in.buffer = &buffer;
    in.algorithmRead = true;
    in.algorithmCode = code;
    in.parameterBlock = params;
    in.serialCode = serial;
    in.powerPinBlock = powerPins;
    // Filling comes first, since it would wipe the two operations set next; the list then reads
    // program, verify, end.
    in.batchList.fill(fb::kOperationListEnd);
    in.batchList[0] = fb::opProgram;
    in.batchList[1] = fb::opVerify;
  }
};

Setup& Shared() {
  static Setup* s = new Setup;
  return *s;
}

// The yardstick: the zone copied out of the buffer into fresh memory.
void BM_CopyZone(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    // Memory is left uninitialised, so no zeroing pass is timed, but the allocation is.
    auto copy = std::make_unique_for_overwrite<std::uint8_t[]>(kZoneBytes);
    s.buffer.GetData(0, 0, kZoneBytes, copy.get());
    benchmark::DoNotOptimize(copy.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kZoneBytes);
}
BENCHMARK(BM_CopyZone)->Unit(benchmark::kMillisecond);

void BM_BuildOfflineProject(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    fb::COfflineProject project(s.in);
    if (project.Build("Bench", fb::offline::kNoPasswordBlock, "20240101000000") != fb::OfflineBuildError::None)
      state.SkipWithError("build refused");
    benchmark::DoNotOptimize(project.Image().data());
  }
  // Both benchmarks count the zone's bytes, so three copies' time means a third of the copy's
  // rate.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kZoneBytes);
}
BENCHMARK(BM_BuildOfflineProject)->Unit(benchmark::kMillisecond);

// The fixed part of a build: a chip whose zone is 4 KiB.
void BM_BuildSmallProject(benchmark::State& state) {
  static Setup* small = [] {
    auto* s = new Setup;
    // End, Size and the buffer's zone shrink together to describe the same 4096 bytes.
    s->chip.Zone[0].End = 4095;
    s->chip.Zone[0].Size = 4096;
    s->buffer.DefineZone(0, 4096);
    return s;
  }();
  for (auto _ : state) {
    fb::COfflineProject project(small->in);
    if (project.Build("Bench", fb::offline::kNoPasswordBlock, "20240101000000") != fb::OfflineBuildError::None)
      state.SkipWithError("build refused");
    benchmark::DoNotOptimize(project.Image().data());
  }
}
BENCHMARK(BM_BuildSmallProject)->Unit(benchmark::kMicrosecond);

}  // namespace
