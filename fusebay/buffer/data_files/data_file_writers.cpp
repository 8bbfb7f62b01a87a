#include "fusebay/buffer/data_files/data_file_writers.h"

#include <algorithm>
#include <array>
#include <string>

#include "fusebay/buffer/data_files/data_files.h"
#include "fusebay/common/atomic_file.h"

namespace fb {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr std::uint64_t kSegment = 0x10000;
constexpr std::uint32_t kRecordBytes = 16;

char* PutByte(char* p, std::uint8_t v) {
  p[0] = kDigits[v >> 4];
  p[1] = kDigits[v & 15];
  return p + 2;
}

// The file byte at buffer offset p: a word zone's files carry the low byte of each word first.
std::uint8_t FileByte(std::span<const std::uint8_t> zone, bool word, std::uint64_t p) {
  if (word && (p ^ 1) < zone.size()) return zone[p ^ 1];
  return zone[p];
}

// Collects small writes into large ones.
class CBufferedSink final : public IByteSink {
 public:
  explicit CBufferedSink(AtomicFileWriter& file) : file_(file) { buf_.reserve(kSize); }
  bool Write(const std::uint8_t* data, std::size_t count) override {
    if (buf_.size() + count > kSize && !Flush()) return false;
    if (count >= kSize) return file_.Write(data, count);
    buf_.append(reinterpret_cast<const char*>(data), count);
    return true;
  }
  bool Flush() {
    const bool ok = file_.Write(buf_.data(), buf_.size());
    buf_.clear();
    return ok;
  }

 private:
  static constexpr std::size_t kSize = 64 * 1024;
  AtomicFileWriter& file_;
  std::string buf_;
};

bool ZoneWritten(const CZoneBuffer& buffer, int z) {
  return z >= 0 && z < kZoneCount && buffer.GetZoneOption(z).ZoneEnable;
}

template <class WriteZones>
bool WriteFile(const std::filesystem::path& file, WriteZones&& writeZones) {
  AtomicFileWriter writer(file);
  if (!writer.Open()) return false;
  CBufferedSink sink(writer);
  const bool ok = writeZones(sink) && sink.Flush();
  return ok && writer.Commit();
}

}  // namespace

bool WriteSegmentAdr(std::uint32_t segment, IByteSink& out) {
  char line[17] = ":02000004";
  char* p = line + 9;
  const auto hi = static_cast<std::uint8_t>(segment >> 8), lo = static_cast<std::uint8_t>(segment);
  p = PutByte(p, hi);
  p = PutByte(p, lo);
  p = PutByte(p, static_cast<std::uint8_t>(-(2 + 4 + hi + lo)));
  *p++ = '\r';
  *p++ = '\n';
  return out.Write(reinterpret_cast<const std::uint8_t*>(line), static_cast<std::size_t>(p - line));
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
      if (used + 64 > block.size() && !flush()) return false;
      char* p = block.data() + used;
      const auto adrHi = static_cast<std::uint8_t>(at >> 8), adrLo = static_cast<std::uint8_t>(at);
      std::uint32_t sum = n + adrHi + adrLo;
      *p++ = ':';
      p = PutByte(p, n);
      p = PutByte(p, adrHi);
      p = PutByte(p, adrLo);
      p = PutByte(p, 0x00);
      const std::uint64_t offset = at - zone.InitAdr;
      for (std::uint8_t i = 0; i < n; ++i) {
        const std::uint8_t v = FileByte(bytes, word, offset + i);
        sum += v;
        p = PutByte(p, v);
      }
      p = PutByte(p, static_cast<std::uint8_t>(-sum));
      *p++ = '\r';
      *p++ = '\n';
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
  return WriteFile(file, [&](IByteSink& sink) {
    auto writeZone = [&](int z) {
      const TZoneOption zone = buffer_.GetZoneOption(z);
      return WriteHexFile(buffer_, z, zone.InitAdr, zone.Size, sink);
    };
    if (ZoneWritten(buffer_, nZ) && !writeZone(nZ)) return false;
    for (int z = 1; nZ == 0 && z < kZoneCount; ++z) {
      if (ZoneWritten(buffer_, z) && buffer_.GetZoneOption(z).InitAdr != 0 && !writeZone(z)) return false;
    }
    static constexpr char kEnd[] = ":00000001FF\r\n";
    return sink.Write(reinterpret_cast<const std::uint8_t*>(kEnd), sizeof kEnd - 1);
  });
}

bool CDataFiles::SaveToBinFile(int nZ, const std::filesystem::path& file) const {
  if (nZ < 0 || nZ >= kZoneCount) return false;
  return WriteFile(file, [&](IByteSink& sink) {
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
