// The whole load path without the dialog: a 16 MiB Intel HEX file (made by srec_cat, 32-byte
// records) into a 16 MiB zone through the load planner (clear, zone window, progress), beside the
// reader alone on the same file and zone. The planner is to stay within 1.5 times the reader.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fusebay/buffer/data_files/data_files.h"
#include "fusebay/mainwindow/load_plan.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kImageBytes = 16u << 20;

struct Files {
  fs::path dir, hex;
  bool ok = false;
};

void RemoveFiles();

const Files& TestFiles() {
  static const Files files = [] {
    Files f;
    f.dir = fs::temp_directory_path() / ("fusebay_load_bench_" + std::to_string(::getpid()));
    fs::create_directories(f.dir);
    const fs::path bin = f.dir / "image.bin";
    f.hex = f.dir / "image.hex";
    std::ofstream out(bin, std::ios::binary);
    std::mt19937 rng(17);
    std::vector<char> block(1 << 20);
    for (std::uint32_t done = 0; done < kImageBytes; done += block.size()) {
      for (auto& b : block) b = static_cast<char>(rng());
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    out.close();
    const std::string cmd = "srec_cat '" + bin.string() + "' -binary -o '" + f.hex.string() +
                            "' -intel -address-length=4 -obs=32 >/dev/null 2>&1";
    f.ok = std::system(cmd.c_str()) == 0;
    return f;
  }();
  [[maybe_unused]] static const bool removed = std::atexit(RemoveFiles) == 0;
  return files;
}

void RemoveFiles() {
  std::error_code ignored;
  fs::remove_all(TestFiles().dir, ignored);
}

// Counts the steps as a progress bar would take them.
struct Bar final : fb::IProgress {
  void SetMinValue(std::int32_t v) override { min = v; }
  void SetMaxValue(std::int32_t v) override { max = v; }
  void SetProgress(std::int32_t v) override { value = v; }
  void AddProgress(std::int32_t d) override { value += d; }
  void SetString(const std::string&) override {}
  std::int32_t Progress() const override { return value; }
  std::int32_t MinValue() const override { return min; }
  std::int32_t MaxValue() const override { return max; }
  std::int32_t min = 0, max = 0, value = 0;
};

struct Chip {
  std::array<fb::tgZoneInfo, fb::kZoneCount> zones{};
  fb::CZoneBuffer buffer;
  fb::CDataFiles files{buffer};
  Chip() {
    fb::tgZoneInfo& z = zones[0];
    z.Present = true;
    z.Size = static_cast<int>(kImageBytes);
    z.End = z.Size - 1;
    fb::TZoneOption o;
    o.Size = kImageBytes;
    buffer.AssignZone(0, &o);
    fb::TZoneOption off;
    off.ZoneEnable = false;
    for (int k = 1; k < fb::kZoneCount; ++k) buffer.AssignZone(k, &off);
  }
};

void SetCounters(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(TestFiles().hex)));
}

void BM_ReaderAlone(benchmark::State& state) {
  const Files& f = TestFiles();
  if (!f.ok) return state.SkipWithError("srec_cat could not make the file");
  Chip chip;
  for (auto _ : state) {
    if (!chip.files.LoadFromHexFile(0, f.hex, 0, kImageBytes, 0, fb::LOAD_ALL_Style, false))
      return state.SkipWithError("load failed");
  }
  SetCounters(state);
}
BENCHMARK(BM_ReaderAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_ThroughThePlanner(benchmark::State& state) {
  const Files& f = TestFiles();
  if (!f.ok) return state.SkipWithError("srec_cat could not make the file");
  Chip chip;
  fb::CLoadPlanner planner(chip.zones, chip.buffer, chip.files);
  Bar bar;
  planner.SetProgress(&bar);
  fb::LoadRequest request;
  request.file = f.hex;
  request.FileFormat = fb::lffIntelHex;
  request.ClearStyle = fb::CLEAR_DEFAULT_Style;
  request.ShowReport = true;
  for (auto _ : state) {
    if (!planner.Run(request).ok) return state.SkipWithError("load failed");
  }
  state.counters["progress_steps"] = bar.value;
  SetCounters(state);
}
BENCHMARK(BM_ThroughThePlanner)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

namespace {

// For comparison, the first MiB of the zone read as 64 KiB windows, one reader call each, as a
// plan of fixed pieces would read the whole zone: every call decodes the file from its start, so
// the whole 16 MiB would take 16 times this.
void BM_FirstMiBInPieces(benchmark::State& state) {
  const Files& f = TestFiles();
  if (!f.ok) return state.SkipWithError("srec_cat could not make the file");
  Chip chip;
  constexpr std::uint32_t kPiece = 64u << 10;
  for (auto _ : state) {
    for (std::uint32_t at = 0; at < (1u << 20); at += kPiece) {
      if (!chip.files.LoadFromHexFile(0, f.hex, at, kPiece, at, fb::LOAD_ALL_Style, false))
        return state.SkipWithError("load failed");
    }
  }
}
BENCHMARK(BM_FirstMiBInPieces)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
