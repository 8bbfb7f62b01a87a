/*
 * Turns stretches of zone bytes into Intel HEX or binary output. A save first lists its stretches
 * as runs, then hands them to the format's run writer, which checks each run against its zone
 * before writing any of it. Where the load style skips addresses or the zone holds words, both
 * formats draw on one byte source that puts the bytes in file order. Binary output also carries a
 * cursor from run to run, so its runs have to come in ascending file addresses.
 */
#include "fusebay/buffer/data_files/data_file_writers.h"

#include <algorithm>
#include <array>
#include <string>

#include "fusebay/buffer/data_files/data_files.h"
#include "base/record_lines.h"
#include "fusebay/buffer/load_style.h"

namespace fb {
namespace {

constexpr std::uint64_t kSegment = 0x10000;
constexpr std::uint32_t kRecordBytes = 16;

// The file byte at buffer offset p: a word zone's files carry the low byte of each word first.
std::uint8_t FileByte(std::span<const std::uint8_t> zone, bool word, std::uint64_t p) {
  // The xor swaps the two bytes of a word: offsets 4 and 5 read 5 and 4. In a zone of odd length
  // the last byte has no partner and is taken as it stands.
  if (word && (p ^ 1) < zone.size()) return zone[p ^ 1];
  return zone[p];
}

// The zone's bytes a run writes.
std::span<const std::uint8_t> RunZone(const CZoneBuffer& buffer, const FileRun& run) {
  return run.bytes.empty() ? buffer.ZoneBytes(run.zone) : run.bytes;
}

bool ZoneWritten(const CZoneBuffer& buffer, int z) {
  return z >= 0 && z < kZoneCount && buffer.GetZoneOption(z).ZoneEnable;
}

// How many of n addresses from `from` a load style takes; each style's pattern repeats every four
// addresses.
std::uint64_t TakenAddresses(en_LoadStyle style, std::uint64_t from, std::uint64_t n) {
  if (LoadStyleUnit(style) == 1) return n;
  std::uint64_t perFour = 0;
  for (std::uint64_t k = 0; k < 4; ++k) perFour += LoadStyleTakes(style, k) ? 1 : 0;
  // Whole groups of four count alike wherever they start, so only the up to three addresses left
  // over are tested singly. With a style taking even addresses, from 1 and n 10, the groups give
  // 4, and of 9 and 10 one more is taken: 5 in all.
  std::uint64_t taken = n / 4 * perFour;
  for (std::uint64_t a = from + n / 4 * 4; a < from + n; ++a) taken += LoadStyleTakes(style, a) ? 1 : 0;
  return taken;
}

// The file bytes of a run, one after another.
class CRunBytes {
 public:
  CRunBytes(const CZoneBuffer& buffer, const FileRun& run)
      : zone_(RunZone(buffer, run)),
        word_(buffer.GetZoneOption(run.zone).Style == HEX_WORD_Style),
        run_(run),
        next_(run.fileAdr) {}

  void Next(std::uint8_t* out, std::size_t n) {
    // With no address skipped and no bytes swapped, the zone's bytes go out as they lie. The bound
    // sends a stretch that passes the zone's end to the loop below, which fills with 0x00 instead
    // of reading beyond.
    if (run_.style == LOAD_ALL_Style && !word_ && run_.zoneOffset + taken_ + n <= zone_.size()) {
      std::copy_n(zone_.data() + run_.zoneOffset + taken_, n, out);
      taken_ += n;
      next_ += n;
      return;
    }
    for (std::size_t i = 0; i < n; ++i, ++next_) {
      out[i] = 0x00;
      // The file address moves with every byte, the zone position only with a taken one. For a
      // byte zone and a style taking even addresses from 0, file bytes 0 to 3 are zone byte 0,
      // 0x00, zone byte 1, 0x00.
      if (!LoadStyleTakes(run_.style, next_)) continue;
      const std::uint64_t p = std::uint64_t{run_.zoneOffset} + taken_++;
      if (p < zone_.size()) out[i] = FileByte(zone_, word_, p);
    }
  }

