// Import files: any ".qve" file is refused or opened, and none that opens is refused by its head
// alone; any container refused or unpacked within its bytes; any inner block that can hold the
// version header scrambled and unpacked comes back the same.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/sealgen/qve_file.h"
#include "vaultdesk/core/container.h"

namespace {

// The passphrase the ".qve" seeds are sealed with.
constexpr const char* kFuzzPassphrase = "fuzz passphrase";

void Import(std::vector<std::uint8_t> file) {
  using namespace fb::vault;
  const std::size_t length = file.size();
  if (UnpackImportFile(file) != UnpackResult::Ok) return;
  // The inner block fits in the file, with the fixed bytes.
  if (file.size() + kContainerFixed > length) std::abort();
  (void)StripExportHeader(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fb::vault;
  std::span<const std::uint8_t> input(data, size);
  // Key stretching at the cheapest allowed cost only: dearer files are refused the same way, slower.
  if (auto qve = fb::sealgen::ParseQve(input); qve && qve->rounds == fb::sealgen::kQveMinRounds) {
    if (auto container = fb::sealgen::OpenQve(input, kFuzzPassphrase)) {
      // The import judges a sealed file by its head before reading it: never one that opens.
      if (!fb::sealgen::QveHeadFits(input.first(fb::sealgen::kQveHeaderSize), size)) std::abort();
      if (container->size() != qve->sealed.size()) std::abort();
      Import(std::move(*container));
    }
  }
  Import(std::vector<std::uint8_t>(data, data + size));
  std::vector<std::uint8_t> inner(data, data + size);
  std::vector<std::uint8_t> packed = ScrambleInner(inner);
  const UnpackResult unpacked = UnpackImportFile(packed);
  if (size < kExportHeaderSize ? unpacked != UnpackResult::Malformed : unpacked != UnpackResult::Ok || packed != inner)
    std::abort();
  return 0;
}
