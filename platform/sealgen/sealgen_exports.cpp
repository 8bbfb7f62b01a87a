// The library's one export: a ".qve" file, in place, into the export container it seals.

#include <openssl/crypto.h>

#include <cstdint>
#include <cstring>
#include <span>

#include "platform/sealgen/qve_file.h"
#include "platform/sealgen/sealgen_key.h"

extern "C" __attribute__((visibility("default"))) int Sealgen(std::uint8_t* bytes, std::int32_t* length) {
  using namespace fb::sealgen;
  if (!bytes || !length || *length < 0) return 0;
  try {
    std::string key = ReadSealgenKey();
    auto container = OpenQve(std::span(bytes, static_cast<std::size_t>(*length)), key);
    OPENSSL_cleanse(key.data(), key.size());
    if (!container) return 0;
    // The container is always shorter than the sealed file.
    if (!container->empty()) std::memcpy(bytes, container->data(), container->size());
    *length = static_cast<std::int32_t>(container->size());
    return 1;
  } catch (...) {  // nothing is thrown across the library's edge
    return 0;
  }
}
