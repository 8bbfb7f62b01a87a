/*
 * Times the two CCRC calculations on random bytes: Calculate on 64 KiB and 64 MiB, and
 * SignatureBitwise on 1 MiB. Both report bytes per second, so they can be compared despite the
 * different sizes.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "base/ccrc.h"

namespace {

// The fixed seed gives the same bytes on every run, which keeps timings comparable.
std::vector<std::uint8_t> RandomBytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::mt19937 rng(7);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

// Signing a whole zone, as the buffer CRC does.
void BM_CcrcZone(benchmark::State& state) {
  // Made before the loop, so generating the data is not timed.
  auto data = RandomBytes(static_cast<std::size_t>(state.range(0)));
  fb::CCRC crc;
  std::uint8_t out[4];
  for (auto _ : state) {
    crc.Calculate(data.data(), data.size(), out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CcrcZone)->Arg(64 << 10)->Arg(64 << 20);

void BM_CcrcBitwiseReference(benchmark::State& state) {
  auto data = RandomBytes(1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(fb::CCRC::SignatureBitwise(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_CcrcBitwiseReference);

}  // namespace
