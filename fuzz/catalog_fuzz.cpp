// Fuzzes the catalogue readers: the first byte picks the reader, the rest is the file.
//   0: index.dvx lookups      1: a data.dvf record (with the algorithm-header read it names)
//   2: an algorithm file      3: the chip-behaviour descriptor of a code block
// Besides "no crash", each reader's promises are checked on what it accepts.
// libFuzzer build: -DFUSEBAY_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
// -DFUSEBAY_SANITIZE=address,undefined -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link (so the
// libraries are instrumented too); run with -dict=fuzz/catalog.dict on a copy of the corpus.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/paths.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/catalog_reader.h"
#include "fuzz/fuzz_files.h"
#include "sim/descriptor/descriptor.h"

namespace {

namespace fs = std::filesystem;

void Check(bool ok) {
  if (!ok) std::abort();
}

// A program folder with one valid algorithm file, "A.alg", for records to name.
struct Setup {
  fs::path root;
  fb::testing::FakeApp app;
  fb::CBasicInfo info{app.ctx};

  Setup() {
    root = fb::fuzz::FuzzFolderPath();
    fs::create_directories(root / "Bin");
    static const char kAlg[] = "Orv Programmer\0" "32\0" "64\0" "43\0" "75\0" "97\0" "8\0" "3721\0" "4\0" "CODE";
    std::ofstream(root / "Bin" / "A.alg", std::ios::binary) << std::string(kAlg, sizeof kAlg - 1);
    fb::SetProgramFolderForTesting(root);
    app.state.Folders.BinFolder = "Bin\\";
  }
  static Setup& Instance() {
    static Setup setup;
    return setup;
  }
};

void Index(std::string_view bytes) {
  for (const char* chip : {"", "C", "\xE8\x8A\xAF"}) {
    std::optional<fb::IndexHit> hit;
    fb::ErrorCode e = fb::FindInIndexBytes(bytes, chip, chip[0] ? "M" : "", hit);
    Check(e == 0 || e == fb::ec::CatalogIndex);
    if (hit) Check(hit->offset >= 15 && hit->length >= 0 && (e == 0));
  }
}

void Record(const std::uint8_t* data, std::size_t size) {
  Setup& s = Setup::Instance();
  if (!s.info.ParseChipRecord(data, static_cast<int>(size))) {
    Check(fb::CatalogError >= fb::ec::AlgorithmMissing && fb::CatalogError <= fb::ec::CatalogRecords);
    return;
  }
  const fb::CBasicInfo& r = s.info;
  Check(r.IdCount >= 0 && r.IdCount <= fb::kMaxIdPatterns);
  for (int i = 0; i < r.IdCount; ++i) Check(r.Ids[static_cast<std::size_t>(i)].Count <= fb::kMaxIdBytes);
  for (const auto& z : r.Zone) Check(z.Size >= 0 && (z.Present || z.Size == 0));
  Check(r.ReadBlockSize > 0 && r.WriteBlockSize > 0);
  Check(r.ExemptPinCount >= 0 && r.ExemptPinCount <= fb::kMaxExemptPins);
  Check(fb::IsBareName(r.AlgorithmFile));
  Check(r.ConfigFile.empty() || fb::IsBareName(r.ConfigFile));
  Check(r.DefaultFile.empty() || fb::IsBareName(r.DefaultFile));
  Check(s.app.state.PowerOnParameter.PowerOnZone >= -1 && s.app.state.PowerOnParameter.PowerOnZone < 4);
}

void Header(std::string_view bytes) {
  fb::tgOvInfor h;
  if (fb::ParseAlgorithmHeaderBytes(bytes, h) == 0) {
    for (int c : h.PowerPinCounts) Check(c >= 0 && c <= fb::kMaxPowerPins);
    Check(h.Tag99Count <= fb::kMaxPowerPins && h.PinRecordCount <= fb::kMaxPinRecords);
    Check(h.ExemptSocketPinCount <= fb::kMaxExemptSocketPins);
  }
  std::string_view code, params;
  if (fb::ReadAlgorithmBlocks(bytes, code, params) == 0) {
    Check(code.size() <= fb::kMaxCodeBlock && params.size() <= fb::kMaxParamBlock);
    Check(code.empty() || (code.data() >= bytes.data() && code.data() + code.size() <= bytes.data() + bytes.size()));
  }
}

void Descriptor(std::string_view bytes) {
  fb::sim::Descriptor d;
  if (!fb::sim::ParseDescriptor(bytes, d)) return;
  std::string text = fb::sim::WriteDescriptor(d);
  fb::sim::Descriptor again;
  Check(fb::sim::ParseDescriptor(text, again) && again == d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: Index(bytes); break;
    case 1: Record(data + 1, size - 1); break;
    case 2: Header(bytes); break;
    default: Descriptor(bytes); break;
  }
  return 0;
}
