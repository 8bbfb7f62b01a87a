#include "fusebay/mainwindow/load_plan.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <vector>

#include "base/file_source.h"

namespace fb {
namespace {

constexpr int kMaxDetectLines = 1025;
constexpr std::size_t kMaxDetectLine = 4095;

std::uint64_t RoundUpDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Sets and clears the readers' progress for one call.
class ProgressScope {
 public:
  ProgressScope(CDataFiles& files, LoadProgress progress) : files_(files) {
    files_.SetLoadProgress(std::move(progress));
  }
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

FormatCounts CountRecordLines(const std::filesystem::path& file) {
  FormatCounts counts;
  // Opened as the readers open a data file: a FIFO or a device is no data file and is not waited on.
  datafile::CFileSource source;
  if (source.Open(file) != ec::Ok) return counts;
  int lines = 0;
  std::size_t length = 0;
  char first = '\0';
  bool open = false;
  auto endLine = [&] {
    switch (length ? first : '\0') {
      case ':': ++counts.colon; break;
      case 'S': ++counts.s; break;
      case '/': ++counts.slash; break;
      case '%': ++counts.percent; break;
      default: ++counts.other; break;
    }
    ++lines;
    length = 0;
    open = false;
  };
  std::vector<std::uint8_t> piece(64 * 1024);
  while (lines < kMaxDetectLines) {
    const std::size_t got = source.Read(piece.data(), piece.size());
    if (got == 0) break;
    for (std::size_t i = 0; i < got && lines < kMaxDetectLines; ++i) {
      const char c = static_cast<char>(piece[i]);
      open = true;
      if (c == '\n') {
        endLine();
        continue;
      }
      if (length++ == 0) first = c;
      // A line longer than the limit goes on as the next line, as a fixed-size line buffer reads it.
      if (length == kMaxDetectLine) endLine();
    }
  }
  if (open && lines < kMaxDetectLines) endLine();
  return counts;
}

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
    case DetectedFormat::Binary:
    case DetectedFormat::Pof: return lffBinary;
  }
  return lffBinary;
}

int FileBytesPerBufferByte(en_LoadStyle style) {
  if (style >= LOAD_DWORD_BYTE1_Style && style <= LOAD_DWORD_BYTE4_Style) return 4;
  if (style >= LOAD_WORD_LOW_Style && style <= LOAD_DWORD_HIGH_Style) return 2;
  return 1;
}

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
  for (int& slot : at)
    if (slot < 0) slot = based[next++];
  return place >= 0 && place < kZoneCount ? at[static_cast<std::size_t>(place)] : -1;
}

bool ZoneWindow(const tgZoneInfo& zone, bool binary, std::uint32_t& start, std::uint32_t& length,
                std::uint32_t& base) {
  const auto b = static_cast<std::uint32_t>(zone.Base);
  const auto s = static_cast<std::uint32_t>(zone.Size);
  if (!binary) base = b;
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
  const std::uint64_t size = static_cast<std::uint32_t>(z.Size) >> (z.WordMode ? 1 : 0);
  return static_cast<std::int32_t>(RoundUpDiv(size, piece));
}

std::int32_t CLoadPlanner::ProgressSteps(const LoadRequest& request) const {
  std::int32_t steps = request.ShowReport ? 1 : 0;
  for (int z = 0; z < kZoneCount; ++z) steps += ZoneSteps(request, z);
  return steps;
}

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