 private:
  std::span<const std::uint8_t> zone_;
  bool word_;
  // Held by reference, so the run has to outlive this object.
  const FileRun& run_;
  std::uint64_t next_;
  std::uint64_t taken_ = 0;
};

// A run that lies inside its zone and inside 32-bit addresses.
bool RunFits(const CZoneBuffer& buffer, const FileRun& run) {
  if (run.zone < 0 || run.zone >= kZoneCount) return false;
  const std::uint64_t size = RunZone(buffer, run).size();
  // Offset plus count is summed in 64 bits, so it cannot wrap and pass. The end may equal
  // 0x100000000, which still leaves the last byte at 0xFFFFFFFF.
  return std::uint64_t{run.zoneOffset} + run.count <= size && run.fileAdr + run.FileBytes() <= (kSegment << 16);
}

}  // namespace

std::uint64_t FileRun::FileBytes() const { return std::uint64_t{count} * static_cast<std::uint64_t>(LoadStyleUnit(style)); }

std::uint64_t FileRun::ZoneBytesCarried(const CZoneBuffer& buffer) const {
  if (zone < 0 || zone >= kZoneCount) return 0;
  const std::uint64_t size = buffer.ZoneBytes(zone).size();
  const std::uint64_t room = zoneOffset < size ? size - zoneOffset : 0;
  return std::min({std::uint64_t{count}, room, TakenAddresses(style, fileAdr, FileBytes())});
}

bool WriteSegmentAdr(std::uint32_t segment, IByteSink& out) {
  char line[LineRoom(2)];
  const char* end = FormatIntelUpper(line, static_cast<std::uint16_t>(segment));
  return out.Write(reinterpret_cast<const std::uint8_t*>(line), static_cast<std::size_t>(end - line));
}

bool WriteHexRun(const CZoneBuffer& buffer, const FileRun& run, IByteSink& out) {
  if (!RunFits(buffer, run)) return false;
  const std::uint64_t first = run.fileAdr, end = first + run.FileBytes();
  CRunBytes bytes(buffer, run);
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
    // The segment record goes straight to the sink, so the lines still in the block have to go out
    // first or they would land behind it.
    if (!flush() || !WriteSegmentAdr(static_cast<std::uint32_t>(segment), out)) return false;
    const std::uint64_t segmentEnd = std::min(end, (segment + 1) * kSegment);
    while (at < segmentEnd) {
      // A record stops at the segment's end, since its 16-bit offset cannot carry over: at 0xFFF8
      // it holds 8 bytes, and the next one begins segment 1 at offset 0.
      const auto n = static_cast<std::uint8_t>(std::min<std::uint64_t>(kRecordBytes, segmentEnd - at));
      if (used + LineRoom(kRecordBytes) > block.size() && !flush()) return false;
      std::uint8_t data[kRecordBytes];
      bytes.Next(data, n);
      char* p = FormatIntelRecord(block.data() + used, 0x00, static_cast<std::uint16_t>(at), data, n);
      used = static_cast<std::size_t>(p - block.data());
      at += n;
    }
  }
  if (!flush()) return false;
  // A block that ends on a segment boundary is followed by that segment's record.
  if (end % kSegment == 0 && end / kSegment <= 0xFFFF) {
    // The highest possible end, 0x100000000, would need segment 0x10000, which does not fit the
    // record's 16 bits, so nothing follows it.
    return WriteSegmentAdr(static_cast<std::uint32_t>(end / kSegment), out);
  }
  return true;
}

bool WriteHexFile(const CZoneBuffer& buffer, int nZ, std::uint32_t firstByteAdr, std::uint32_t count,
                  IByteSink& out) {
  if (nZ < 0 || nZ >= kZoneCount) return false;
  const std::uint32_t initAdr = buffer.GetZoneOption(nZ).InitAdr;
  // Below the zone's start the subtraction would wrap to a large offset.
  if (firstByteAdr < initAdr) return false;
  return WriteHexRun(buffer, {nZ, firstByteAdr - initAdr, count, firstByteAdr, LOAD_ALL_Style}, out);
}

