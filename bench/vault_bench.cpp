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
  if (!bus.OpenUsb(0)) return state.SkipWithError("open");
  std::vector<std::uint8_t> chunk(wirebus::kMaxCfCall, 0x5A);
  auto write = [&] {
    for (std::uint32_t s = 0; s < (32u << 20) / 512; s += 256)
      if (!bus.WriteCf(chunk.data(), static_cast<int>(chunk.size()), 512 + s)) return false;
    return true;
  };
  // One round first: the card's memory is touched once, as in the store below.
  if (!write()) return state.SkipWithError("write");
  for (auto _ : state)
    if (!write()) return state.SkipWithError("write");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (32 << 20));
}
BENCHMARK(BM_CfBareWrites32MiB)->Unit(benchmark::kMillisecond);

// The file system put on the card straight through the medium: the pin files of the
// installation tree take no part in what is measured.
bool FormatCard(CProgrammerInfo& unit) {
  MediumIo io(unit, Medium::Cf, nullptr);
  io.SetPinWriter([](MediumIo&) { return true; });
  FsTables t;
  std::optional<FsHeader> fresh = MakeHeader(Medium::Cf, unit.cf.capacity);
  return fresh && io.ReadTables(t) && io.Format(t, *fresh);
}

// Deletes every project from the card's tables (the blocks keep their bytes).
bool EmptyCard(CProgrammerInfo& unit) {
  MediumIo io(unit, Medium::Cf, nullptr);
  FsTables t;
  if (io.Open(t) != MediumIo::OpenResult::Ok) return false;
  FsTables next = t;
  std::vector<int> all(static_cast<std::size_t>(t.header.Files()));
  for (std::size_t s = 0; s < all.size(); ++s) all[s] = static_cast<int>(s);
  DeleteFromMedium(next, all);
  return io.Commit(t, next);
}

// A 32 MiB project stored on the card: block writes, read-back, the copy of the tables, tables.
void BM_CfStore32MiB(benchmark::State& state) {
  VirtualClock clock;
  sim::UnitConfig c;
  c.cfSectors = kCard;
  auto sim = std::make_shared<sim::Simulator>(clock, std::vector{c});
  testing::RecordingFeedback fb;
  fb.answer = false;
  VaultCore core(wirebus::SimLinkFactory(sim), clock, fb);
  std::vector<std::uint8_t> image(32u << 20, 0xA5);
  std::vector<std::string> rows;
  if (!core.SearchProgrammers() || !core.ListMedia(rows)) return state.SkipWithError("no card");
  CProgrammerInfo* unit = core.Programmers().Current();
  if (!FormatCard(*unit) || !core.ReadDirectory(Medium::Cf)) return state.SkipWithError("format");
  // One round first: fresh memory costs a page fault per page, which a program pays once.
  if (!core.StoreOnMedium(Medium::Cf, image, 0xFFFF) || !EmptyCard(*unit)) return state.SkipWithError("store");
  for (auto _ : state) {
    if (!core.StoreOnMedium(Medium::Cf, image, 0xFFFF)) return state.SkipWithError("store");
    state.PauseTiming();
    const bool emptied = EmptyCard(*unit);
    state.ResumeTiming();
    if (!emptied) return state.SkipWithError("delete");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (32 << 20));
}
BENCHMARK(BM_CfStore32MiB)->Unit(benchmark::kMillisecond);

}  // namespace
