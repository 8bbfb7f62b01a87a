/*
 * Looks chips up in the catalogue of the unit's model and moves zone contents between data files
 * and a simulated socket. Both file directions pass through a CZoneBuffer laid out like one socket
 * zone, so that Fusebay's own file code does the reading and writing. CatalogChip sets up the
 * folders and context for the catalogue reader; FindCatalogChip seats a blank chip from the
 * record, and WindowTelling describes its zones for an offline run. The functions change just the
 * state the caller hands in and leave saving to the caller.
 */
#include "tools/fusebay_sim/socket_data.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/byte_sink.h"
#include "base/messages.h"
#include "fusebay/buffer/data_files/data_file_writers.h"
#include "fusebay/buffer/data_files/data_files.h"
#include "fusebay/buffer/fuse_map/pld_rows.h"
#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/common/main_state.h"
#include "fusebay/link/catalog_reader.h"
#include "sim/chip/chip_core.h"
#include "sim/chip/lpc900_chip.h"
#include "sim/descriptor/descriptor.h"

namespace fb::simtool {

namespace {

// Lets a caller report and return in one statement. error may be null, as WindowTelling passes it
// when it wants no text.
bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return false;
}

struct ModelFolders {
  const char* lib;
  const char* bin;
};

// The catalogue and algorithm folders the program uses for the model the unit answers with.
ModelFolders FoldersOf(const std::string& model) {
  // The R8 and R5 models have catalogues of their own but share the algorithm folder Bin\B3K with
  // the rest. A model name that matches none of the prefixes gets the B3K folders.
  if (model.starts_with("Tinyvar")) return {"Lib\\Tiny\\", "Bin\\Tiny\\"};
  if (model.starts_with("Briskcut R8")) return {"Lib\\R8\\", "Bin\\B3K\\"};
  if (model.starts_with("Briskcut R5")) return {"Lib\\R5\\", "Bin\\B3K\\"};
  return {"Lib\\B3K\\", "Bin\\B3K\\"};
}

enum class FileKind { Hex, Binary, Unknown };

// The ending is lowered first, so "A.HEX" counts as Hex. The lambda takes unsigned char because
// tolower is undefined for negative values.
FileKind KindOf(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".hex" || ext == ".ihx") return FileKind::Hex;
  if (ext == ".bin") return FileKind::Binary;
  return FileKind::Unknown;
}

std::string LoadProblem(ErrorCode code) {
  switch (code) {
    case ec::FileMissing: return "cannot be read";
    case ec::FileInvalidChar: return "is not a valid data file (a character or record out of place)";
    case ec::FileEmpty: return "holds no data";
    case ec::FileChecksum: return "has a record whose checksum is wrong";
    case ec::FileOutOfZone: return "holds data past the end of the zone";
    case ec::FileNoMemory: return "is too large to load";
    default: return "cannot be loaded";
  }
}

// A buffer whose one enabled zone is the socket's zone k: laid out like it, holding its bytes.
bool ZoneBuffer(const sim::SocketState& socket, int k, CZoneBuffer& buffer, std::string* error) {
  if (!socket.inserted) return Fail(error, "the socket is empty");
  if (k < 0 || k >= sim::kSocketZones || !socket.zones[static_cast<std::size_t>(k)].present)
    return Fail(error, "the chip has no zone " + std::to_string(k));
  const sim::SocketZone& zone = socket.zones[static_cast<std::size_t>(k)];
  const bool word = zone.memory.WordCells();
  // A word zone's begin counts 16-bit cells while files count bytes: begin 0x400 becomes file
  // address 0x800.
  const std::uint64_t first = std::uint64_t{zone.begin} * (word ? 2 : 1);
  // Summed in 64 bits so that it cannot wrap. A zone that ends exactly at 4 GiB still passes.
  if (first + zone.memory.Size() > 0x100000000ull)
    return Fail(error, "zone " + std::to_string(k) + " lies past 32-bit file addresses");
  // Every zone of the buffer is assigned, the others as disabled with size 0, so that zone k is
  // the one holding data.
  for (int i = 0; i < kZoneCount; ++i) {
    TZoneOption option;
    option.ZoneEnable = i == k;
    option.Size = i == k ? zone.memory.Size() : 0;
    option.InitAdr = i == k ? static_cast<std::uint32_t>(first) : 0;
    option.InitValue = zone.memory.BlankAt(1);
    option.InitBits = word ? 16 : 8;
    option.Style = word ? HEX_WORD_Style : HEX_BYTE_Style;
    if (!buffer.AssignZone(i, &option)) return Fail(error, "not enough memory for zone " + std::to_string(k));
  }
  std::vector<std::uint8_t> bytes(zone.memory.Size());
  zone.memory.Read(0, bytes);
  buffer.StoreData(k, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data());
  return true;
}

// Lets the HEX writer send its bytes to a stream. It keeps a reference, so the stream must outlive
// it, and it reports failure once the stream has gone bad.
class StreamSink final : public IByteSink {
 public:
  explicit StreamSink(std::ostream& out) : out_(out) {}
  bool Write(const std::uint8_t* data, std::size_t count) override {
    out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count));
    return static_cast<bool>(out_);
  }

 private:
  std::ostream& out_;
};

