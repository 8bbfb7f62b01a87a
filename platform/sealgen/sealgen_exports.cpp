// The library's export: a ".qve" file, in place, into the export container it seals.

#include <openssl/crypto.h>

#include <cstdint>
#include <span>

#include "platform/sealgen/qve_file.h"
#include "platform/sealgen/sealgen_key.h"

extern "C" __attribute__((visibility("default"))) int Sealgen(std::uint8_t* bytes, std::int32_t* length) {
  using namespace fb::sealgen;
  if (!bytes || !length || *length < 0) return 0;
  try {
    std::string key = ReadSealgenKey();
    std::size_t opened = 0;
    // In the file's own bytes: a large file costs its size once.
    const bool ok = OpenQveInPlace(std::span(bytes, static_cast<std::size_t>(*length)), key, &opened);
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) return 0;
    *length = static_cast<std::int32_t>(opened);
    return 1;
  } catch (...) {  // nothing is thrown across the library's edge
    return 0;
  }
}
