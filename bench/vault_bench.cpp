// Vaultdesk's speed: laying out and parsing a large project, and storing one on a CF card
// compared with the simulated programmer's bare sector writes of the same size.

#include <benchmark/benchmark.h>

#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/core/vault_core.h"

namespace {

using namespace fb;
using namespace fb::vault;

// Layout for a medium plus the parse of the result, per byte of the 64 MiB project.
void BM_LayoutAndParse64MiB(benchmark::State& state) {
  const Medium m = state.range(0) ? Medium::Cf : Medium::Flash;
  CProjectImage p;
  if (!ParseProject(p, testing::SampleImage("Big", 64u << 20, 1))) state.SkipWithError("parse");
  std::size_t bytes = 0;
  std::vector<std::uint8_t> laid;
  CProjectImage back;
  // One round first: fresh memory costs a page fault per page, which a program pays once.
  BuildMediumImage(p, m, std::nullopt, laid);
  (void)ParseProject(back, laid, m == Medium::Cf ? OffsetUnit::Sectors : OffsetUnit::Bytes);
  for (auto _ : state) {
    BuildMediumImage(p, m, std::nullopt, laid);
    benchmark::DoNotOptimize(ParseProject(back, laid, m == Medium::Cf ? OffsetUnit::Sectors : OffsetUnit::Bytes));
    bytes += laid.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_LayoutAndParse64MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

constexpr std::uint32_t kCard = 262144;  // 128 MiB: blocks of 502,272 bytes

// The baseline: 32 MiB of bare 128 KiB sector writes through Wirebus.
void BM_CfBareWrites32MiB(benchmark::State& state) {
  VirtualClock clock;
  sim::UnitConfig c;
  c.cfSectors = kCard;
  auto sim = std::make_shared<sim::Simulator>(clock, std::vector{c});
  wirebus::CWirebus bus(wirebus::SimLinkFactory(sim));
  bus.OpenUsb(0);
  std::vector<std::uint8_t> chunk(wirebus::kMaxCfCall, 0x5A);
  for (auto _ : state) {
    for (std::uint32_t s = 0; s < (32u << 20) / 512; s += 256)
      if (!bus.WriteCf(chunk.data(), static_cast<int>(chunk.size()), 512 + s)) state.SkipWithError("write");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (32 << 20));
}
BENCHMARK(BM_CfBareWrites32MiB)->Unit(benchmark::kMillisecond);

// A 32 MiB project stored on the card: block writes, read-back, tables.
void BM_CfStore32MiB(benchmark::State& state) {
  VirtualClock clock;
  sim::UnitConfig c;
  c.cfSectors = kCard;
  auto sim = std::make_shared<sim::Simulator>(clock, std::vector{c});
  testing::RecordingFeedback fb;
  VaultCore core(wirebus::SimLinkFactory(sim), clock, fb);
  std::vector<std::uint8_t> image(32u << 20, 0xA5);
  core.SearchProgrammers();
  std::vector<std::string> rows;
  core.ListMedia(rows);
  core.ReadDirectory(Medium::Cf);
  for (auto _ : state) {
    if (!core.StoreOnMedium(Medium::Cf, image, 0xFFFF)) state.SkipWithError("store");
    state.PauseTiming();
    CProgrammerInfo* u = core.Programmers().Current();
    MediumIo io(*u, Medium::Cf, nullptr);
    FsTables t;
    (void)io.Open(t);
    FsTables next = t;
    DeleteFromMedium(next, {0});
    (void)io.Commit(t, next);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (32 << 20));
}
BENCHMARK(BM_CfStore32MiB)->Unit(benchmark::kMillisecond);

}  // namespace
