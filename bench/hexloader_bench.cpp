// Hexloader's Intel HEX reader beside srec_cat and the main program's own reader, on one file: a
// 16 MiB image written by srec_cat as 16-byte records under linear address records. Timings are
// wall clock (srec_cat runs in its own process, converting the file to binary). Hexloader loads
// the file into one block of 16 MiB, and into 10,000 blocks that together cover the same range;
// the main program loads it into a zone of 16 MiB.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fusebay/buffer/data_files/data_files.h"
#include "libs/hexloader/hexloader.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kImageBytes = 16u << 20;

struct Files {
  fs::path dir, bin, hex, out;
  bool ok = false;
};

void RemoveFiles();

Files MakeFiles() {
  Files f;
  f.dir = fs::temp_directory_path() / ("hexloader_bench_" + std::to_string(::getpid()));
  fs::create_directories(f.dir);
  f.bin = f.dir / "image.bin";
  f.hex = f.dir / "image.hex";
  f.out = f.dir / "out.bin";
  std::ofstream out(f.bin, std::ios::binary);
  std::mt19937 rng(11);
  std::vector<char> block(1 << 20);
  for (std::uint32_t done = 0; done < kImageBytes; done += block.size()) {
    for (auto& b : block) b = static_cast<char>(rng());
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  out.close();
  const std::string cmd = "srec_cat '" + f.bin.string() + "' -binary -o '" + f.hex.string() +
                          "' -intel -address-length=4 -obs=16 >/dev/null 2>&1";
  f.ok = std::system(cmd.c_str()) == 0;
  return f;
}

const Files& TestFiles() {
  static const Files files = MakeFiles();
  [[maybe_unused]] static const bool removed = std::atexit(RemoveFiles) == 0;
  return files;
}

void RemoveFiles() {
  std::error_code ignored;
  fs::remove_all(TestFiles().dir, ignored);
}

void SetFileCounters(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(TestFiles().hex)));
}

// An area of count blocks that together cover the image.
class Blocks {
 public:
  explicit Blocks(std::uint32_t count) : area_(IDataArea::Create()) {
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t start = static_cast<std::uint32_t>(std::uint64_t{kImageBytes} * i / count);
      const std::uint32_t end = static_cast<std::uint32_t>(std::uint64_t{kImageBytes} * (i + 1) / count);
      blocks_.emplace_back(start, end - start);
      area_->Add(blocks_.back());
    }
  }
  ~Blocks() {
    delete area_;
    for (BLOCK_tag& b : blocks_) b.destory();
  }
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
  IDataArea& area() { return *area_; }
  // The first bytes of the image, to check a load.
  bool StartsLike(const fs::path& bin) {
    std::ifstream in(bin, std::ios::binary);
    char first[64];
    in.read(first, sizeof first);
    for (int i = 0; i < 64; ++i) {
      if (static_cast<unsigned char>((*area_)[i]) != static_cast<unsigned char>(first[i])) return false;
    }
    return true;
  }

 private:
  IDataArea* area_;
  std::vector<BLOCK_tag> blocks_;
};

void LoadIntoBlocks(benchmark::State& state) {
  const Files& f = TestFiles();
  if (!f.ok) return state.SkipWithError("srec_cat could not make the file");
  Blocks blocks(static_cast<std::uint32_t>(state.range(0)));
  CHEX hex;
  for (auto _ : state) {
    if (hex.Load(blocks.area(), 0, f.hex.string()) != 1) return state.SkipWithError("load failed");
  }
  if (!blocks.StartsLike(f.bin)) return state.SkipWithError("loaded the wrong bytes");
  SetFileCounters(state);
}
BENCHMARK(LoadIntoBlocks)->Arg(1)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void MainProgramLoadIntoZone(benchmark::State& state) {
  const Files& f = TestFiles();
  if (!f.ok) return state.SkipWithError("srec_cat could not make the file");
  fb::CZoneBuffer buffer;
  fb::TZoneOption o;
  o.Size = kImageBytes;
  buffer.AssignZone(0, &o);
  fb::TZoneOption off;
  off.ZoneEnable = false;
  for (int z = 1; z < 4; ++z) buffer.AssignZone(z, &off);
  fb::CDataFiles files(buffer);
  for (auto _ : state) {
    if (!files.LoadFromHexFile(0, f.hex, 0, kImageBytes, 0, fb::LOAD_ALL_Style, false)) {
      return state.SkipWithError("load failed");
    }
  }
  SetFileCounters(state);
}
BENCHMARK(MainProgramLoadIntoZone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void SrecCatToBinary(benchmark::State& state) {
  const Files& f = TestFiles();
  if (!f.ok) return state.SkipWithError("srec_cat could not make the file");
  const std::string cmd = "srec_cat '" + f.hex.string() + "' -intel -o '" + f.out.string() + "' -binary";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) return state.SkipWithError("srec_cat failed");
  }
  SetFileCounters(state);
}
BENCHMARK(SrecCatToBinary)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
