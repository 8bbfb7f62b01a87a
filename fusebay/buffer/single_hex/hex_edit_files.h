#pragma once
// The single-buffer editor's files: binary, Intel HEX and S-record readers (each plain, and
// windowed into the buffer), the additional area's side file and its Intel HEX reader, and the
// binary and Intel HEX writers.
//
// A reader checks the whole file before it touches a cell: a missing, unreadable or bad file
// leaves the cells as they were. A reader that loads sets the loaded cells to the data colour and
// puts column, row, top and area of the three positions to 0. Writers replace their file whole or
// not at all and say whether they did. noSwap false exchanges the two bytes of every 16-bit word
// on the way (inside the main data and inside the additional area, each on its own).

#include <cstdint>
#include <filesystem>
#include <string>

#include "fusebay/buffer/single_hex/hex_edit_model.h"

namespace fb {

class IByteSink;

class CHexEditFiles {
 public:
  // Files larger than this are not read.
  static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 30;
  static constexpr char kSideMarker[] = "[OrvBgn]";

  explicit CHexEditFiles(CHexEditModel& model) : model_(model) {}

  // ---- readers ------------------------------------------------------------------------------
  bool LoadFromFile(const std::filesystem::path& file);
  bool LoadFromBinFile(const std::filesystem::path& file, bool noSwap, int style);
  // fileBgnAdr: the first file offset taken; buffBgnAdr: the first cell. A file longer than the
  // main data (in file bytes) is refused.
  bool LoadFromBinFileEx(const std::filesystem::path& file, std::int64_t fileBgnAdr, std::int64_t buffBgnAdr,
                         bool noSwap, int style);
  bool LoadFromHexFile(const std::filesystem::path& file, bool noSwap, int evenValue, int fill, int style);
  bool LoadFromHexFileEx(const std::filesystem::path& file, std::int64_t fileBgnAdr, std::int64_t buffBgnAdr,
                         bool noSwap, int evenValue, int unused, int style);
  bool LoadFromS19File(const std::filesystem::path& file, bool noSwap, int evenValue, int fill, int style);
  bool LoadFromS19FileEx(const std::filesystem::path& file, std::int64_t fileBgnAdr, std::int64_t buffBgnAdr,
                         bool noSwap, int evenValue, int unused, int style);
  // Whether an Intel HEX file has data at or above AdditionalInitAdr.
  bool IfHaveAdditionalData(const std::filesystem::path& file);
  // The side file into the additional area: its bytes by their address from AdditionalInitAdr.
  bool LoadAdditionData(const std::filesystem::path& file, bool noSwap);
  // The additional area from an ordinary Intel HEX file: the bytes of the file used, 0 when
  // nothing decoded, -1 for a missing or bad file or with the additional area off.
  int LoadFromHexAdd(const std::filesystem::path& file, bool noSwap);

  // ---- writers ------------------------------------------------------------------------------
  bool SaveToFile(const std::filesystem::path& file);
  // The bytes written (up to two past the last main byte that is not 0xFF), or -1.
  int SaveToBinFile(const std::filesystem::path& file, bool noSwap);
  bool SaveToHexFile(const std::filesystem::path& file, bool noSwap, bool writeEnd);
  // Appends the main data as records at adrOffset + cell, and an end record; false when an
  // address would pass 24 bits.
  bool SaveToHexFileEx(const std::filesystem::path& file, std::int64_t adrOffset, int unused, bool noSwap);
  bool SaveAdditionData(const std::filesystem::path& file, bool noSwap);
  // Cells start .. start + count - 1 as data records (runs of up to 16 bytes, 0xFF left out): main
  // cells at their index, additional cells from AdditionalInitAdr, gap cells never. False when the
  // block is not inside Total or an address would pass 24 bits (no reader here takes
  // such a record back).
  bool WriteHexFile(std::int64_t start, std::int64_t count, IByteSink& out, bool writeEnd, bool noSwap = true);

 private:
  enum class Text : std::uint8_t { Intel, SRecord };
  bool LoadText(Text format, const std::filesystem::path& file, bool windowed, std::int64_t fileBgnAdr,
                std::int64_t buffBgnAdr, bool noSwap, int evenValue, int fill, int style);
  int LoadAdditional(const std::filesystem::path& file, bool noSwap, bool sideFile);
  void Loaded();
  // The cell whose byte stands at cell c in a file: its word partner when swapping, inside c's
  // own region (main data or additional area).
  std::int64_t FileCell(std::int64_t c, bool noSwap) const;

  CHexEditModel& model_;
};

}  // namespace fb
