// The chip-catalogue browser's model on a large catalogue: 20,000 chips of 200 makers in 2,000
// series, written by the catalogue compiler's library. Goals: opening the browser (read the index,
// build the tree, list the first maker, find and list the current chip's series) and applying a
// name filter (rebuild the tree, list the first maker) each under 100 ms.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fusebay/chiptools/chip_index.h"
#include "tools/catalog_compiler/catalog_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMakers = 200;
constexpr int kChipsPerMaker = 100;
constexpr int kChipsPerSeries = 10;
const char* const kTypes[] = {"MCU", "SEEPROM", "EPROM", "EEPROM", "FLASH Memory", "SRAM", "PLD/GAL", "Other"};

std::string Name(const char* format, int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, n);
  return buf;
}

struct LargeIndex {
  fs::path file;
  std::string firstMaker, lastMaker, lastChip;

  LargeIndex() {
    const fs::path root = fs::temp_directory_path() / ("fb_chip_select_bench_" + std::to_string(::getpid()));
    file = root / "index.dvx";
    std::vector<fb::catalog::MakerEntry> makers;
    for (int m = 0; m < kMakers; ++m) {
      fb::catalog::MakerEntry maker{Name("MAKER%03d", m), {}};
      for (int c = 0; c < kChipsPerMaker; ++c) {
        const int n = m * kChipsPerMaker + c;
        maker.chips.push_back({Name("CHIP%05dX", n), Name("SER%04d", n / kChipsPerSeries),
                               kTypes[(n / kChipsPerSeries) % std::size(kTypes)], {{17, "F"}}});
      }
      makers.push_back(std::move(maker));
    }
    fb::catalog::CatalogFiles files;
    std::string error;
    if (!fb::catalog::WriteCatalog(makers, files, &error) ||
        !fb::catalog::WriteFileAtomically(file, files.index, &error)) {
      std::fprintf(stderr, "bench set-up failed: %s\n", error.c_str());
      std::abort();
    }
    firstMaker = makers.front().name;
    lastMaker = makers.back().name;
    lastChip = makers.back().chips.back().name;
  }
  ~LargeIndex() {
    std::error_code ec;
    fs::remove_all(file.parent_path(), ec);
  }
};

LargeIndex& Index() {
  static LargeIndex index;
  return index;
}

// What the browser does when it opens on the catalogue's last chip, all types shown.
void BM_OpenBrowser(benchmark::State& state) {
  LargeIndex& large = Index();
  std::vector<fb::CChipIndex::TreeMaker> tree;
  fb::CChipIndex::ChipList list;
  for (auto _ : state) {
    fb::CChipIndex index;
    if (!index.Load(large.file)) state.SkipWithError("index not read");
    index.BuildTree(fb::kTypeAll, "", tree);
    index.ListMakerChips(tree.front().name, fb::kTypeAll, "", list);
    const std::string series = index.FindSeries(large.lastMaker, large.lastChip);
    index.ListSeriesChips(large.lastMaker, series, fb::kTypeAll, "", list);
    benchmark::DoNotOptimize(list.data());
  }
  state.SetLabel(std::to_string(fs::file_size(large.file)) + " B index, " + std::to_string(tree.size()) + " makers");
}
BENCHMARK(BM_OpenBrowser)->Unit(benchmark::kMillisecond);

// One change of the search text: the tree again and the first maker's chips. Argument 0: a text
// that keeps every chip; 1: one that keeps a few; 2: one that keeps none.
void BM_NameFilter(benchmark::State& state) {
  LargeIndex& large = Index();
  fb::CChipIndex index;
  index.Load(large.file);
  const char* searches[] = {"chip", "c1234", "qqq"};
  const std::string search = searches[state.range(0)];
  std::vector<fb::CChipIndex::TreeMaker> tree;
  fb::CChipIndex::ChipList list;
  for (auto _ : state) {
    index.BuildTree(fb::kTypeParallel, search, tree);
    if (!tree.empty()) index.ListMakerChips(tree.front().name, fb::kTypeParallel, search, list);
    benchmark::DoNotOptimize(list.data());
  }
  state.SetLabel("\"" + search + "\": " + std::to_string(tree.size()) + " makers");
}
BENCHMARK(BM_NameFilter)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
