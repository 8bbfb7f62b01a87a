/*
 * Reads binary, Intel HEX and S-record files into the cells of a hex edit model. A loader takes
 * the whole file into memory and makes its checks before it changes a cell. Binary bytes then go
 * straight to their cells. Text is decoded and scanned into records, and the bytes for the main
 * data pass through an image of file addresses from which the cells are filled. Completed
 * transfers end in Loaded, which resets the positions and repaints.
 */
#include "fusebay/buffer/single_hex/hex_edit_files.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "fusebay/buffer/load_style.h"
#include "fusebay/buffer/single_hex/hex_text_decode.h"

namespace fb {
namespace {

using singlehex::DecodedText;
using singlehex::ScannedRecords;

// Text records address at most this many bytes.
constexpr std::uint64_t kImageBytes = 0xFFFFFF;

// The whole file, or none when it is missing, not a regular file, too large or unreadable.
std::optional<std::string> ReadWhole(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  // file_size reports failure through ec, so that is tested before the size is used. An empty file
  // passes and gives an empty string, which is not the same as none.
  if (ec || size > CHexEditFiles::kMaxFileBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data(static_cast<std::size_t>(size), '\0');
  in.read(data.data(), static_cast<std::streamsize>(size));
  // The file may have changed length since it was measured; a short read is refused rather than
  // left padded with zero bytes.
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
  return data;
}

// One bad record refuses the whole file. Only the start address is tested here, so a record may
// still run past the limit; the loaders clip its bytes one by one.
bool AllDataSound(const ScannedRecords& records, bool checksums) {
  if (records.malformed) return false;
  for (const auto& r : records.data) {
    if (r.address > kImageBytes || (checksums && !r.checksumOk)) return false;
  }
  return true;
}

}  // namespace

// Partners are counted from cell 0, not from the start of a region. With M 5, cells 0 to 3 trade
// places in pairs, but cell 4 would pair with cell 5 outside the main data and so stays.
std::int64_t CHexEditFiles::FileCell(std::int64_t c, bool noSwap) const {
  if (noSwap) return c;
  const std::int64_t m = model_.M(), addBgn = m + model_.G(), total = model_.Total();
  const std::int64_t p = c ^ 1;
  const bool sameRegion = (c < m && p < m) || (c >= addBgn && p >= addBgn && p < total);
  return sameRegion ? p : c;
}

void CHexEditFiles::Loaded() {
  model_.ResetPositions();
  model_.Repaint();
}

// ---- binary ----------------------------------------------------------------------------------

bool CHexEditFiles::LoadFromFile(const std::filesystem::path& file) {
  const auto data = ReadWhole(file);
  if (!data) return false;
  const auto size = static_cast<std::int64_t>(data->size());
  // Without a fixed length the buffer is resized to the file, so the size limit has to be checked
  // before InitBuff touches the old cells.
  if (!model_.GetFixedLength() && size > CHexEditModel::kMaxCells / 2) return false;
  model_.InitBuff(0xFF, false, 0xFF);
  if (!model_.GetFixedLength()) model_.ResizeToLoaded(size);
  const std::int64_t n = std::min(model_.M(), size);
  for (std::int64_t i = 0; i < n; ++i) model_.MutableCell(i)->value = static_cast<std::uint8_t>((*data)[static_cast<std::size_t>(i)]);
  Loaded();
  return true;
}

bool CHexEditFiles::LoadFromBinFile(const std::filesystem::path& file, bool noSwap, int style) {
  const auto data = ReadWhole(file);
  if (!data) return false;
  const std::int64_t m = model_.M();
  const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(data->size()), m * LoadStyleUnit(style));
  model_.InitBuff(0xFF, false, 0xFF);
  if (!model_.GetFixedLength()) model_.ResizeToLoaded(n);
  const std::int64_t cells = std::min(m, model_.M());
  // k walks the file while taken counts the accepted bytes. A style that accepts offsets 0, 2 and
  // 4 would fill cells 0, 1 and 2, or 1, 0 and 3 when words are swapped.
  std::int64_t taken = 0;
  for (std::int64_t k = 0; k < n && taken < cells; ++k) {
    if (!LoadStyleTakes(style, static_cast<std::uint64_t>(k))) continue;
    model_.MutableCell(FileCell(taken++, noSwap))->value = static_cast<std::uint8_t>((*data)[static_cast<std::size_t>(k)]);
  }
  Loaded();
  return true;
}

bool CHexEditFiles::LoadFromBinFileEx(const std::filesystem::path& file, std::int64_t fileBgnAdr,
                                      std::int64_t buffBgnAdr, bool noSwap, int style) {
  if (fileBgnAdr < 0 || buffBgnAdr < 0) return false;
  const auto data = ReadWhole(file);
  if (!data) return false;
  const auto size = static_cast<std::int64_t>(data->size());
  if (size > model_.M() * LoadStyleUnit(style)) return false;  // more than the buffer holds
  model_.InitBuff(0xFF, false, 0xFF);
  const std::int64_t total = model_.Total();
  std::int64_t taken = 0;
  // c counts from fileBgnAdr, so the style's pattern starts with the window and not with the file.
  // A fileBgnAdr at or past the end loads no bytes but still succeeds, after InitBuff has run.
  for (std::int64_t c = 0; c < size - fileBgnAdr; ++c) {
    if (!LoadStyleTakes(style, static_cast<std::uint64_t>(c))) continue;
    const std::int64_t n = taken++;
    // Words are paired from buffBgnAdr here, unlike in FileCell: a window at cell 3 fills cells 4,
    // 3, 6, 5.
    std::int64_t cell = buffBgnAdr + (noSwap ? n : (n ^ 1));
    if (cell >= total) cell = buffBgnAdr + n;  // a last byte without its partner stays in place
    if (cell >= total) break;
    model_.MutableCell(cell)->value = static_cast<std::uint8_t>((*data)[static_cast<std::size_t>(fileBgnAdr + c)]);
  }
  Loaded();
  return true;
}

// ---- Intel HEX and S-records -----------------------------------------------------------------

bool CHexEditFiles::LoadFromHexFile(const std::filesystem::path& file, bool noSwap, int evenValue, int fill, int style) {
  return LoadText(Text::Intel, file, false, 0, 0, noSwap, evenValue, fill, style);
}

bool CHexEditFiles::LoadFromHexFileEx(const std::filesystem::path& file, std::int64_t fileBgnAdr,
                                      std::int64_t buffBgnAdr, bool noSwap, int evenValue, int, int style) {
  // The unnamed argument is ignored, and the 0xFF has no effect because LoadText uses fill only
  // for a load without a window.
  return LoadText(Text::Intel, file, true, fileBgnAdr, buffBgnAdr, noSwap, evenValue, 0xFF, style);
}

bool CHexEditFiles::LoadFromS19File(const std::filesystem::path& file, bool noSwap, int evenValue, int fill, int style) {
  return LoadText(Text::SRecord, file, false, 0, 0, noSwap, evenValue, fill, style);
}

bool CHexEditFiles::LoadFromS19FileEx(const std::filesystem::path& file, std::int64_t fileBgnAdr,
                                      std::int64_t buffBgnAdr, bool noSwap, int evenValue, int, int style) {
  return LoadText(Text::SRecord, file, true, fileBgnAdr, buffBgnAdr, noSwap, evenValue, 0xFF, style);
}

bool CHexEditFiles::LoadText(Text format, const std::filesystem::path& file, bool windowed, std::int64_t fileBgnAdr,
                             std::int64_t buffBgnAdr, bool noSwap, int evenValue, int fill, int style) {
  // s is the cell where the window starts: with GetBgnAdr 0x1000 and buffBgnAdr 0x1010 it is 16.
  // An address below GetBgnAdr would give a negative cell and is refused.
  const std::int64_t s = windowed ? buffBgnAdr - model_.GetBgnAdr() : 0;
  if (fileBgnAdr < 0 || buffBgnAdr < 0 || s < 0) return false;
  const auto even = static_cast<std::uint8_t>(evenValue);
  const auto data = ReadWhole(file);
  if (!data) return false;
  const char marker = format == Text::Intel ? ':' : 'S';
  const DecodedText text = singlehex::DecodeHexText(*data, marker, true);
  // Text that decodes to nothing counts as success: a plain load still initialises the buffer, a
  // windowed one leaves it alone.
  if (text.size == 0) {
    if (!windowed) model_.InitBuff(even, true, static_cast<std::uint8_t>(fill));
    return true;
  }
  const ScannedRecords records = format == Text::Intel ? singlehex::ScanIntelRecords(text) : singlehex::ScanSRecords(text);
  if (!AllDataSound(records, true)) return false;

  const std::int64_t m = model_.M();
  const std::int64_t mu = m * LoadStyleUnit(style);
  const std::uint64_t limit = static_cast<std::uint64_t>(windowed ? buffBgnAdr + mu : mu);
  // Records are dropped whole by their start address; one that starts below the limit and runs
  // past it is kept and clipped later. GetBgnAdr is raised to at least 0 because a negative value
  // would turn huge in the unsigned comparison.
  auto taken = [&](const singlehex::TextDataRecord& r) {
    if (r.address >= limit) return false;
    return !(windowed && format == Text::SRecord && r.address < static_cast<std::uint64_t>(std::max(model_.GetBgnAdr(), 0)));
  };
  // e ends one past the highest byte in use: 16 bytes at 0x00 and 4 at 0x20 give 0x24, so the hole
  // between them is covered too.
  std::int64_t e = 0;
  for (const auto& r : records.data)
    if (taken(r)) e = std::max(e, static_cast<std::int64_t>(r.address + r.count));

  if (!windowed) model_.InitBuff(even, true, static_cast<std::uint8_t>(fill));
  const bool fixed = model_.GetFixedLength();
  std::int64_t c = 0;
  if (fixed) {
    c = std::min(model_.Total() * LoadStyleUnit(style), e);
  } else {
    model_.ResizeToLoaded(e);
    c = e;
  }
  const std::int64_t cells = std::min(m, model_.M());  // the main data, before and after a resize

  // The image of file addresses that the transfer reads: from `from` on, `length` of them.
  const std::int64_t kFrom = s;
  std::int64_t kTo = std::min(c + s, mu);
  const std::int64_t from = windowed ? fileBgnAdr : 0;
  // Keeps file addresses below kImageBytes: from 0xFFFFF0 at most 15 bytes are read. A start at or
  // past the limit leaves nothing to transfer, and the load still succeeds.
  kTo = std::min<std::int64_t>(kTo, kFrom + std::max<std::int64_t>(static_cast<std::int64_t>(kImageBytes) - from, 0));
  if (kTo > kFrom) {
    const std::int64_t length = kTo - kFrom;
    // Where the file has no data: 0xFF at even and the even value at odd addresses (so a missing
    // little-endian word reads low 0xFF, high the even value), elsewhere the reader's own fill.
    const std::int64_t addAdr = model_.GetAdditionalAdr(), a = model_.A();
    const std::uint8_t outside = format == Text::Intel ? 0x00 : 0xFF;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(length));
    for (std::int64_t i = 0; i < length; ++i) {
      const std::int64_t p = from + i;
      std::uint8_t v = outside;
      if (!fixed || p < mu) {
        v = p % 2 == 0 ? 0xFF : even;
      } else if (model_.GetAdditionalFlag() && p >= addAdr && p < addAdr + a) {
        // Parity counts from the area's own start, so an odd GetAdditionalAdr still begins with
        // 0xFF.
        v = (p - addAdr) % 2 == 0 ? 0xFF : even;
      }
      image[static_cast<std::size_t>(i)] = v;
    }
    for (const auto& r : records.data) {
      if (!taken(r)) continue;
      for (std::uint32_t k = 0; k < r.count; ++k) {
        // i is negative where a record begins before the window, hence the test for each byte.
        // Where records overlap, the later one in the list wins.
        const std::int64_t i = static_cast<std::int64_t>(r.address) + k - from;
        if (i >= 0 && i < length) image[static_cast<std::size_t>(i)] = text.At(r.at + k);
      }
    }
    std::int64_t n = 0;
    const TColor colour = model_.GetDataFontColor();
    for (std::int64_t k = kFrom; k < kTo; ++k) {
      // The style is tested on k, which starts at s and not at 0, so a window that begins inside
      // the style's pattern stays in step with it.
      if (!LoadStyleTakes(style, static_cast<std::uint64_t>(k))) continue;
      const std::int64_t cell = s + n++;
      if (cell >= cells) break;  // a window loads the main data only
      tgHexCell& target = *model_.MutableCell(FileCell(cell, noSwap));
      target.value = image[static_cast<std::size_t>(k - kFrom)];
      target.colour = colour;
    }
  }
  Loaded();
  return true;
}