// The catalogue of the unit's model, as the program reads it for one chip.
class CatalogChip {
 public:
  // The context is given pointers to state_ in this same object, so a copy of a CatalogChip would
  // still point into the original.
  explicit CatalogChip(const std::string& model) : folders_(FoldersOf(model)), model_(model) {
    state_.Folders.LibFolder = folders_.lib;
    state_.Folders.BinFolder = folders_.bin;
    ctx_.state = &state_;
    ctx_.options = &state_;
  }
  bool Load(const std::string& chip, const std::string& maker, std::string* error) {
    if (info_.LoadChip(chip, maker)) return true;
    const std::string where = "the catalogue of the " + model_ + " (" + folders_.lib + ")";
    // CatalogError tells the two failures apart: Ok means the catalogue was read and has no such
    // chip, anything else that reading it failed.
    if (CatalogError == ec::Ok)
      return Fail(error, "no chip " + chip + (maker.empty() ? "" : " of " + maker) + " in " + where);
    return Fail(error, chip + ": " + where + " cannot be read");
  }
  AppContext& Context() { return ctx_; }
  CBasicInfo& Info() { return info_; }

 private:
  ModelFolders folders_;
  std::string model_;
  MainState state_;
  AppContext ctx_;
  // Built from ctx_, so it has to be declared after it: members are initialised in the order of
  // declaration.
  CBasicInfo info_{ctx_};
};

// The window's fuse number of each byte of a PLD chip's zone as the programmer takes it: zone 0
// holds the chip rows one after the other, and chip row i is the fuse map's column i; zone 1 is
// the extra row in the chip's order, the fuses behind the map's rows.
std::vector<std::uint32_t> WindowFuses(const CBasicInfo& chip, int zone) {
  const std::int32_t size0 = chip.Zone[0].Size;
  const PldRowGeometry g = PldRowGeometryFor(chip.Rules, size0);
  const std::uint32_t rows = g.Rows(size0);
  std::vector<std::uint32_t> fuses;
  if (zone == 0) {
    // Turns chip order into map order. With 2 rows of length 3, i from 0 to 5 gives 0, 2, 4, 1, 3,
    // 5: each step along a chip row moves on by the number of rows, and the next chip row starts
    // one fuse later.
    for (std::uint32_t i = 0; i < rows * g.rowLength; ++i) fuses.push_back(i % g.rowLength * rows + i / g.rowLength);
    return fuses;
  }
  // A negative length counts as no extra row, which leaves the result empty.
  const auto extra = static_cast<std::size_t>(std::max(g.extraRowLength, 0));
  std::vector<std::uint8_t> row(extra), editor(extra);
  for (std::size_t k = 0; k < extra; ++k) {
    // Where the editor keeps the fuse the row sends at k.
    std::fill(row.begin(), row.end(), 0);
    // Both rows are cleared in each round, or the mark of the round before would be found again.
    std::fill(editor.begin(), editor.end(), 0);
    row[k] = 1;
    StoreExtraRow(chip.Rules, row, editor);
    const auto at = std::find(editor.begin(), editor.end(), 1);
    // Extra fuses are numbered behind the map: with size0 1000, a mark found at 5 gives 1005. If
    // StoreExtraRow puts the mark nowhere, the fuse keeps its place k.
    fuses.push_back(static_cast<std::uint32_t>(size0) +
                    static_cast<std::uint32_t>(at == editor.end() ? k : static_cast<std::size_t>(at - editor.begin())));
  }
  return fuses;
}

}  // namespace

sim::OfflineRunTelling WindowTelling(const std::string& model, const std::string& chip, const std::string& maker) {
  CatalogChip catalog(model);
  // Tried with the maker first and then, if one was given, by chip name alone. If neither is found
  // the telling comes back empty, with no error raised.
  if (!catalog.Load(chip, maker, nullptr) && (maker.empty() || !catalog.Load(chip, "", nullptr))) return {};
  const CBasicInfo& info = catalog.Info();
  sim::OfflineRunTelling telling;
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& zone = info.Zone[static_cast<std::size_t>(k)];
    if (!zone.Present) continue;
    sim::ZonePlace place{zone.Name, static_cast<std::uint32_t>(zone.Base), zone.WordMode, {}};
    // Zones 0 and 1 of a PLD chip get fuse numbers; for other zones and chips the list stays
    // empty.
    if (info.Rules.Pld() && k <= 1) place.fuses = WindowFuses(info, k);
    telling.zones.push_back(std::move(place));
  }
  telling.expectedId = info.IdText;
  return telling;
}

std::string ModelOf(const sim::Unit& unit) {
  std::string model;
  unit.ViewState([&](const sim::UnitState& s) { model = s.modelName; });
  return model;
}