LoadOutcome CLoadPlanner::Run(const LoadRequest& request) {
  readAny_ = false;
  bool changed = false;
  const int watch = buffer_.OnProtectedChange.Add([&changed](int, std::uint32_t) { changed = true; });
  if (progress_) {
    progress_->SetMinValue(0);
    progress_->SetMaxValue(std::max<std::int32_t>(1, ProgressSteps(request)));
    progress_->SetProgress(0);
  }
  const bool binary = request.FileFormat == lffBinary;
  std::uint32_t start = request.BufferStart;
  bool ok = false;
  bool unreadableLayout = false;
  if (request.AllZones) {
    std::uint32_t mask = request.ZoneMask;
    std::uint32_t base = 0, firstBase = 0;
    int placed = 0;
    for (int p = 0; p < kZoneCount; ++p) {
      if (mask == 0) continue;
      const int z = ZoneInBaseOrder(zones_, p);
      std::uint32_t length = 0;
      if (!ZoneWindow(zones_[static_cast<std::size_t>(z)], binary, start, length, base)) continue;
      const ZoneLayout layout = rules_ ? rules_->LayoutOf(z) : ZoneLayout{};
      if (placed++ == 0) firstBase = base;
      const std::uint32_t fileAdr = base - firstBase + request.FileStart;
      if (!(mask & (1u << z))) continue;
      if (!layout.readable) {
        unreadableLayout = true;
        ok = false;
        break;
      }
      switch (layout.kind) {
        case ZoneLayout::Kind::Pieces: {
          const auto zoneBase = static_cast<std::uint32_t>(zones_[static_cast<std::size_t>(z)].Base);
          ok = true;
          for (int i = 0; i < layout.pieceCount && ok; ++i) {
            const FilePiece& piece = layout.pieces[static_cast<std::size_t>(i)];
            start = zoneBase + piece.zoneOffset;
            ok = ReadRange(request, z, start, request.FileStart + piece.fileOffset, piece.length);
            if (binary) base += piece.length;
          }
          break;  // the zone stays selected
        }
        case ZoneLayout::Kind::FromOffset: {
          LoadRequest wordLow = request;
          wordLow.LoadStyle = LOAD_WORD_LOW_Style;
          ok = LoadZone(wordLow, z, start, request.FileStart + layout.fileOffset, length);
          mask &= ~(1u << z);
          if (binary) base += length;
          break;
        }
        case ZoneLayout::Kind::Placed:
          ok = LoadZone(request, z, start, fileAdr, length);
          mask &= ~(1u << z);
          if (binary) base += length;
          break;
      }
      if (!ok) break;
    }
  } else if (request.ZoneMask != 0) {
    const int z = std::countr_zero(request.ZoneMask);
    std::uint32_t length = 0, base = 0;
    if (z < kZoneCount && ZoneWindow(zones_[static_cast<std::size_t>(z)], binary, start, length, base))
      ok = LoadZone(request, z, start, request.FileStart, length);
  }
  if (rules_) rules_->AfterZones();
  buffer_.OnProtectedChange.Remove(watch);
  LoadOutcome outcome;
  outcome.loaded = readAny_;
  outcome.changed = changed;
  // A layout the chip record gets wrong is no fault of the file, but nothing was loaded.
  outcome.error = unreadableLayout ? ec::BadRequest : buffer_.GetLastEro();
  // A load that found nothing to read has not loaded the file.
  outcome.ok = ok && readAny_;
  return outcome;
}

bool CLoadPlanner::LoadZone(const LoadRequest& request, int zone, std::uint32_t start,
                            std::uint32_t fileAdr, std::uint32_t length) {
  // The clear belongs to the load, which a read-only buffer does not stop either; a half-cleared
  // zone would mix the old bytes with the file's.
  const bool readOnly = buffer_.GetReadOnly();
  if (readOnly && !buffer_.GetLocked()) buffer_.SetReadOnly(false);
  ClearZone(zone, request.ClearStyle);
  if (readOnly) buffer_.SetReadOnly(true);

  const std::uint64_t fileLength =
      std::min<std::uint64_t>(std::uint64_t{length} * FileBytesPerBufferByte(request.LoadStyle), 0xFFFFFFFFu);
  const std::int32_t steps = ZoneSteps(request, zone);
  std::int32_t shown = 0;
  auto advance = [&](std::int32_t to) {
    if (progress_ && to > shown) progress_->AddProgress(to - shown);
    shown = std::max(shown, to);
  };
  bool ok;
  {
    ProgressScope scope(files_, [&](std::uint64_t done, std::uint64_t total) {
      if (total) advance(static_cast<std::int32_t>(done * static_cast<std::uint64_t>(steps) / total));
    });
    ok = ReadRange(request, zone, start, fileAdr, static_cast<std::uint32_t>(fileLength));
  }
  advance(steps);
  return ok;
}

bool CLoadPlanner::ReadRange(const LoadRequest& request, int zone, std::uint32_t start,
                             std::uint32_t fileAdr, std::uint32_t fileLength) {
  const bool lpc900 = rules_ && rules_->Lpc900Mode(zone);
  int changes = 0;
  const int watch = buffer_.OnProtectedChange.Add([&changes](int, std::uint32_t) { ++changes; });
  const std::filesystem::path& f = request.file;
  const en_LoadStyle style = request.LoadStyle;
  bool ok = false;
  switch (request.FileFormat) {
    case lffBinary: ok = files_.LoadFromBinFile(zone, f, fileAdr, fileLength, start, style); break;
    case lffIntelHex: ok = files_.LoadFromHexFile(zone, f, fileAdr, fileLength, start, style, lpc900); break;
    case lffHoltekOtp: ok = files_.LoadFromOTPFile(zone, f); break;
    case lffSRecord: ok = files_.LoadFromSRecordFile(zone, f, fileAdr, fileLength, start, style); break;
    case lffTektronix: ok = files_.LoadFromTekFile(zone, f, fileAdr, fileLength, start, style); break;
    case lffTekExtended: ok = files_.LoadFromTekExFile(zone, f, fileAdr, fileLength, start, style); break;
    default: buffer_.SetLastEro(ec::FileInvalidChar); break;
  }
  buffer_.OnProtectedChange.Remove(watch);
  // A reader tells a finished load by the buffer's change event; one that found nothing in its
  // window returns true without it.
  if (ok && changes > 0) readAny_ = true;
  if (rules_) rules_->AfterRange(zone);
  return ok;
}

}  // namespace fb
