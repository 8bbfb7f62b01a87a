#pragma once
// Loading a data file into the chip's zones, without Qt: which format a file is in, where each
// zone's data sit in the file, and the load itself (clear, read, progress) as the load dialog and
// the benchmarks run it.
//
// Each zone is read with one reader call over its whole window: the readers stream the file, so
// cutting a zone into pieces would only read the file again for every piece.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fusebay/buffer/data_files/data_files.h"
#include "fusebay/buffer/load_style.h"
#include "fusebay/buffer/zone_buffer.h"
#include "base/error_codes.h"
#include "fusebay/common/sinks.h"
#include "fusebay/link/basic_info.h"

namespace fb {

// The Tags of the load dialog's format buttons.
enum LoadFileFormat : std::uint8_t {
  lffBinary = 0,
  lffIntelHex = 1,
  lffHoltekOtp = 2,
  lffSRecord = 3,
  lffTektronix = 4,
  lffTekExtended = 5,
};

// What the format detection chooses; Pof is the POF button (its Tag is that of Binary).
enum class DetectedFormat { Binary, IntelHex, HoltekOtp, SRecord, Tektronix, TekExtended, Pof };

// Lines of a text file by their first character after leading blanks, as the detection counts them.
struct FormatCounts {
  int colon = 0;    // ':' Intel HEX
  int s = 0;        // 'S' Motorola S-record
  int slash = 0;    // '/' Tektronix
  int percent = 0;  // '%' extended Tektronix
  int other = 0;
};

// The extension from the last dot, in lower case ("" without a dot).
std::string LowerExtension(std::string_view path);
// Reads at most 1025 lines of at most 4095 characters; a file that cannot be read counts nothing.
FormatCounts CountRecordLines(const std::filesystem::path& file);
// The format by the counts: the kind of line strictly more frequent than each other kind; with
// no such kind, or when the other lines win, binary (S-record for a chip that takes no binary).
DetectedFormat ChooseFormat(const FormatCounts& counts, bool noBinary);
// ".otp" and ".pof" by extension, every other file by its lines.
DetectedFormat DetectFormat(const std::filesystem::path& file, bool noBinary);
// The format button that a command preselects by the path's last four characters (".hex", ".bin",
// ".otp"); -1 leaves the restored choice.
int FormatByExtension(std::string_view path);
// The Tag of a detected format (Pof counts as Binary).
std::uint8_t FormatTag(DetectedFormat format);

// The zone standing at place p (0..3) when zones with a Base take the places that zones without
// one leave free, in ascending Base.
int ZoneInBaseOrder(const std::array<tgZoneInfo, kZoneCount>& zones, int place);

// Where zone z's data start and how many buffer bytes of it are loaded from the running start;
// false when the zone lies wholly before it. base: the zone's Base, unless binary (then it is
// left as the running file offset).
bool ZoneWindow(const tgZoneInfo& zone, bool binary, std::uint32_t& start, std::uint32_t& length,
                std::uint32_t& base);

// One load: what the dialog's controls and the command say.
struct LoadRequest {
  std::filesystem::path file;
  std::uint8_t FileFormat = lffBinary;
  en_LoadStyle LoadStyle = LOAD_ALL_Style;
  std::uint32_t FileStart = 0;    // already doubled for a word zone
  std::uint32_t BufferStart = 0;  // already doubled for a word zone
  std::uint32_t ZoneMask = 1;
  bool AllZones = true;
  en_ClearStyle ClearStyle = CLEAR_NONE_Style;
  bool ShowReport = false;  // one more progress step for the report
};

// A run of bytes that a chip keeps at a place of its own in the file.
struct FilePiece {
  std::uint32_t zoneOffset = 0;  // where it goes in the zone
  std::uint32_t fileOffset = 0;  // where it lies, counted from the file start
  std::uint32_t length = 0;      // file bytes
};

// Where a zone's data lie in the file when the chip says so instead of the zone order.
struct ZoneLayout {
  enum class Kind : std::uint8_t {
    Placed,      // where the zone order puts it
    Pieces,      // a few fixed pieces, read as they are: no clear, the zone stays selected
    FromOffset,  // the whole zone from fileOffset, one byte from each 16-bit word of the file
    Record,      // fixed pieces outside the zone order, read as they are wherever the load starts
    Trailing,    // the whole zone from the file bytes past the zones the order places
    None,        // the file has no place for the zone
  };
  Kind kind = Kind::Placed;
  // The chip's layout text did not read: the load fails rather than guessing a place.
  bool readable = true;
  std::array<FilePiece, 2> pieces{};
  int pieceCount = 0;
  std::uint32_t fileOffset = 0;
};

// The start fields the load dialog shows for a zone before anything is typed in them: the starts
// last typed for the zone (lastBuffer, lastFile); zone 0's never past the lowest Base of the zones
// after it; with addressed (Intel HEX, S-record) the file is read from where the buffer starts.
struct LoadStarts {
  std::uint32_t buffer = 0, file = 0;
};
LoadStarts ShownLoadStarts(const std::array<tgZoneInfo, kZoneCount>& zones, int zone, std::uint32_t lastBuffer,
                           std::uint32_t lastFile, bool addressed);
// The starts of a load with the fields as a chip selection leaves them (the zone's Begin, file 0),
// as byte addresses (a word zone's fields count words).
LoadStarts DefaultLoadStarts(const std::array<tgZoneInfo, kZoneCount>& zones, int zone, bool addressed);

// A binary file that is exactly what a zone's own save button writes for a zone at a byte address
// above 0: 0xFF up to that address, then the zone's size in bytes (the file maps byte addresses
// from 0). Such a file holds the zone at its address; a raw dump of the zone holds it from 0.
bool IsPaddedZoneFile(const std::filesystem::path& file, std::uint64_t zoneAddress, std::uint64_t zoneSize);

// One reader call of a load, as the zone loop plans it.
struct ZoneRead {
  enum class Kind : std::uint8_t {
    Zone,     // the zone cleared, then length buffer bytes read into it
    Piece,    // length file bytes read into the zone as they are, without a clear
    Refused,  // the chip's layout text did not read: the load stops here
  };
  Kind kind = Kind::Zone;
  int zone = 0;
  std::uint32_t start = 0;    // byte address of the first byte stored
  std::uint32_t fileAdr = 0;  // where the read starts in the file
  std::uint32_t length = 0;
  en_LoadStyle style = LOAD_ALL_Style;
};

// The chip rules that change a load (configuration zones of some families). The default does
// nothing.
class ILoadRules {
 public:
  virtual ~ILoadRules() = default;
  // Where zone z's data lie in a file of the kind (asked for each zone the loop places).
  virtual ZoneLayout LayoutOf(int /*zone*/, bool /*binary*/) { return {}; }
  // Where the chip's own file layout ends, for the report of an Intel HEX or a binary file;
  // nullopt: the zones decide.
  virtual std::optional<std::uint32_t> ReportLimit() { return std::nullopt; }
  // After a load that succeeded, before its report: what the rules changed that the user must hear
  // of, for the report ("" when nothing).
  virtual std::string AfterLoad() { return {}; }
  // A load dialog begins: what the rules keep from one range to the next starts afresh.
  virtual void DialogStarts() {}
  // A load begins: what the rules note of the bytes it stores starts afresh.
  virtual void LoadBegins() {}
  // During a load: a reader stored bytes the file holds at zone offsets [offset, offset + length).
  virtual void FileStored(int /*zone*/, std::uint32_t /*offset*/, std::uint32_t /*length*/) {}
  // The Intel HEX reader's LPC900 configuration mode for a read into this zone.
  virtual bool Lpc900Mode(int /*zone*/) { return false; }
  // After each reader call, whatever its result.
  virtual void AfterRange(int /*zone*/) {}
  // After the zones, whatever their result.
  virtual void AfterZones() {}
  // A POF file, which the buffer's readers do not read; false: it could not be loaded. taken: the
  // bytes of the zones the file's data reach (its headers left out), for the load's report.
  virtual bool LoadPof(const LoadRequest& /*request*/, std::uint64_t& /*taken*/) { return false; }
};

// What a load did.
struct LoadOutcome {
  bool ok = false;
  // Bytes of some zone were read from the file; false also when every zone missed the window.
  bool loaded = false;
  // Some zone's bytes changed (cleared or loaded), whatever the result.
  bool changed = false;
  ErrorCode error = ec::Ok;  // the buffer's GetLastEro after the last reader call
  // Where the file was read from: the request's file start, or where a zone's own saved file
  // holds the zone.
  std::uint32_t fileStart = 0;
};

// The reader calls of a load, in order: where each zone's data lie in the file and where they go
// (the zone loop of the open, reload and zone commands). layoutOf: where the chip puts a zone in a
// file of the request's kind (null: every zone where the zone order puts it). The save command
// writes its files by the same plan, so that what it writes is what a load reads back.
std::vector<ZoneRead> PlanZoneReads(const std::array<tgZoneInfo, kZoneCount>& zones, const LoadRequest& request,
                                    const std::function<ZoneLayout(int zone, bool binary)>& layoutOf);

// File addresses from first to last, both taken.
struct FileSpan {
  std::uint64_t first = 0, last = 0;
};
// The file addresses the reads of a plan take, in order, neighbours joined: where a file's data
// must lie for some zone to receive them.
std::vector<FileSpan> FileSpansRead(const std::vector<ZoneRead>& reads);
// Whether the spans take every address from first to last.
bool SpansTake(const std::vector<FileSpan>& spans, std::uint64_t first, std::uint64_t last);

class CLoadPlanner {
 public:
  // zones: the chip's; buffer and files: the buffer the zones are shown in and its readers.
  CLoadPlanner(const std::array<tgZoneInfo, kZoneCount>& zones, CZoneBuffer& buffer, CDataFiles& files)
      : zones_(zones), buffer_(buffer), files_(files) {}