// ---- the additional area ---------------------------------------------------------------------

bool CHexEditFiles::IfHaveAdditionalData(const std::filesystem::path& file) {
  const auto data = ReadWhole(file);
  if (!data) return false;
  const DecodedText text = singlehex::DecodeHexText(*data, ':', true);
  if (text.size == 0) return true;
  for (const auto& r : singlehex::ScanIntelRecords(text).data) {
    if (r.address > kImageBytes) return false;
    // Only start addresses count: with the area at 0x100, a record of 16 bytes at 0xF8 is not seen
    // as additional data. Checksums are not looked at here.
    if (r.address >= static_cast<std::uint64_t>(model_.GetAdditionalAdr())) return true;
  }
  return false;
}

bool CHexEditFiles::LoadAdditionData(const std::filesystem::path& file, bool noSwap) {
  model_.Repaint();
  // Zero passes as success, so a readable side file is accepted when the additional area is off.
  return LoadAdditional(file, noSwap, true) >= 0;
}

int CHexEditFiles::LoadFromHexAdd(const std::filesystem::path& file, bool noSwap) {
  return LoadAdditional(file, noSwap, false);
}

// The side file (after its marker) or an Intel HEX file into the additional area, by each byte's
// address from AdditionalInitAdr; what the file leaves out reads 0xFF. -1 when refused, else the
// data bytes of the records that reach the area.
int CHexEditFiles::LoadAdditional(const std::filesystem::path& file, bool noSwap, bool sideFile) {
  const auto data = ReadWhole(file);
  if (!data) return -1;
  if (!model_.GetAdditionalFlag()) return sideFile ? 0 : -1;
  std::string_view body = *data;
  if (sideFile) {
    const std::size_t at = body.find(kSideMarker);
    if (at == std::string_view::npos) return -1;
    body.remove_prefix(at + sizeof kSideMarker - 1);
  }
  const DecodedText text = singlehex::DecodeHexText(body, ':', !sideFile);
  if (text.size == 0) return sideFile ? -1 : 0;
  const ScannedRecords records = singlehex::ScanIntelRecords(text);
  if (!AllDataSound(records, true)) return -1;

  const std::int64_t addAdr = model_.GetAdditionalAdr(), a = model_.A();
  std::vector<std::uint8_t> area(static_cast<std::size_t>(a), 0xFF);
  std::int64_t used = 0;
  for (const auto& r : records.data) {
    const auto address = static_cast<std::int64_t>(r.address);
    if (address + r.count < addAdr) continue;
    // used counts whole records: 16 bytes that start 4 below a large enough area add 16, though 12
    // land in it.
    used += r.count;
    for (std::uint32_t k = 0; k < r.count; ++k) {
      const std::int64_t i = address + k - addAdr;
      if (i >= 0 && i < a) area[static_cast<std::size_t>(i)] = text.At(r.at + k);
    }
  }
  const std::int64_t first = model_.M() + model_.G();
  const TColor colour = model_.GetDataFontColor();
  for (std::int64_t i = 0; i < a; ++i) {
    tgHexCell& target = *model_.MutableCell(FileCell(first + i, noSwap));
    target.value = area[static_cast<std::size_t>(i)];
    target.colour = colour;
  }
  Loaded();
  return static_cast<int>(std::min<std::int64_t>(used, INT32_MAX));
}

}  // namespace fb
