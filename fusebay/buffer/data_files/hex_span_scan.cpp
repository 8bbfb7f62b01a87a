/*
 * Measures which addresses an Intel HEX file's data records cover, without storing any data. The
 * file is read in pieces and cut into line heads, and each head goes to the parser, which keeps
 * the current base address and the latest record's span in a HexSpanScan. The caller folds that
 * span into the overall lowest and highest address until an end record, an error or the end of the
 * file. Data digits and checksums are not looked at.
 */
#include "fusebay/buffer/data_files/hex_span_scan.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "fusebay/buffer/data_files/data_files.h"
#include "base/file_source.h"

namespace fb {
namespace {

// Compared unsigned, so bytes from 0x80 up are not taken for blanks, while control characters and
// zero bytes are.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// A record near the top can run past 32 bits: base 0xFFFF0000, offset 0xFFFF and 2 bytes end at
// 0x100000000, which becomes 0xFFFFFFFF instead of wrapping to 0.
std::uint32_t Clamp32(std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFF)); }

}  // namespace

bool GetMaxMinAdr_HexFile_Str(const CZoneBuffer& buffer, std::string_view line, HexSpanScan& scan,
                              std::uint32_t margin, int adrUnit, ErrorCode* error) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  if (line.empty() || line.front() != ':') return true;
  line.remove_prefix(1);
  std::array<int, 6> b{};
  const std::size_t pairs = std::min<std::size_t>(line.size(), 12) / 2;
  for (std::size_t i = 0; i < pairs; ++i) {
    b[i] = ConvertCharToHex(line[2 * i], line[2 * i + 1]);
    if (b[i] < 0) {
      // The return value says only whether an end record was met, so it stays true here; the
      // caller learns of the failure through error.
      if (error) *error = ec::FileInvalidChar;
      return true;
    }
  }
  // Every type needs its length, offset and type; 02 and 04 their two bytes of base too.
  const std::size_t needed = (pairs >= 4 && (b[3] == 0x02 || b[3] == 0x04)) ? 6 : 4;
  if (pairs < needed) {
    if (error) *error = ec::FileInvalidChar;
    return true;
  }
  switch (b[3]) {
    case 0x00: {
      if (b[0] == 0) break;  // no bytes, no span
      const std::uint64_t start = scan.segBase + ((b[1] << 8) | b[2]);
      // The last address is inclusive: base 0x10000, offset 0xFFF0 and length 16 give 0x1FFF0 to
      // 0x1FFFF.
      const std::uint64_t last = start + b[0] - 1;
      scan.recMin = Clamp32(start);
      scan.recMax = Clamp32(last);
      scan.seenData = true;
      if (scan.taken) {
        // A given callback decides alone; zones, margin and adrUnit play no part then.
        scan.beyond = !scan.taken(start, last);
        break;
      }
      const TZoneOption zone0 = buffer.GetZoneOption(0);
      const std::uint64_t unit = adrUnit > 0 ? static_cast<std::uint64_t>(adrUnit) : 1;
      scan.beyond = last / unit > std::uint64_t{zone0.InitAdr} + zone0.Size + margin;
      for (int z = 1; z < kZoneCount && scan.beyond; ++z) {
        const TZoneOption zone = buffer.GetZoneOption(z);
        if (zone.ZoneEnable && std::uint64_t{zone.InitAdr} + zone.Size > last) scan.beyond = false;
      }
      // The configuration's records, from 0xFFF0 over the configuration zone's length.
      if (scan.beyond && scan.lpc900Config && start >= kLpc900ConfigRecord) {
        const TZoneOption zone3 = buffer.GetZoneOption(3);
        // With zone 3 disabled the bound is 0xFFF0 itself, which no record reaching this test
        // stays below.
        if (last < kLpc900ConfigRecord + std::uint64_t{zone3.ZoneEnable ? zone3.Size : 0}) scan.beyond = false;
      }
      break;
    }
    case 0x01:
      return false;
    case 0x02:
      // Type 02 counts its base in 16-byte steps, type 04 in 64 KB steps: 0x1000 here and 0x0001
      // there both give 0x10000.
      scan.segBase = static_cast<std::uint64_t>((b[4] << 8) | b[5]) << 4;
      break;
    case 0x04:
      scan.segBase = static_cast<std::uint64_t>((b[4] << 8) | b[5]) << 16;
      break;
    default:
      break;
  }
  return true;
}

ErrorCode CDataFiles::GetMaxMinAdr_HexFile(const std::filesystem::path& file, std::uint32_t& maxAdr,
                                           std::uint32_t& minAdr, std::uint32_t margin,
                                           bool& beyondZones, int adrUnit, bool lpc900Config,
                                           std::function<bool(std::uint64_t, std::uint64_t)> taken) const {
  maxAdr = 0;
  minAdr = 0x7FFFFFFF;
  beyondZones = false;
  datafile::CFileSource source;
  if (ErrorCode e = source.Open(file)) return e;

  // Only the start of a line matters: ':' and 12 digits after the leading blanks. The rest is
  // looked at only to know whether the line's trailing blanks reach into that start.
  constexpr std::size_t kHead = 13;
  std::string head;
  bool tail = false;  // something not blank after the head
  HexSpanScan scan;
  scan.lpc900Config = lpc900Config;
  scan.taken = std::move(taken);
  ErrorCode error = ec::Ok;
  bool anyData = false;
  auto endLine = [&]() {
    // Blank lines come through here, as does the LF of a CR LF pair.
    if (head.empty()) return true;
    if (tail) head += 'X';  // keeps the head's own blanks from being trimmed
    const bool more = GetMaxMinAdr_HexFile_Str(buffer_, head, scan, margin, adrUnit, &error);
    head.clear();
    tail = false;
    if (!more || error) return false;
    // The start value of minAdr stands for "no data", not for an address to compare with.
    if (scan.seenData) {
      minAdr = anyData ? std::min(minAdr, scan.recMin) : scan.recMin;
      anyData = true;
    }
    maxAdr = std::max(maxAdr, scan.recMax);
    beyondZones = beyondZones || scan.beyond;
    return true;
  };

  // One byte more than the file's size lets a small file end on a short first read, and keeps the
  // piece from having no room when the file is empty.
  const auto pieceBytes = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_, source.Size() + 1));
  const auto piece = std::make_unique_for_overwrite<std::uint8_t[]>(pieceBytes);
  for (;;) {
    const std::size_t got = source.Read(piece.get(), pieceBytes);
    if (source.Failed()) return ec::FileMissing;
    for (std::size_t i = 0; i < got; ++i) {
      const char c = static_cast<char>(piece[i]);
      if (c == '\r' || c == '\n') {
        if (!endLine()) return error;
      } else if (head.size() < kHead) {
        if (!head.empty() || !IsBlank(c)) head += c;
      } else if (!IsBlank(c)) {
        tail = true;
      }
    }
    if (got < pieceBytes) break;
  }
  // The last line may lack a line end. The result is not needed, since error already holds what is
  // returned.
  endLine();
  return error;
}

}  // namespace fb