  // The configuration zone's defaults, written back when zone 3 is cleared.
  void SetConfigDefaults(std::vector<std::uint8_t> bytes) { configDefaults_ = std::move(bytes); }
  void SetRules(ILoadRules* rules) { rules_ = rules; }
  // Where the steps go (null: nowhere).
  void SetProgress(IProgress* progress) { progress_ = progress; }

  // Clears and loads the zones of the request (the zone loop of the open, reload and zone
  // commands). A zone's own load of a binary file from file start 0 that is the zone's own saved
  // file (IsPaddedZoneFile) reads it from where the zone's bytes lie in it.
  LoadOutcome Run(const LoadRequest& request);

  // The progress bar's steps for a request: per zone its size over the piece size, and one for
  // the report.
  std::int32_t ProgressSteps(const LoadRequest& request) const;

  // Clears one zone the way the load does (zone 3: its configuration defaults).
  void ClearZone(int zone, en_ClearStyle style);

 private:
  static constexpr std::uint32_t kBinaryPiece = 4u << 20;
  static constexpr std::uint32_t kTextPiece = 64u << 10;

  bool LoadZone(const LoadRequest& request, const ZoneRead& read);
  bool ReadRange(const LoadRequest& request, const ZoneRead& read, std::uint32_t fileLength);
  std::int32_t ZoneSteps(const LoadRequest& request, int zone) const;

  const std::array<tgZoneInfo, kZoneCount>& zones_;
  CZoneBuffer& buffer_;
  CDataFiles& files_;
  std::vector<std::uint8_t> configDefaults_;
  ILoadRules* rules_ = nullptr;
  IProgress* progress_ = nullptr;
  bool readAny_ = false;
};

}  // namespace fb