bool WriteBinRun(const CZoneBuffer& buffer, const FileRun& run, std::uint64_t& cursor, IByteSink& out) {
  if (!RunFits(buffer, run) || run.fileAdr < cursor) return false;
  std::array<std::uint8_t, 64 * 1024> block;
  block.fill(0xFF);
  for (std::uint64_t gap = run.fileAdr - cursor; gap > 0;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(gap, block.size()));
    if (!out.Write(block.data(), n)) return false;
    gap -= n;
  }
  const auto bytes = RunZone(buffer, run);
  const std::uint64_t total = run.FileBytes();
  if (run.style == LOAD_ALL_Style && buffer.GetZoneOption(run.zone).Style != HEX_WORD_Style) {
    if (!out.Write(bytes.data() + run.zoneOffset, run.count)) return false;
  } else {
    CRunBytes source(buffer, run);
    for (std::uint64_t at = 0; at < total;) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), total - at));
      source.Next(block.data(), n);
      if (!out.Write(block.data(), n)) return false;
      at += n;
    }
  }
  // Moved only after everything is written, so a failed write leaves the caller's cursor where it
  // was.
  cursor = run.fileAdr + total;
  return true;
}

bool WriteBinFile(const CZoneBuffer& buffer, int nZ, std::uint64_t& cursor, IByteSink& out) {
  if (nZ < 0 || nZ >= kZoneCount) return false;
  const TZoneOption zone = buffer.GetZoneOption(nZ);
  if (zone.InitAdr < cursor) return true;  // would overlap what is written already
  const auto size = static_cast<std::uint32_t>(buffer.ZoneBytes(nZ).size());
  return WriteBinRun(buffer, {nZ, 0, size, zone.InitAdr, LOAD_ALL_Style}, cursor, out);
}

std::vector<FileRun> ZoneFileRuns(const CZoneBuffer& buffer, int nZ, bool binary) {
  std::vector<FileRun> runs;
  if (nZ < 0 || nZ >= kZoneCount) return runs;
  std::uint64_t cursor = 0;
  auto add = [&](int z) {
    const TZoneOption zone = buffer.GetZoneOption(z);
    // A binary file maps byte addresses from 0: a zone below what it holds already has no place.
    if (binary && zone.InitAdr < cursor) return;
    const auto size = static_cast<std::uint32_t>(buffer.ZoneBytes(z).size());
    runs.push_back({z, 0, size, zone.InitAdr, LOAD_ALL_Style});
    cursor = std::uint64_t{zone.InitAdr} + size;
  };
  if (ZoneWritten(buffer, nZ)) add(nZ);
  if (nZ != 0) return runs;
  const TZoneOption zone0 = buffer.GetZoneOption(0);
  // Zone 0's end counts even when zone 0 is disabled and adds no run. With zone 0 at address 0 and
  // size 0x1000, a binary file leaves out a zone at 0x0800 and can take one at 0x1000.
  const std::uint64_t zone0End = std::uint64_t{zone0.InitAdr} + zone0.Size;
  for (int z = 1; z < kZoneCount; ++z) {
    if (!ZoneWritten(buffer, z)) continue;
    const std::uint32_t initAdr = buffer.GetZoneOption(z).InitAdr;
    if (binary ? initAdr >= zone0End : initAdr != 0) add(z);
  }
  return runs;
}

bool CDataFiles::SaveToHexFile(int nZ, const std::filesystem::path& file) const {
  if (nZ < 0 || nZ >= kZoneCount) return false;
  return SaveRunsToHexFile(ZoneFileRuns(buffer_, nZ, false), file);
}

bool CDataFiles::SaveToBinFile(int nZ, const std::filesystem::path& file) const {
  if (nZ < 0 || nZ >= kZoneCount) return false;
  return SaveRunsToBinFile(ZoneFileRuns(buffer_, nZ, true), file);
}

bool CDataFiles::SaveRunsToHexFile(std::span<const FileRun> runs, const std::filesystem::path& file) const {
  return WriteFileWhole(file, [&](IByteSink& sink) {
    for (const FileRun& run : runs)
      if (!WriteHexRun(buffer_, run, sink)) return false;
    // Written once after the last run, and also when there are no runs; the length leaves off the
    // string's closing zero byte.
    return sink.Write(reinterpret_cast<const std::uint8_t*>(kIntelEnd), sizeof kIntelEnd - 1);
  });
}

bool CDataFiles::SaveRunsToBinFile(std::span<const FileRun> runs, const std::filesystem::path& file) const {
  return WriteFileWhole(file, [&](IByteSink& sink) {
    // One cursor serves every run. It starts at 0, so a first run at 0x100 gets 256 bytes of 0xFF
    // before it, and a run that starts below the previous end fails the whole save.
    std::uint64_t cursor = 0;
    for (const FileRun& run : runs)
      if (!WriteBinRun(buffer_, run, cursor, sink)) return false;
    return true;
  });
}

}  // namespace fb
