// Intel HEX into a zone, side by side with srec_cat on the same file: a 16 MiB image written by
// srec_cat as 32-byte records. Three timings (wall clock, as srec_cat runs in its own process):
// srec_cat converting the file to binary, our load into a 16 MiB zone, and our whole conversion
// (load, then the binary image saved, flushed to disk as every saved file is). The load also
// reports how much memory it needed beyond the zone: the process's peak resident size after the
// loads, less its resident size before the zone existed, less the zone. Beside them, Hexloader's
// reader loads the same file into one block of 16 MiB, and into 10,000 blocks that together
// cover the same range.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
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

Files MakeFiles() {
  Files f;
  f.dir = fs::temp_directory_path() / ("fusebay_bench_" + std::to_string(::getpid()));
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
                          "' -intel -address-length=4 -obs=32 >/dev/null 2>&1";
  f.ok = std::system(cmd.c_str()) == 0;
  return f;
}

void RemoveFiles();

const Files& TestFiles() {
  static const Files files = MakeFiles();
  // Registered once the files exist, so it runs while they are still known.
  [[maybe_unused]] static const bool removed = std::atexit(RemoveFiles) == 0;
  return files;
}

void RemoveFiles() {
  std::error_code ignored;
  fs::remove_all(TestFiles().dir, ignored);
}

long PeakKiB(int who) {
  rusage r{};
  getrusage(who, &r);
  return r.ru_maxrss;
}

long ResidentKiB() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void SetFileCounters(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(TestFiles().hex)));
}

struct Zone {
  fb::CZoneBuffer buffer;
  fb::CDataFiles files{buffer};
  Zone() {
    fb::TZoneOption o;
    o.Size = kImageBytes;
    buffer.AssignZone(0, &o);
    fb::TZoneOption off;
    off.ZoneEnable = false;
    for (int z = 1; z < 4; ++z) buffer.AssignZone(z, &off);
  }
};

// Registered first, so that nothing before it has raised the process's peak above the zone.
void BM_LoadHexIntoZone(benchmark::State& state) {
  const Files& f = TestFiles();
  if (!f.ok) return state.SkipWithError("srec_cat could not make the file");
  const long before = ResidentKiB();
  Zone zone;
  for (auto _ : state) {
    if (!zone.files.LoadFromHexFile(0, f.hex, 0, kImageBytes, 0, fb::LOAD_ALL_Style, false)) {
      return state.SkipWithError("load failed");
    }
  }
  state.counters["zone_MiB"] = kImageBytes >> 20;
  state.counters["peak_beyond_zone_KiB"] =
      static_cast<double>(PeakKiB(RUSAGE_SELF) - before - static_cast<long>(kImageBytes >> 10));
  SetFileCounters(state);
}
BENCHMARK(BM_LoadHexIntoZone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_OurHexToBinary(benchmark::State& state) {
  const Files& f = TestFiles();
  if (!f.ok) return state.SkipWithError("srec_cat could not make the file");
  Zone zone;
  for (auto _ : state) {
    if (!zone.files.LoadFromHexFile(0, f.hex, 0, kImageBytes, 0, fb::LOAD_ALL_Style, false) ||
        !zone.files.SaveToBinFile(0, f.out)) {
      return state.SkipWithError("conversion failed");
    }
  }
  SetFileCounters(state);
}
BENCHMARK(BM_OurHexToBinary)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// An area of count blocks that together cover the image.
class HexloaderBlocks {
 public:
  explicit HexloaderBlocks(std::uint32_t count) : area_(IDataArea::Create()) {
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto start = static_cast<std::uint32_t>(std::uint64_t{kImageBytes} * i / count);
      const auto end = static_cast<std::uint32_t>(std::uint64_t{kImageBytes} * (i + 1) / count);
      blocks_.emplace_back(start, end - start);
      area_->Add(blocks_.back());
    }
  }
  ~HexloaderBlocks() {
    delete area_;
    for (BLOCK_tag& b : blocks_) b.destory();
  }
  HexloaderBlocks(const HexloaderBlocks&) = delete;
  HexloaderBlocks& operator=(const HexloaderBlocks&) = delete;
  IDataArea& area() { return *area_; }
  // The load put the image's first bytes in place.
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

void BM_HexloaderLoadIntoBlocks(benchmark::State& state) {
  const Files& f = TestFiles();
  if (!f.ok) return state.SkipWithError("srec_cat could not make the file");
  HexloaderBlocks blocks(static_cast<std::uint32_t>(state.range(0)));
  CHEX hex;
  for (auto _ : state) {
    if (hex.Load(blocks.area(), 0, f.hex.string()) != 1) return state.SkipWithError("load failed");
  }
  if (!blocks.StartsLike(f.bin)) return state.SkipWithError("loaded the wrong bytes");
  SetFileCounters(state);
}
BENCHMARK(BM_HexloaderLoadIntoBlocks)->Arg(1)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_SrecCatHexToBinary(benchmark::State& state) {
  const Files& f = TestFiles();
  if (!f.ok) return state.SkipWithError("srec_cat could not make the file");
  const std::string cmd = "srec_cat '" + f.hex.string() + "' -intel -o '" + f.out.string() + "' -binary";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) return state.SkipWithError("srec_cat failed");
  }
  state.counters["peak_MiB"] = static_cast<double>(PeakKiB(RUSAGE_CHILDREN)) / 1024;
  SetFileCounters(state);
}
BENCHMARK(BM_SrecCatHexToBinary)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
