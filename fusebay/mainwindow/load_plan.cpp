/*
 * Detects a data file's format, plans which stretch of the file fills which stretch of a zone, and
 * carries the plan out on the buffer. PlanZoneReads only computes: it walks the zones in base
 * order with a running window and returns ZoneRead entries. CLoadPlanner::Run executes them in
 * order and stops at the first failure; LoadZone clears a zone before reading it, and ReadRange
 * calls the reader for the format. PlanDataFile builds saved files from the same plan, so a change
 * to the planning also moves the bytes a save writes.
 */
#include "fusebay/mainwindow/load_plan.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <vector>

#include "base/file_source.h"

namespace fb {
namespace {

// Detection samples only the start of a file: at most this many lines, each cut at kMaxDetectLine
// characters.
constexpr int kMaxDetectLines = 1025;
constexpr std::size_t kMaxDetectLine = 4095;

// A started piece counts as a whole one: 5 by 4 gives 2, and 0 gives 0. b must not be 0.
std::uint64_t RoundUpDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Sets and clears the readers' progress for one call.
class ProgressScope {
 public:
  ProgressScope(CDataFiles& files, LoadProgress progress) : files_(files) {
    files_.SetLoadProgress(std::move(progress));
  }
  // The callback LoadZone installs captures its locals by reference, so it must be gone before
  // they are, even when a reader throws.
  ~ProgressScope() { files_.SetLoadProgress(nullptr); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

 private:
  CDataFiles& files_;
};

}  // namespace

std::string LowerExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(path.substr(dot));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Sorts lines by their first character that is no space or tab. A file that does not open gives
// zero counts, which ChooseFormat answers with its fallback.
FormatCounts CountRecordLines(const std::filesystem::path& file) {
  FormatCounts counts;
  // Opened as the readers open a data file: a FIFO or a device is no data file and is not waited on.
  datafile::CFileSource source;
  if (source.Open(file) != ec::Ok) return counts;
  int lines = 0;
  std::size_t length = 0;
  char first = '\0';  // the line's first character after its blanks: a record may be indented
  bool seen = false;   // first is set
  bool open = false;
  auto endLine = [&] {
    // A line with nothing but spaces and tabs, or nothing at all, counts as other.
    switch (seen ? first : '\0') {
      case ':': ++counts.colon; break;
      case 'S': ++counts.s; break;
      case '/': ++counts.slash; break;
      case '%': ++counts.percent; break;
      default: ++counts.other; break;
    }
    ++lines;
    length = 0;
    seen = false;
    open = false;
  };
  std::vector<std::uint8_t> piece(64 * 1024);
  while (lines < kMaxDetectLines) {
    const std::size_t got = source.Read(piece.data(), piece.size());
    if (got == 0) break;
    for (std::size_t i = 0; i < got && lines < kMaxDetectLines; ++i) {
      const char c = static_cast<char>(piece[i]);
      // Marks bytes since the last line end, so a last line without a newline is still counted
      // after the loop, while a final newline adds no empty line.
      open = true;
      if (c == '\n') {
        endLine();
        continue;
      }
      ++length;
      if (!seen && c != ' ' && c != '\t') {
        first = c;
        seen = true;
      }
      // A line longer than the limit goes on as the next line, as a fixed-size line buffer reads it.
      if (length == kMaxDetectLine) endLine();
    }
  }
  if (open && lines < kMaxDetectLines) endLine();
  return counts;
}

// A record type must strictly beat the other three, but only tie with other: 10 colon and 10 other
// lines are Intel HEX. A tie between record types, such as 3 colon and 3 S, gives the fallback,
// which is S-record when binary is not allowed.
DetectedFormat ChooseFormat(const FormatCounts& c, bool noBinary) {
  const DetectedFormat binary = noBinary ? DetectedFormat::SRecord : DetectedFormat::Binary;
  if (c.other > c.s && c.other > c.percent && c.other > c.slash && c.other > c.colon) return binary;
  if (c.colon > c.s && c.colon > c.percent && c.colon > c.slash) return DetectedFormat::IntelHex;
  if (c.s > c.colon && c.s > c.percent && c.s > c.slash) return DetectedFormat::SRecord;
  if (c.slash > c.colon && c.slash > c.s && c.slash > c.percent) return DetectedFormat::Tektronix;
  if (c.percent > c.colon && c.percent > c.s && c.percent > c.slash) return DetectedFormat::TekExtended;
  return binary;
}

DetectedFormat DetectFormat(const std::filesystem::path& file, bool noBinary) {
  const std::string ext = LowerExtension(file.string());
  // These two types are settled by name alone, before the file is opened.
  if (ext == ".otp") return DetectedFormat::HoltekOtp;
  if (ext == ".pof") return DetectedFormat::Pof;
  return ChooseFormat(CountRecordLines(file), noBinary);
}

int FormatByExtension(std::string_view path) {
  if (path.size() < 4) return -1;
  std::string tail(path.substr(path.size() - 4));
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (tail == ".hex") return lffIntelHex;
  if (tail == ".bin") return lffBinary;
  if (tail == ".otp") return lffHoltekOtp;
  return -1;
}

std::uint8_t FormatTag(DetectedFormat format) {
  switch (format) {
    case DetectedFormat::IntelHex: return lffIntelHex;
    case DetectedFormat::HoltekOtp: return lffHoltekOtp;
    case DetectedFormat::SRecord: return lffSRecord;
    case DetectedFormat::Tektronix: return lffTektronix;
    case DetectedFormat::TekExtended: return lffTekExtended;
    // A POF file has no tag of its own here and shares the binary one, so a caller must tell the
    // two apart by DetectedFormat.
    case DetectedFormat::Binary:
    case DetectedFormat::Pof: return lffBinary;
  }
  return lffBinary;
}

// Zones with base 0 keep their own place and the others fill the free places by ascending base.
// Bases {0, 0x8000, 0, 0x4000} give the order 0, 3, 2, 1. A place out of range gives -1.
int ZoneInBaseOrder(const std::array<tgZoneInfo, kZoneCount>& zones, int place) {
  std::array<int, kZoneCount> at{-1, -1, -1, -1};
  std::vector<int> based;
  for (int z = 0; z < kZoneCount; ++z) {
    if (zones[static_cast<std::size_t>(z)].Base == 0)
      at[static_cast<std::size_t>(z)] = z;
    else
      based.push_back(z);
  }
  // Base values compare as the unsigned addresses they are.
  std::stable_sort(based.begin(), based.end(), [&](int a, int b) {
    return static_cast<std::uint32_t>(zones[static_cast<std::size_t>(a)].Base) <
           static_cast<std::uint32_t>(zones[static_cast<std::size_t>(b)].Base);
  });
  std::size_t next = 0;
  // There are as many free slots as entries in based, so next cannot run past its end.
  for (int& slot : at)
    if (slot < 0) slot = based[next++];
  return place >= 0 && place < kZoneCount ? at[static_cast<std::size_t>(place)] : -1;
}

// Cuts a zone to the part at or after start, changing start and length in place. A zone at 0x1000
// of size 0x1000 with start 0x1800 keeps start and gets length 0x800. On false, start and length
// are unchanged, but base may already be set. For binary files base is left to the caller, who
// counts file bytes in it.
bool ZoneWindow(const tgZoneInfo& zone, bool binary, std::uint32_t& start, std::uint32_t& length,
                std::uint32_t& base) {
  const auto b = static_cast<std::uint32_t>(zone.Base);
  const auto s = static_cast<std::uint32_t>(zone.Size);
  if (!binary) base = b;
  // Added in 64 bits, so a zone that ends at the top of the 32-bit range does not wrap to a small
  // sum.
  if (std::uint64_t{b} + s <= start) return false;
  if (b >= start) {
    start = b;
    length = s;
  } else {
    length = s - (start - b);
  }
  return true;
}

std::int32_t CLoadPlanner::ZoneSteps(const LoadRequest& request, int zone) const {
  const tgZoneInfo& z = zones_[static_cast<std::size_t>(zone)];
  const std::uint32_t piece = request.FileFormat == lffBinary ? kBinaryPiece : kTextPiece;
  // A word-mode zone counts half its size, so it takes about half the steps.
  const std::uint64_t size = static_cast<std::uint32_t>(z.Size) >> (z.WordMode ? 1 : 0);
  return static_cast<std::int32_t>(RoundUpDiv(size, piece));
}

std::int32_t CLoadPlanner::ProgressSteps(const LoadRequest& request) const {
  std::int32_t steps = request.ShowReport ? 1 : 0;
  // Each zone counts here, whether or not the request's mask selects it.
  for (int z = 0; z < kZoneCount; ++z) steps += ZoneSteps(request, z);
  return steps;
}

// Zones 0 to 2 are cleared by the buffer in the given style. Zone 3 gets the configuration
// defaults instead, and keeps its bytes when the style is CLEAR_NONE_Style or there are no
// defaults.
void CLoadPlanner::ClearZone(int zone, en_ClearStyle style) {
  if (zone < 3) {
    buffer_.InitBuff(zone, style);
  } else if (style != CLEAR_NONE_Style && !configDefaults_.empty()) {
    // Defaults may be longer than this chip's zone 3: the zone takes what fits.
    const std::uint32_t room = buffer_.GetZoneSizes(3);
    if (room == kNoZone) return;
    const auto n = std::min(static_cast<std::uint32_t>(configDefaults_.size()), room);
    static_cast<void>(buffer_.SetData(3, 0, n, configDefaults_.data(), false));
  }
}

LoadStarts ShownLoadStarts(const std::array<tgZoneInfo, kZoneCount>& zones, int zone, std::uint32_t lastBuffer,
                           std::uint32_t lastFile, bool addressed) {
  LoadStarts starts{lastBuffer, lastFile};
  if (zone == 0) {
    // The fields never start past the first zone placed after zone 0.
    std::uint32_t lowest = 0xFFFFFFFFu;
    for (int k = 1; k < kZoneCount; ++k) {
      const auto base = static_cast<std::uint32_t>(zones[static_cast<std::size_t>(k)].Base);
      // Base 0 marks no placement after zone 0, so it must not pull the limit down to 0.
      if (base != 0) lowest = std::min(lowest, base);
    }
    starts.buffer = std::min(starts.buffer, lowest);
    starts.file = std::min(starts.file, lowest);
  }
  // Done after the cap, so the file start follows the capped value: with a zone at 0x4000, a
  // remembered buffer start of 0x9000 makes both 0x4000.
  if (addressed) starts.file = starts.buffer;
  return starts;
}

LoadStarts DefaultLoadStarts(const std::array<tgZoneInfo, kZoneCount>& zones, int zone, bool addressed) {
  const tgZoneInfo& z = zones[static_cast<std::size_t>(std::clamp(zone, 0, kZoneCount - 1))];
  LoadStarts starts = ShownLoadStarts(zones, zone, static_cast<std::uint32_t>(std::max(z.Begin, 0)), 0, addressed);
  // Doubling follows the cap, so a word-mode start capped at 0x2000 comes back as 0x4000.
  if (z.WordMode) {
    starts.buffer *= 2;
    starts.file *= 2;
  }
  return starts;
}

std::vector<ZoneRead> PlanZoneReads(const std::array<tgZoneInfo, kZoneCount>& zones, const LoadRequest& request,
                                    const std::function<ZoneLayout(int zone, bool binary)>& layoutOf) {
  std::vector<ZoneRead> reads;
  const bool binary = request.FileFormat == lffBinary;
  std::uint32_t start = request.BufferStart;
  // A single-zone request reads the lowest zone in the mask, with the file start as given and
  // without asking layoutOf. A zone that ends at or before the start yields no read.
  if (!request.AllZones) {
    if (request.ZoneMask == 0) return reads;
    const int z = std::countr_zero(request.ZoneMask);
    std::uint32_t length = 0, base = 0;
    if (z < kZoneCount && ZoneWindow(zones[static_cast<std::size_t>(z)], binary, start, length, base))
      reads.push_back({ZoneRead::Kind::Zone, z, start, request.FileStart, length, request.LoadStyle});
    return reads;
  }
  // The mask holds the zones still to be placed; once it is empty, the rest of the walk is
  // skipped.
  std::uint32_t mask = request.ZoneMask;
  std::uint32_t base = 0, firstBase = 0;
  int placed = 0;
  std::vector<int> trailing;
  for (int p = 0; p < kZoneCount; ++p) {
    if (mask == 0) continue;
    const int z = ZoneInBaseOrder(zones, p);
    const tgZoneInfo& zone = zones[static_cast<std::size_t>(z)];
    const bool selected = (mask & (1u << z)) != 0;
    const ZoneLayout layout = selected && layoutOf ? layoutOf(z, binary) : ZoneLayout{};
    const auto zoneBase = static_cast<std::uint32_t>(zone.Base);
    // The refusal goes behind the reads planned so far and ends the plan, so a caller meets it
    // only after handling those.
    auto refused = [&] {
      reads.push_back({ZoneRead::Kind::Refused, z, start, 0, 0, request.LoadStyle});
      return reads;
    };
    if (selected && layout.kind == ZoneLayout::Kind::Record) {
      if (!layout.readable) return refused();
      // Outside the zone order: it neither needs nor moves the running window.
      for (int i = 0; i < layout.pieceCount; ++i) {
        const FilePiece& piece = layout.pieces[static_cast<std::size_t>(i)];
        reads.push_back({ZoneRead::Kind::Piece, z, zoneBase + piece.zoneOffset, request.FileStart + piece.fileOffset,
                         piece.length, request.LoadStyle});
      }
      mask &= ~(1u << z);
      continue;
    }
    if (selected && layout.kind == ZoneLayout::Kind::Trailing) {
      trailing.push_back(z);
      continue;
    }
    std::uint32_t length = 0;
    // Unselected zones pass through here too, and that matters for text files: with zone 0 at 0
    // unselected and zone 1 at 0x4000 selected, firstBase is 0 and zone 1 is read from FileStart +
    // 0x4000. In a binary file an unselected zone adds nothing to base, so zone 1 is read from
    // FileStart itself.
    if (!ZoneWindow(zone, binary, start, length, base)) continue;
    if (placed++ == 0) firstBase = base;
    const std::uint32_t fileAdr = base - firstBase + request.FileStart;
    if (!selected || layout.kind == ZoneLayout::Kind::None) continue;
    if (!layout.readable) return refused();
    switch (layout.kind) {
      case ZoneLayout::Kind::Pieces:
        for (int i = 0; i < layout.pieceCount; ++i) {
          const FilePiece& piece = layout.pieces[static_cast<std::size_t>(i)];
          // This moves the running start as well, so the zones after this one are windowed from
          // the last piece's address.
          start = zoneBase + piece.zoneOffset;
          reads.push_back({ZoneRead::Kind::Piece, z, start, request.FileStart + piece.fileOffset, piece.length,
                           request.LoadStyle});
          if (binary) base += piece.length;
        }
        break;  // the zone stays selected
      // The file address comes from the layout and not from the running base, and the low-byte
      // style replaces the one requested.
      case ZoneLayout::Kind::FromOffset:
        reads.push_back({ZoneRead::Kind::Zone, z, start, request.FileStart + layout.fileOffset, length,
                         LOAD_WORD_LOW_Style});
        mask &= ~(1u << z);
        if (binary) base += length;
        break;
      default:
        reads.push_back({ZoneRead::Kind::Zone, z, start, fileAdr, length, request.LoadStyle});
        mask &= ~(1u << z);
        // Binary zones lie end to end in the file: after a first zone of 0x4000 bytes the next is
        // read from FileStart + 0x4000.
        if (binary) base += length;
        break;
    }
  }
  // Trailing zones wait until the walk is over, so they follow the other zones whatever their
  // base. They are taken whole, without the window test.
  for (const int z : trailing) {
    const tgZoneInfo& zone = zones[static_cast<std::size_t>(z)];
    if (placed++ == 0) firstBase = base;
    const auto length = static_cast<std::uint32_t>(zone.Size);
    reads.push_back({ZoneRead::Kind::Zone, z, static_cast<std::uint32_t>(zone.Base), base - firstBase + request.FileStart,
                     length, request.LoadStyle});
    base += length;
  }
  return reads;
}

std::vector<FileSpan> FileSpansRead(const std::vector<ZoneRead>& reads) {
  std::vector<FileSpan> spans;
  for (const ZoneRead& read : reads) {
    // An empty read must be left out: last is inclusive, so zero bytes would put it before first.
    if (read.kind == ZoneRead::Kind::Refused || read.length == 0) continue;
    // A zone's read covers its file bytes whatever its style keeps of them; a piece is file bytes.
    const std::uint64_t bytes =
        read.kind == ZoneRead::Kind::Piece ? read.length : std::uint64_t{read.length} * LoadStyleUnit(read.style);
    spans.push_back({read.fileAdr, std::uint64_t{read.fileAdr} + bytes - 1});
  }
  std::sort(spans.begin(), spans.end(), [](const FileSpan& a, const FileSpan& b) { return a.first < b.first; });
  std::vector<FileSpan> joined;
  for (const FileSpan& s : spans) {
    // Touching spans join as well as overlapping ones: 0 to 0xFF and 0x100 to 0x1FF become 0 to
    // 0x1FF.
    if (!joined.empty() && s.first <= joined.back().last + 1)
      joined.back().last = std::max(joined.back().last, s.last);
    else
      joined.push_back(s);
  }
  return joined;
}

// Both ends are inclusive. The spans must come joined, as FileSpansRead returns them; otherwise a
// run across two touching spans would be turned down.
bool SpansTake(const std::vector<FileSpan>& spans, std::uint64_t first, std::uint64_t last) {
  // Joined spans: one of them holds the whole run, or none does.
  return std::any_of(spans.begin(), spans.end(), [&](const FileSpan& s) { return s.first <= first && last <= s.last; });
}

// Recognizes a binary file that starts at address 0 and is filled with 0xFF up to the zone: for a
// zone at 0x4000 of 0x100 bytes, exactly 0x4100 bytes with the first 0x4000 all 0xFF. The zone's
// own bytes are not looked at. A zone at 0 has no padding to find.
bool IsPaddedZoneFile(const std::filesystem::path& file, std::uint64_t zoneAddress, std::uint64_t zoneSize) {
  datafile::CFileSource source;
  if (zoneAddress == 0 || source.Open(file) != ec::Ok || source.Size() != zoneAddress + zoneSize) return false;
  std::vector<std::uint8_t> piece(64 * 1024);
  for (std::uint64_t left = zoneAddress; left > 0;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
    if (source.Read(piece.data(), want) != want) return false;
    if (std::any_of(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(want), [](std::uint8_t b) { return b != 0xFF; }))
      return false;
    left -= want;
  }
  return true;
}

LoadOutcome CLoadPlanner::Run(const LoadRequest& asked) {
  LoadRequest request = asked;
  // Only a plain single-zone binary load from file start 0 is shifted past the padding. In such a
  // file offset equals address, so for a zone at 0x4000 a buffer start of 0 reads from 0x4000 and
  // one of 0x4080 from 0x4080.
  if (!request.AllZones && request.FileFormat == lffBinary && request.FileStart == 0 &&
      request.LoadStyle == LOAD_ALL_Style && request.ZoneMask != 0) {
    const int z = std::countr_zero(request.ZoneMask);
    if (z < kZoneCount) {
      const std::uint32_t address = buffer_.GetZoneOption(z).InitAdr;
      if (IsPaddedZoneFile(request.file, address, buffer_.ZoneBytes(z).size()))
        request.FileStart = std::max(request.BufferStart, address);
    }
  }
  readAny_ = false;
  bool changed = false;
  // Both handlers refer to this call's state, so they have to be removed before Run returns.
  const int watch = buffer_.OnProtectedChange.Add([&changed](int, std::uint32_t) { changed = true; });
  ILoadRules* rules = rules_;
  int storedWatch = 0;
  if (rules) {
    // The rules hear of the new load before they are asked for layouts or told of stored bytes.
    rules->LoadBegins();
    storedWatch = buffer_.OnFileStored.Add(
        [rules](int zone, std::uint32_t offset, std::uint32_t length) { rules->FileStored(zone, offset, length); });
  }
  if (progress_) {
    progress_->SetMinValue(0);
    // A maximum of at least 1 keeps the progress range from being empty.
    progress_->SetMaxValue(std::max<std::int32_t>(1, ProgressSteps(request)));
    progress_->SetProgress(0);
  }
  const std::vector<ZoneRead> reads =
      PlanZoneReads(zones_, request, [rules](int zone, bool binary) {
        return rules ? rules->LayoutOf(zone, binary) : ZoneLayout{};
      });
  bool ok = false;
  bool unreadableLayout = false;
  for (const ZoneRead& read : reads) {
    if (read.kind == ZoneRead::Kind::Refused) {
      unreadableLayout = true;
      ok = false;
      break;
    }
    // Pieces go straight to ReadRange, so their zone is not cleared first; their length already
    // counts file bytes. After a failure the zones read earlier keep their new contents.
    ok = read.kind == ZoneRead::Kind::Piece ? ReadRange(request, read, read.length) : LoadZone(request, read);
    if (!ok) break;
  }
  // Removed before AfterZones, so what the rules write there is not reported back as file data.
  // The change watch stays on until afterwards, so such a write can still count as a change.
  if (rules) buffer_.OnFileStored.Remove(storedWatch);
  if (rules_) rules_->AfterZones();
  buffer_.OnProtectedChange.Remove(watch);
  LoadOutcome outcome;
  outcome.fileStart = request.FileStart;
  outcome.loaded = readAny_;
  outcome.changed = changed;
  // A layout the chip record gets wrong is no fault of the file, but nothing was loaded.
  outcome.error = unreadableLayout ? ec::BadRequest : buffer_.GetLastEro();
  // A load that found nothing to read has not loaded the file.
  outcome.ok = ok && readAny_;
  return outcome;
}

bool CLoadPlanner::LoadZone(const LoadRequest& request, const ZoneRead& read) {
  // The clear belongs to the load, which a read-only buffer does not stop either; a half-cleared
  // zone would mix the old bytes with the file's.
  const bool readOnly = buffer_.GetReadOnly();
  // A locked buffer is not opened, even for the clear.
  if (readOnly && !buffer_.GetLocked()) buffer_.SetReadOnly(false);
  ClearZone(read.zone, request.ClearStyle);
  // Restored before the reader runs, so the flag is lifted for the clear alone.
  if (readOnly) buffer_.SetReadOnly(true);

  // The length counts buffer bytes and the reader wants file bytes: with a style unit of 2, 0x1000
  // becomes 0x2000. The product is capped to fit 32 bits.
  const std::uint64_t fileLength =
      std::min<std::uint64_t>(std::uint64_t{read.length} * LoadStyleUnit(read.style), 0xFFFFFFFFu);
  const std::int32_t steps = ZoneSteps(request, read.zone);
  std::int32_t shown = 0;
  // Takes an absolute position and passes on the difference, so a repeated or lower report moves
  // nothing.
  auto advance = [&](std::int32_t to) {
    if (progress_ && to > shown) progress_->AddProgress(to - shown);
    shown = std::max(shown, to);
  };
  bool ok;
  {
    ProgressScope scope(files_, [&](std::uint64_t done, std::uint64_t total) {
      // Multiplied before dividing, or the fraction would be 0 until the end: half of the bytes
      // with 8 steps gives 4. A total of 0 is skipped, as it cannot be divided by.
      if (total) advance(static_cast<std::int32_t>(done * static_cast<std::uint64_t>(steps) / total));
    });
    ok = ReadRange(request, read, static_cast<std::uint32_t>(fileLength));
  }
  // Fills up the zone's share even when the reader reported less or failed, so the next zone
  // starts from the right position.
  advance(steps);
  return ok;
}

bool CLoadPlanner::ReadRange(const LoadRequest& request, const ZoneRead& read, std::uint32_t fileLength) {
  const int zone = read.zone;
  const bool lpc900 = rules_ && rules_->Lpc900Mode(zone);
  int changes = 0;
  // A count for this read alone; the watch in Run covers the whole load, clears included.
  const int watch = buffer_.OnProtectedChange.Add([&changes](int, std::uint32_t) { ++changes; });
  const std::filesystem::path& f = request.file;
  const en_LoadStyle style = read.style;
  const std::uint32_t start = read.start, fileAdr = read.fileAdr;
  bool ok = false;
  switch (request.FileFormat) {
    case lffBinary: ok = files_.LoadFromBinFile(zone, f, fileAdr, fileLength, start, style); break;
    case lffIntelHex: ok = files_.LoadFromHexFile(zone, f, fileAdr, fileLength, start, style, lpc900); break;
    // This reader gets neither a range nor a style, so the planned addresses have no effect on it.
    case lffHoltekOtp: ok = files_.LoadFromOTPFile(zone, f); break;
    case lffSRecord: ok = files_.LoadFromSRecordFile(zone, f, fileAdr, fileLength, start, style); break;
    case lffTektronix: ok = files_.LoadFromTekFile(zone, f, fileAdr, fileLength, start, style); break;
    case lffTekExtended: ok = files_.LoadFromTekExFile(zone, f, fileAdr, fileLength, start, style); break;
    // An unknown format leaves ok false and records an error, which Run passes on in its outcome.
    default: buffer_.SetLastEro(ec::FileInvalidChar); break;
  }
  buffer_.OnProtectedChange.Remove(watch);
  // A reader tells a finished load by the buffer's change event; one that found nothing in its
  // window returns true without it.
  if (ok && changes > 0) readAny_ = true;
  // Runs after a failed read too, and after the watch is gone, so changes made here do not pass
  // for bytes read from the file.
  if (rules_) rules_->AfterRange(zone);
  return ok;
}

}  // namespace fb