bool FindCatalogChip(const std::string& model, const std::string& chip, const std::string& maker,
                     sim::UnitState& seated, std::string* error) {
  CatalogChip catalog(model);
  if (!catalog.Load(chip, maker, error)) return false;
  AppContext& ctx = catalog.Context();
  const CBasicInfo& info = catalog.Info();
  std::string file, why;
  std::string_view code, params;
  sim::Descriptor d;
  // Each step needs the result of the one before, and || stops at the first failure. why is filled
  // by ParseDescriptor alone, so an unreadable file gives a message without the bracketed reason.
  if (ReadAlgorithmFileBytes(ctx, info.AlgorithmFile, file) != ec::Ok ||
      ReadAlgorithmBlocks(file, code, params) != ec::Ok || !sim::ParseDescriptor(code, d, &why))
    return Fail(error, chip + ": its algorithm " + info.AlgorithmFile + " cannot be used by the simulator" +
                           (why.empty() ? "" : " (" + why + ")"));
  // The chip as the algorithm runs for it: an algorithm shared by chips of several geometries
  // takes the one the record's chip parameter block gives.
  const std::size_t paramBytes = static_cast<std::size_t>(info.ChipParams[0] | info.ChipParams[1] << 8);
  if (info.SendChipParams && paramBytes <= info.ChipParams.size() - 2)
    static_cast<void>(sim::Lpc900ChipGeometry(d, std::span(info.ChipParams).subspan(2, paramBytes)));
  // The first touch of seated, so a failed lookup leaves it as it was.
  sim::SeatBlankChip(seated, d, info.ChipName);
  return true;
}

bool LoadZoneFromFile(sim::SocketState& socket, int zone, const std::filesystem::path& file,
                      std::string* error) {
  const FileKind kind = KindOf(file);
  if (kind == FileKind::Unknown) return Fail(error, file.string() + ": not a .hex or .bin file");
  CZoneBuffer buffer;
  if (!ZoneBuffer(socket, zone, buffer, error)) return false;
  CDataFiles files(buffer);
  const std::uint32_t first = buffer.GetZoneOption(zone).InitAdr;
  // The HEX length is cut by first so that the end does not pass 32 bits: for first 0x800 it is
  // 0xFFFFF7FF, and the two add up to 0xFFFFFFFF. A failed load returns before the socket's memory
  // is written.
  const bool loaded =
      kind == FileKind::Hex
          ? files.LoadFromHexFile(zone, file, first, 0xFFFFFFFFu - first, first, LOAD_ALL_Style, false)
          : files.LoadFromBinFile(zone, file, 0, 0xFFFFFFFFu, first, LOAD_ALL_Style);
  if (!loaded) return Fail(error, file.string() + " " + LoadProblem(buffer.GetLastEro()));
  // Only pages the file changed are written, so a large chip stays small in the state file.
  sim::SparseMemory& memory = socket.zones[static_cast<std::size_t>(zone)].memory;
  const auto bytes = buffer.ZoneBytes(zone);
  std::vector<std::uint8_t> page(sim::SparseMemory::kPageSize);
  for (std::size_t at = 0; at < bytes.size(); at += page.size()) {
    // The last page may be shorter. With pages of 4096, for example, 5000 bytes would make one of
    // 4096 and one of 904.
    const std::size_t n = std::min(page.size(), bytes.size() - at);
    memory.Read(static_cast<std::uint32_t>(at), std::span(page.data(), n));
    if (!std::equal(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(n), bytes.begin() + static_cast<std::ptrdiff_t>(at)))
      memory.Write(static_cast<std::uint32_t>(at), bytes.subspan(at, n));
  }
  return true;
}

bool DumpZone(const sim::SocketState& socket, int zone, const std::filesystem::path& file,
              std::ostream& out, std::string* error) {
  // Without a file name the dump is HEX text for the stream; with one, the ending decides.
  const FileKind kind = file.empty() ? FileKind::Hex : KindOf(file);
  if (kind == FileKind::Unknown) return Fail(error, file.string() + ": not a .hex or .bin file");
  CZoneBuffer buffer;
  if (!ZoneBuffer(socket, zone, buffer, error)) return false;
  if (file.empty()) {
    StreamSink sink(out);
    const TZoneOption option = buffer.GetZoneOption(zone);
    static constexpr char kEnd[] = ":00000001FF\r\n";
    // The data records come first and the end record is added here. sizeof counts the terminating
    // zero, so one is taken off and 13 bytes are written.
    if (!WriteHexFile(buffer, zone, option.InitAdr, option.Size, sink) ||
        !sink.Write(reinterpret_cast<const std::uint8_t*>(kEnd), sizeof kEnd - 1))
      return Fail(error, "cannot write the dump");
    return true;
  }
  // A binary file holds the zone alone, as insert --from reads one back.
  const auto zoneAlone = [&](IByteSink& sink) {
    // The cursor starts at the zone's own address and not at 0, so that the file begins with the
    // zone's first byte.
    std::uint64_t cursor = buffer.GetZoneOption(zone).InitAdr;
    return WriteBinFile(buffer, zone, cursor, sink);
  };
  const bool saved = kind == FileKind::Hex ? CDataFiles(buffer).SaveToHexFile(zone, file) : WriteFileWhole(file, zoneAlone);
  if (!saved) return Fail(error, "cannot write " + file.string());
  return true;
}

}  // namespace fb::simtool
