// LoadChip on a large catalogue: 20,000 chips in 200 makers, written by the catalogue compiler's
// library. The goal is under 5 ms for the last chip of the index, which walks the whole index.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/paths.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/catalog_reader.h"
#include "tools/catalog_compiler/catalog_writer.h"

namespace {

namespace fs = std::filesystem;
using fb::catalog::TagValue;

constexpr int kMakers = 200;
constexpr int kChipsPerMaker = 100;

// The format must take exactly one int; results beyond 31 characters are cut.
std::string Name(const char* format, int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, n);
  return buf;
}

// A record as the catalogue holds one: every field, four zones, a few lists.
std::vector<TagValue> ChipRecord(int maker, int chip) {
  // Values vary with chip through remainders, so records differ within a maker but repeat from one
  // maker to the next, apart from the maker's name.
  std::vector<TagValue> r{{17, "FAMILY" + std::to_string(chip % 37)}, {18, "FLASH Memory"},
                          {19, Name("MAKER%03d", maker)},           {20, "EF40" + Name("%02X", chip % 256)},
                          {21, "NoSpecial"},                        {22, ""},
                          {23, ""}};
  const char* names[] = {"代码区", "数一区", "", "配置区"};
  for (int k = 0; k < 4; ++k) {
    // Each zone takes eight tags at a stride of 16: zone 0 has 32 to 39 and zone 3 has 80 to 87,
    // which stays clear of the tags from 96 on.
    r.push_back({32 + 16 * k, names[k]});
    r.push_back({33 + 16 * k, "0"});
    r.push_back({34 + 16 * k, "0"});
    r.push_back({35 + 16 * k, "255"});
    r.push_back({36 + 16 * k, "8"});
    r.push_back({37 + 16 * k, "0"});
    // Chip 0 gives 65535 and chip 63 gives 4194303; chip 64 starts again at 65535.
    r.push_back({38 + 16 * k, std::to_string((chip % 64 + 1) * 0x10000 - 1)});
    r.push_back({39 + 16 * k, ""});
  }
  for (int tag = 96; tag <= 107; ++tag) r.push_back({tag, tag == 100 ? "3" : "0"});
  r.push_back({112, "代码区"});
  r.push_back({113, "04,00,10,00,00"});
  r.push_back({131, "BENCH.ALG"});
  r.push_back({146, "1,2,3,4"});
  r.push_back({162, "0A140"});
  r.push_back({167, "04,00,01,02,03,04"});
  return r;
}

// Writes the catalogue to a temporary folder, points the program at it, and removes it on
// destruction. It changes the process-wide program folder, so only one should exist at a time.
struct LargeCatalog {
  fs::path root;
  fb::testing::FakeApp app;
  std::string lastChip, lastMaker;

  LargeCatalog() {
    // The process id keeps simultaneous runs out of each other's files.
    root = fs::temp_directory_path() / ("fb_catalog_bench_" + std::to_string(::getpid()));
    std::vector<fb::catalog::MakerEntry> makers;
    for (int m = 0; m < kMakers; ++m) {
      fb::catalog::MakerEntry maker{Name("MAKER%03d", m), {}};
      // Chip numbers run on across makers, so each name is unique: maker 199, chip 99 is
      // CHIP19999.
      for (int c = 0; c < kChipsPerMaker; ++c)
        maker.chips.push_back({Name("CHIP%05d", m * kChipsPerMaker + c), "SERIES", "FLASH Memory", ChipRecord(m, c)});
      makers.push_back(std::move(maker));
    }
    fb::catalog::CatalogFiles files;
    std::string header, error;
    std::vector<TagValue> pairs{{0, "bench"}, {16, "8"}, {32, "64"}, {33, "65"}, {34, "66"}, {35, "67"},
                                {42, "74"}, {43, "75"}, {64, "2000"}, {97, "28"}, {98, "24"}};
    // The order matters: WriteCatalog fills files and WriteAlgorithm fills header before either is
    // written out. The chain stops at the first failure, leaving its reason in error. BENCH.ALG is
    // the name every chip record gives under tag 131.
    if (!fb::catalog::WriteCatalog(makers, files, &error) ||
        !fb::catalog::WriteAlgorithm({pairs, std::string(4096, 'c'), std::string(6818, 'p')}, header, &error) ||
        !fb::catalog::WriteFileAtomically(root / "Lib" / "B3K" / "index.dvx", files.index, &error) ||
        !fb::catalog::WriteFileAtomically(root / "Lib" / "B3K" / "data.dvf", files.data, &error) ||
        !fb::catalog::WriteFileAtomically(root / "Bin" / "B3K" / "BENCH.ALG", header, &error)) {
      std::fprintf(stderr, "bench set-up failed: %s\n", error.c_str());
      std::abort();
    }
    fb::SetProgramFolderForTesting(root);
    // Relative to root, these name the folders the files were just written to.
    app.state.Folders.LibFolder = "Lib\\B3K\\";
    app.state.Folders.BinFolder = "Bin\\B3K\\";
    // Taken from the entries themselves, so the benchmark asks for the last chip whatever the two
    // constants are.
    lastMaker = makers.back().name;
    lastChip = makers.back().chips.back().name;
  }
  ~LargeCatalog() {
    fb::SetProgramFolderForTesting("");
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// Built on the first call and shared by both benchmarks. They call it before their timed loops, so
// writing the files is not measured.
LargeCatalog& Catalog() {
  static LargeCatalog catalog;
  return catalog;
}

void BM_LoadChipLast(benchmark::State& state) {
  LargeCatalog& c = Catalog();
  // One object serves all iterations, so its construction is not timed and each LoadChip after the
  // first works on an object already loaded.
  fb::CBasicInfo info(c.app.ctx);
  for (auto _ : state) {
    bool ok = info.LoadChip(c.lastChip, c.lastMaker);
    if (!ok) state.SkipWithError("LoadChip failed");
    benchmark::DoNotOptimize(ok);
  }
  // Set after the loop, so reading the file sizes adds nothing to the timing.
  state.SetLabel(std::to_string(fs::file_size(c.root / "Lib" / "B3K" / "index.dvx")) + " B index, " +
                 std::to_string(fs::file_size(c.root / "Lib" / "B3K" / "data.dvf")) + " B records");
}
BENCHMARK(BM_LoadChipLast)->Unit(benchmark::kMillisecond);

// Runs on the same files as BM_LoadChipLast with different names passed to LoadChip, so the two
// timings show how much the lookup depends on them.
void BM_LoadChipFirst(benchmark::State& state) {
  LargeCatalog& c = Catalog();
  fb::CBasicInfo info(c.app.ctx);
  for (auto _ : state) benchmark::DoNotOptimize(info.LoadChip("", ""));
}
BENCHMARK(BM_LoadChipFirst)->Unit(benchmark::kMillisecond);

}  // namespace
