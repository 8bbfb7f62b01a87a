// The single-buffer editor's text decoding and record scans on any input: the first byte picks
// the marker and the leading-line skip.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fusebay/buffer/single_hex/hex_text_decode.h"

namespace {

// Aborts so that the fuzzer keeps the input; the text on stderr tells which rule broke.
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "single-buffer decode fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // A first byte of 3 gives 'S' with the skip, 0 gives ':' without it.
  const char marker = (data[0] & 1) ? 'S' : ':';
  const bool skip = data[0] & 2;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto decoded = fb::singlehex::DecodeHexText(text, marker, skip);
  Check(decoded.size <= text.size(), "more bytes than characters");
  // The buffer runs on past size: with 10 bytes decoded it must hold at least 269.
  Check(decoded.bytes.size() > decoded.size + 255 + 3, "no room for a record cut short");
  const auto again = fb::singlehex::DecodeHexText(text, marker, skip);
  // Comparing bytes whole also covers the room past size, so leftovers there would show.
  Check(again.size == decoded.size && again.bytes == decoded.bytes, "decoding is not repeatable");
  const auto records = marker == ':' ? fb::singlehex::ScanIntelRecords(decoded) : fb::singlehex::ScanSRecords(decoded);
  for (const auto& r : records.data) {
    Check(r.count <= 255, "a record longer than its length byte allows");
    Check(r.at <= decoded.size + 7, "a record starting past the decoded bytes");
    // 0xFFFF0000 is the highest base an Intel linear-address record sets; the sum, 0x1FFFEFFFF,
    // needs more than 32 bits.
    Check(r.address <= 0xFFFFFFFFull + 0xFFFF0000ull, "an address past what records can say");
  }
  return 0;
}
