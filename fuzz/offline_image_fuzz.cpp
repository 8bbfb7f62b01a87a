// Offline-project images as Fusebay and Vaultdesk read them: any bytes are refused or decoded,
// offsets in bytes or in sectors, and an image that decodes lays out again into one that reads
// back the same.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/offline_image/image_reader.h"
#include "libs/offline_image/image_writer.h"

namespace {

void RoundTrip(const fb::offline::OfflineImage& decoded) {
  using namespace fb::offline;
  ImageBuffer again = EncodeImage(decoded);
  OfflineImage back;
  if (ReadOfflineImage(again.bytes(), back) != ImageFault::None) std::abort();
  back.info.length = decoded.info.length;
  back.info.checksum = decoded.info.checksum;
  if (!(back == decoded)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fb::offline;
  std::span<const std::uint8_t> bytes(data, size);
  OfflineImage image;
  // The checksum is read but not enforced, so the fuzzer reaches what lies behind it.
  const ReadOptions forms[] = {{.offsetUnit = 1, .checkChecksum = false, .allowPadding = false},
                               {.offsetUnit = 512, .checkChecksum = false, .allowPadding = true}};
  for (const ReadOptions& options : forms) {
    ReadReport report;
    if (ReadOfflineImage(bytes, image, options, &report) == ImageFault::None)
      RoundTrip(image);
    else if (report.at > size)
      std::abort();
  }
  return 0;
}
