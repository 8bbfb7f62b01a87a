#include "fusebay/buffer/data_files/data_file_writers.h"

#include <algorithm>
#include <array>
#include <string>

#include "fusebay/buffer/data_files/data_files.h"
#include "base/record_lines.h"

namespace fb {
namespace {

constexpr std::uint64_t kSegment = 0x10000;
constexpr std::uint32_t kRecordBytes = 16;

// The file byte at buffer offset p: a word zone's files carry the low byte of each word first.
std::uint8_t FileByte(std::span<const std::uint8_t> zone, bool word, std::uint64_t p) {
  if (word && (p ^ 1) < zone.size()) return zone[p ^ 1];
  return zone[p];
}

bool ZoneWritten(const CZoneBuffer& buffer, int z) {
  return z >= 0 && z < kZoneCount && buffer.GetZoneOption(z).ZoneEnable;
}

}  // namespace

bool WriteSegmentAdr(std::uint32_t segment, IByteSink& out) {
  char line[LineRoom(2)];
  const char* end = FormatIntelUpper(line, static_cast<std::uint16_t>(segment));
  return out.Write(reinterpret_cast<const std::uint8_t*>(line), static_cast<std::size_t>(end - line));
}

bool WriteHexFile(const CZoneBuffer& buffer, int nZ, std::uint32_t firstByteAdr, std::uint32_t count,
                  IByteSink& out) {
  if (nZ < 0 || nZ >= kZoneCount) return false;
  const TZoneOption zone = buffer.GetZoneOption(nZ);
  const auto bytes = buffer.ZoneBytes(nZ);
  const bool word = zone.Style == HEX_WORD_Style;
  const std::uint64_t first = firstByteAdr, end = first + count;
  if (first < zone.InitAdr || end - zone.InitAdr > bytes.size()) return false;
  if (end > (kSegment << 16)) return false;  // beyond what 32-bit records address

  // Lines are formatted into one block and written a block at a time.
  std::array<char, 64 * 1024> block;
  std::size_t used = 0;
  auto flush = [&]() {
    const bool ok = out.Write(reinterpret_cast<const std::uint8_t*>(block.data()), used);
    used = 0;
    return ok;
  };
  for (std::uint64_t at = first; at < end;) {
    const std::uint64_t segment = at / kSegment;
    if (!flush() || !WriteSegmentAdr(static_cast<std::uint32_t>(segment), out)) return false;
    const std::uint64_t segmentEnd = std::min(end, (segment + 1) * kSegment);
    while (at < segmentEnd) {
      const auto n = static_cast<std::uint8_t>(std::min<std::uint64_t>(kRecordBytes, segmentEnd - at));
      if (used + LineRoom(kRecordBytes) > block.size() && !flush()) return false;
      std::uint8_t data[kRecordBytes];
      const std::uint64_t offset = at - zone.InitAdr;
      for (std::uint8_t i = 0; i < n; ++i) data[i] = FileByte(bytes, word, offset + i);
      char* p = FormatIntelRecord(block.data() + used, 0x00, static_cast<std::uint16_t>(at), data, n);
      used = static_cast<std::size_t>(p - block.data());
      at += n;
    }
  }
  if (!flush()) return false;
  // A block that ends on a segment boundary is followed by that segment's record.
  if (end % kSegment == 0 && end / kSegment <= 0xFFFF) {
    return WriteSegmentAdr(static_cast<std::uint32_t>(end / kSegment), out);
  }
  return true;
}

bool WriteBinFile(const CZoneBuffer& buffer, int nZ, std::uint64_t& cursor, IByteSink& out) {
  if (nZ < 0 || nZ >= kZoneCount) return false;
  const TZoneOption zone = buffer.GetZoneOption(nZ);
  if (zone.InitAdr < cursor) return true;  // would overlap what is written already
  std::array<std::uint8_t, 64 * 1024> block;
  block.fill(0xFF);
  for (std::uint64_t gap = zone.InitAdr - cursor; gap > 0;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(gap, block.size()));
    if (!out.Write(block.data(), n)) return false;
    gap -= n;
  }
  const auto bytes = buffer.ZoneBytes(nZ);
  if (zone.Style != HEX_WORD_Style) {
    if (!out.Write(bytes.data(), bytes.size())) return false;
  } else {
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t n = std::min(block.size(), bytes.size() - at);
      for (std::size_t i = 0; i < n; ++i) block[i] = FileByte(bytes, true, at + i);
      if (!out.Write(block.data(), n)) return false;
      at += n;
    }
  }
  cursor = std::uint64_t{zone.InitAdr} + bytes.size();
  return true;
}

bool CDataFiles::SaveToHexFile(int nZ, const std::filesystem::path& file) const {
  if (nZ < 0 || nZ >= kZoneCount) return false;
  return WriteFileWhole(file, [&](IByteSink& sink) {
    auto writeZone = [&](int z) {
      const TZoneOption zone = buffer_.GetZoneOption(z);
      return WriteHexFile(buffer_, z, zone.InitAdr, zone.Size, sink);
    };
    if (ZoneWritten(buffer_, nZ) && !writeZone(nZ)) return false;
    for (int z = 1; nZ == 0 && z < kZoneCount; ++z) {
      if (ZoneWritten(buffer_, z) && buffer_.GetZoneOption(z).InitAdr != 0 && !writeZone(z)) return false;
    }
    return sink.Write(reinterpret_cast<const std::uint8_t*>(kIntelEnd), sizeof kIntelEnd - 1);
  });
}

bool CDataFiles::SaveToBinFile(int nZ, const std::filesystem::path& file) const {
  if (nZ < 0 || nZ >= kZoneCount) return false;
  return WriteFileWhole(file, [&](IByteSink& sink) {
    std::uint64_t cursor = 0;
    if (ZoneWritten(buffer_, nZ) && !WriteBinFile(buffer_, nZ, cursor, sink)) return false;
    const TZoneOption zone0 = buffer_.GetZoneOption(0);
    const std::uint64_t zone0End = std::uint64_t{zone0.InitAdr} + zone0.Size;
    for (int z = 1; nZ == 0 && z < kZoneCount; ++z) {
      if (ZoneWritten(buffer_, z) && buffer_.GetZoneOption(z).InitAdr >= zone0End &&
          !WriteBinFile(buffer_, z, cursor, sink)) {
        return false;
      }
    }
    return true;
  });
}

}  // namespace fb
