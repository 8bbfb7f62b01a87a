/*
 * Turns Intel HEX or S-record text into records with absolute addresses, in two passes.
 * DecodeHexText packs the digit pairs into a byte stream that keeps the record markers, then the
 * scanner for that format walks the stream from record to record by their length bytes. The
 * scanners read through DecodedText::At, so a record cut short is still summed, with zeros for its
 * missing bytes.
 */
#include "fusebay/buffer/single_hex/hex_text_decode.h"

#include "fusebay/buffer/single_hex/hex_edit_model.h"

namespace fb::singlehex {
namespace {

constexpr std::size_t kLongestRecord = 3 + 255 + 3;  // marker, type, count and the rest

bool IsDigit(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

DecodedText DecodeHexText(std::string_view text, char marker, bool skipLeading) {
  DecodedText out;
  out.bytes.reserve(text.size() / 2 + kLongestRecord);
  std::size_t p = 0;
  const std::size_t n = text.size();
  if (skipLeading) {
    // A line ended by LF alone does not end the skip: only a CR LF pair does.
    while (p < n && text[p] != marker) {
      const std::size_t crlf = text.find("\r\n", p);
      p = crlf == std::string_view::npos ? n : crlf + 2;
    }
  }
  while (p < n) {
    const auto c = static_cast<unsigned char>(text[p]);
    if (IsDigit(c)) {
      if (p + 1 >= n) break;
      const int v = CHexEditModel::ConvertCharToHex(c, static_cast<unsigned char>(text[p + 1]));
      if (v < 0) break;
      out.bytes.push_back(static_cast<std::uint8_t>(v));
      p += 2;
    } else if (c == static_cast<unsigned char>(marker)) {
      out.bytes.push_back(c);
      ++p;
      // The type character is stored as it stands. Otherwise the '1' of "S1020000" would pair with
      // the next '0' as 0x10 and shift the bytes after it.
      if (marker == 'S') {
        if (p >= n) break;
        out.bytes.push_back(static_cast<std::uint8_t>(text[p]));
        ++p;
      }
    } else if (c == '\r' || c == '\n' || c == ' ') {
      ++p;
    } else {
      break;
    }
  }
  out.size = out.bytes.size();
  out.bytes.resize(out.size + kLongestRecord, 0);
  return out;
}

ScannedRecords ScanIntelRecords(const DecodedText& text) {
  ScannedRecords out;
  std::uint64_t base = 0;
  for (std::size_t i = 0; i < text.size;) {
    if (text.At(i) != ':') {
      ++i;
      continue;
    }
    const std::uint8_t len = text.At(i + 1), type = text.At(i + 4);
    const std::uint32_t offset = text.At(i + 2) * 256u + text.At(i + 3);
    if (type == 0x01) break;
    if (type == 0x00) {
      unsigned sum = 0;
      // Sums the count byte through the checksum, which must give 0 modulo 256. ":02000000FE" cut
      // there passes, as 0x02 + 0xFE = 0x100.
      for (std::size_t k = 1; k <= std::size_t{len} + 5; ++k) sum += text.At(i + k);
      out.data.push_back({base + offset, i + 5, len, (sum & 0xFF) == 0});
    } else if (type == 0x02 || type == 0x04) {
      const std::uint64_t value = text.At(i + 5) * 256u + text.At(i + 6);
      // Replaces the old base, whichever type set it: 0x0FFF gives 0xFFF0 by type 02, 0x0001 gives
      // 0x10000 by type 04.
      base = type == 0x02 ? value * 16 : value * 65536;
    }
    // Stepping by the length keeps a 0x3A among the data from being taken for a marker.
    i += std::size_t{len} + 6;
  }
  return out;
}

ScannedRecords ScanSRecords(const DecodedText& text) {
  ScannedRecords out;
  for (std::size_t i = 0; i < text.size;) {
    if (text.At(i) != 'S') {
      ++i;
      continue;
    }
    const std::uint8_t type = text.At(i + 1), count = text.At(i + 2);
    if (type == '7' || type == '8' || type == '9') break;
    const int adrBytes = type == '1' ? 2 : (type == '2' ? 3 : (type == '3' ? 4 : 0));
    if (adrBytes > 0) {
      // The count covers address, data and checksum, so S1 needs at least 3. Below that the data
      // length computed further down would wrap to a huge value.
      if (count < adrBytes + 1) {
        out.malformed = true;
        break;
      }
      std::uint64_t address = 0;
      unsigned sum = count;
      for (int k = 0; k < adrBytes; ++k) address = address * 256 + text.At(i + 3 + k);
      for (std::size_t k = 0; k < count; ++k) sum += text.At(i + 3 + k);
      out.data.push_back({address, i + 3 + adrBytes, static_cast<std::uint32_t>(count - adrBytes - 1),
                          (sum & 0xFF) == 0xFF});
    }
    i += std::size_t{count} + 3;
  }
  return out;
}

}  // namespace fb::singlehex
