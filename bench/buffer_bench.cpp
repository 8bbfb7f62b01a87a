// The zone buffer on a 128 MiB zone: the checksums the main window recomputes after every
// change, the fills of the buffer menu, and the 2 KiB SetData blocks of a chip read.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "fusebay/buffer/zone_buffer.h"

namespace {

constexpr std::uint32_t kZoneBytes = 128u << 20;
constexpr int kOnlyZone0[4] = {'I', 'E', 'E', 'E'};

// One enabled zone of 128 MiB holding random bytes.
fb::CZoneBuffer& BigBuffer(fb::eDisplayStyle style = fb::HEX_BYTE_Style) {
  static fb::CZoneBuffer* buffers[2] = {};
  fb::CZoneBuffer*& buf = buffers[style];
  if (!buf) {
    buf = new fb::CZoneBuffer;
    fb::TZoneOption o;
    o.Size = kZoneBytes;
    o.Style = style;
    o.InitBits = 14;
    buf->AssignZone(0, &o);
    for (int z = 1; z < 4; ++z) {
      fb::TZoneOption off;
      off.ZoneEnable = false;
      buf->AssignZone(z, &off);
    }
    std::vector<std::uint8_t> block(1 << 20);
    std::mt19937 rng(3);
    for (std::uint32_t at = 0; at < kZoneBytes; at += block.size()) {
      for (auto& b : block) b = static_cast<std::uint8_t>(rng());
      buf->SetData(0, at, static_cast<std::uint32_t>(block.size()), block.data(), true);
    }
  }
  return *buf;
}

void Bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kZoneBytes);
}

void BM_CheckSum(benchmark::State& state) {
  auto& buf = BigBuffer();
  for (auto _ : state) benchmark::DoNotOptimize(buf.CheckSum(kOnlyZone0, false));
  Bytes(state);
}
BENCHMARK(BM_CheckSum)->Unit(benchmark::kMillisecond);

// A serial-number section: only its bytes' properties are looked at.
void BM_CheckSumWithExcludedSection(benchmark::State& state) {
  fb::CZoneBuffer& buf = BigBuffer();
  buf.AppendSolidSection(0, 0x1000, 0x1FFF, fb::clSilver, fb::clPurple);
  for (auto _ : state) benchmark::DoNotOptimize(buf.CheckSum(kOnlyZone0, false));
  buf.ClearSolidSection();
  Bytes(state);
}
BENCHMARK(BM_CheckSumWithExcludedSection)->Unit(benchmark::kMillisecond);

// The worst case: every byte carries a property to test.
void BM_CheckSumWholeZoneExcluded(benchmark::State& state) {
  fb::CZoneBuffer& buf = BigBuffer();
  buf.AppendSolidSection(0, 0, kZoneBytes - 1, fb::clSilver, fb::clPurple);
  benchmark::DoNotOptimize(buf.CheckSum(kOnlyZone0, false));
  for (auto _ : state) benchmark::DoNotOptimize(buf.CheckSum(kOnlyZone0, false));
  buf.ClearSolidSection();
  Bytes(state);
}
BENCHMARK(BM_CheckSumWholeZoneExcluded)->Unit(benchmark::kMillisecond);

void BM_CRC(benchmark::State& state) {
  auto& buf = BigBuffer();
  for (auto _ : state) benchmark::DoNotOptimize(buf.CRC(false));
  Bytes(state);
}
BENCHMARK(BM_CRC)->Unit(benchmark::kMillisecond);

void BM_FillData(benchmark::State& state) {
  auto& buf = BigBuffer(state.range(1) ? fb::HEX_WORD_Style : fb::HEX_BYTE_Style);
  std::uint32_t seed = 1;
  buf.SetRandomGenerator([&seed] { return seed = seed * 1103515245u + 12345u; });
  buf.SetCaret({0, 0, fb::HS_Hex, 0, true});
  for (auto _ : state) buf.FillData(static_cast<int>(state.range(0)));
  Bytes(state);
}
BENCHMARK(BM_FillData)
    ->ArgNames({"style", "word"})
    ->Args({fb::FILL_INC_Style, 0})
    ->Args({fb::FILL_RANDOM_Style, 0})
    ->Args({fb::FILL_INITVALUE_Style, 0})
    ->Args({fb::FILL_INC_Style, 1})
    ->Unit(benchmark::kMillisecond);

// A chip read hands the buffer one 2 KiB block after another; the main window listens.
void BM_SetDataBlocks(benchmark::State& state) {
  auto& buf = BigBuffer(state.range(0) ? fb::HEX_WORD_Style : fb::HEX_BYTE_Style);
  std::vector<std::uint8_t> block(2048, 0xA5);
  std::uint64_t events = 0;
  int id = buf.OnProtectedChange.Add([&events](int, std::uint32_t) { ++events; });
  for (auto _ : state) {
    for (std::uint32_t at = 0; at < kZoneBytes; at += 2048) buf.SetData(0, at, 2048, block.data(), true);
  }
  buf.OnProtectedChange.Remove(id);
  benchmark::DoNotOptimize(events);
  Bytes(state);
}
BENCHMARK(BM_SetDataBlocks)->ArgName("word")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);


// The find dialog's longest pattern, 2047 zeros and a 01, in a zone of zeros (where a naive
// search compares the whole pattern at every byte) and in the zone of random bytes; the first
// should take at most twice as long as the second.
const std::vector<std::uint8_t>& LongPattern() {
  static const std::vector<std::uint8_t> pattern = [] {
    std::vector<std::uint8_t> p(2048, 0);
    p.back() = 1;
    return p;
  }();
  return pattern;
}

void BM_FindLongPatternInZeros(benchmark::State& state) {
  static fb::CZoneBuffer* zeros = [] {
    auto* buf = new fb::CZoneBuffer;
    fb::TZoneOption o;
    o.Size = kZoneBytes;
    o.InitValue = 0;
    buf->AssignZone(0, &o);
    return buf;
  }();
  const auto& p = LongPattern();
  for (auto _ : state) benchmark::DoNotOptimize(zeros->FindHexData(0, p.data(), static_cast<int>(p.size())));
  Bytes(state);
}
BENCHMARK(BM_FindLongPatternInZeros)->Unit(benchmark::kMillisecond);

void BM_FindLongPatternInRandomBytes(benchmark::State& state) {
  auto& buf = BigBuffer();
  const auto& p = LongPattern();
  for (auto _ : state) benchmark::DoNotOptimize(buf.FindHexData(0, p.data(), static_cast<int>(p.size())));
  Bytes(state);
}
BENCHMARK(BM_FindLongPatternInRandomBytes)->Unit(benchmark::kMillisecond);

}  // namespace
