#include "fusebay/chiptools/chip_index.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/error_codes.h"
#include "base/text.h"
#include "fusebay/link/catalog_reader.h"

namespace fb {
namespace {

// Far above any real catalogue, so a stray huge file cannot exhaust memory.
constexpr std::uintmax_t kMaxIndexBytes = 256u << 20;
// The type of a chip named before any "_Type": it passes every filter.
constexpr std::int16_t kTreeUnknown = -1;
constexpr std::int16_t kListUnknown = 0;

// The browser's view of the index's type texts: the type numbers its three lists give them, and
// the filter the browser opens with for a chip of that type.
struct TypeRow {
  std::string_view name;
  std::int16_t tree, maker, series;  // -1: the reader does not know the name
  std::int16_t filter;               // -1: the filter is left as it is
};

constexpr TypeRow kTypes[] = {
    {"MCU", 1, 1, 1, kTypeMcu},
    {"SEEPROM", 2, 2, 2, kTypeSerialEeprom},
    {"EPROM", 4, 4, 4, kTypeParallel},
    {"EEPROM", 8, 8, 8, kTypeParallel},
    {"FALSH Memory", 16, 16, 16, kTypeParallel},
    // A series list that did not know this spelling would keep the type of the chip before; taken
    // as flash there too, a flash chip the tree offers also shows in its series.
    {"FLASH Memory", 16, 16, 16, -1},
    {"SRAM", 32, 32, 32, kTypeSram},
    {"PLD/GAL", 64, 64, 64, kTypePld},
    {"CPLD", 64, 64, 64, -1},
    {"TTL/CMOS", 128, -1, -1, -1},
    {"Other", -1, 128, 128, -1},
};

const TypeRow* FindType(std::string_view name) {
  for (const TypeRow& row : kTypes)
    if (row.name == name) return &row;
  return nullptr;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Bytes of the UTF-8 character starting with lead (1 for a stray byte).
std::size_t CharBytes(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

bool SameChar(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() == 1) return Upper(a[0]) == Upper(b[0]);
  return a == b;
}

std::string_view NextChar(std::string_view s, std::size_t pos) {
  return s.substr(pos, std::min(CharBytes(static_cast<unsigned char>(s[pos])), s.size() - pos));
}

// Text ordering of the tree: letters without regard to case, then byte order.
bool TextBefore(const std::string& a, const std::string& b) {
  auto lower = [](unsigned char c) { return static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c + 32 : c); };
  bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                           [&](char x, char y) { return lower(x) < lower(y); });
  bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                              [&](char x, char y) { return lower(x) < lower(y); });
  return less || (!greater && a < b);
}

bool Passes16(std::int16_t type, std::int16_t mask) {
  return static_cast<std::int16_t>(type & mask) == type;
}

void NotACatalogue() { CatalogError = ec::CatalogIndex; }

}  // namespace

std::optional<std::int16_t> IndexTypeNumber(std::string_view value, IndexReader reader) {
  const TypeRow* row = FindType(value);
  if (!row) return std::nullopt;
  std::int16_t n = reader == IndexReader::Tree ? row->tree : reader == IndexReader::MakerList ? row->maker : row->series;
  if (n < 0) return std::nullopt;
  return n;
}

std::optional<std::int16_t> TypeMaskForChipType(std::string_view chipType) {
  const TypeRow* row = FindType(chipType);
  if (!row || row->filter < 0) return std::nullopt;
  return row->filter;
}

bool NameMatches(std::string_view name, std::string_view search) {
  if (search.empty()) return true;
  std::size_t s = 0;
  for (std::size_t n = 0; n < name.size() && s < search.size();) {
    std::string_view have = NextChar(name, n), want = NextChar(search, s);
    if (SameChar(have, want)) s += want.size();
    n += have.size();
  }
  return s >= search.size();
}

int LineDownScrolls(int row, int gridHeight, int rowHeight) {
  if (rowHeight <= 0) return 0;
  return std::max(0, row - gridHeight / rowHeight + 1);
}

bool CChipIndex::Load(const std::filesystem::path& indexFile) {
  loaded_ = valid_ = false;
  chips_.clear();
  std::error_code ec;
  const auto size = std::filesystem::file_size(indexFile, ec);
  std::ifstream in(indexFile, std::ios::binary);
  if (ec || !in || size > kMaxIndexBytes) {
    NotACatalogue();
    return false;
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    NotACatalogue();
    return false;
  }
  Parse(bytes);
  return true;
}

std::uint32_t CChipIndex::Intern(std::string_view gbk) {
  auto [it, added] = byGbk_.try_emplace(std::string(gbk), static_cast<std::uint32_t>(names_.size()));
  if (added) {
    std::string utf8;
    bool ok = GbkToUtf8(gbk, utf8);
    names_.push_back(ok ? utf8 : std::string());
    nameOk_.push_back(ok);
    if (ok) byName_.emplace(std::move(utf8), it->second);
  }
  return it->second;
}

std::uint32_t CChipIndex::Find(std::string_view utf8) const {
  auto it = byName_.find(std::string(utf8));
  return it == byName_.end() ? kNone - 1 : it->second;  // matches no chip, not even "none yet"
}

void CChipIndex::Parse(std::string_view bytes) {
  loaded_ = true;
  valid_ = false;
  names_.clear();
  nameOk_.clear();
  byGbk_.clear();
  byName_.clear();
  chips_.clear();
  emptyId_ = Intern("");
  std::uint32_t maker = kNone, series = kNone;
  std::int16_t tree = kTreeUnknown, makerType = kListUnknown, seriesType = kListUnknown;
  bool makerNamed = false, makersDiffer = false;
  std::uint32_t firstNamed = kNone;
  const ErrorCode result = WalkIndexPairs(bytes, [&](std::string_view token, std::string_view value) {
    if (token == "_MANU") {
      maker = Intern(value);
      if (!makerNamed) firstNamed = maker;
      makersDiffer = makersDiffer || (makerNamed && firstNamed != maker);
      makerNamed = true;
    } else if (token == "_Ser") {
      series = Intern(value);
    } else if (token == "_Type") {
      tree = IndexTypeNumber(value, IndexReader::Tree).value_or(kTreeUnknown);
      makerType = IndexTypeNumber(value, IndexReader::MakerList).value_or(makerType);
      seriesType = IndexTypeNumber(value, IndexReader::SeriesList).value_or(seriesType);
    } else if (token == "_CHP") {
      std::string name;
      // A chip whose names do not convert cannot be selected; it is left out.
      if (!GbkToUtf8(value, name) || (maker != kNone && !nameOk_[maker]) ||
          (series != kNone && !nameOk_[series]))
        return true;
      chips_.push_back({maker, series, tree, makerType, seriesType, makerNamed, makersDiffer, std::move(name)});
      makerNamed = makersDiffer = false;
    }
    return true;
  });
  valid_ = result == ec::Ok;
  if (!valid_) chips_.clear();
}

bool CChipIndex::Valid() const { return loaded_ && valid_; }

bool CChipIndex::Usable() const {
  if (Valid()) return true;
  NotACatalogue();
  return false;
}

bool CChipIndex::BuildTree(std::int16_t mask, std::string_view search, std::vector<TreeMaker>& tree) const {
  tree.clear();
  if (!Usable()) return false;
  // The last maker and series added start as the empty name, and a chip named before any maker
  // or series stands under the empty name.
  std::uint32_t lastMaker = emptyId_, lastSeries = emptyId_;
  bool parent = false;
  for (const Chip& c : chips_) {
    const std::uint32_t maker = c.maker == kNone ? emptyId_ : c.maker;
    const std::uint32_t series = c.series == kNone ? emptyId_ : c.series;
    // Naming a maker other than the last one added starts its series afresh.
    if (c.makerNamed && (c.makersDiffer || maker != lastMaker)) lastSeries = emptyId_;
    if (!NameMatches(c.name, search) || static_cast<std::int16_t>(mask & c.treeType) <= 0) continue;
    if (maker != lastMaker) {
      tree.push_back({names_[maker], {}});
      lastMaker = maker;
      parent = true;
    }
    if (series != lastSeries) {
      if (parent) tree.back().series.push_back(names_[series]);
      lastSeries = series;
    }
  }
  for (TreeMaker& m : tree) std::stable_sort(m.series.begin(), m.series.end(), TextBefore);
  std::stable_sort(tree.begin(), tree.end(),
                   [](const TreeMaker& a, const TreeMaker& b) { return TextBefore(a.name, b.name); });
  return true;
}

bool CChipIndex::ListMakerChips(std::string_view maker, std::int16_t mask, std::string_view search,
                                ChipList& out) const {
  out.clear();
  if (!Usable()) return false;
  const std::uint32_t id = Find(maker);
  for (std::uint32_t i = 0; i < chips_.size(); ++i) {
    const Chip& c = chips_[i];
    if (c.maker == id && Passes16(c.makerType, mask) && NameMatches(c.name, search)) out.push_back(i);
  }
  return true;
}

bool CChipIndex::ListSeriesChips(std::string_view maker, std::string_view series, std::int16_t mask,
                                 std::string_view search, ChipList& out) const {
  out.clear();
  if (!Usable()) return false;
  const std::uint32_t makerId = Find(maker), seriesId = Find(series);
  for (std::uint32_t i = 0; i < chips_.size(); ++i) {
    const Chip& c = chips_[i];
    if (c.maker == makerId && c.series == seriesId && Passes16(c.seriesType, mask) &&
        NameMatches(c.name, search))
      out.push_back(i);
  }
  return true;
}

std::string CChipIndex::FindSeries(std::string_view maker, std::string_view chip) const {
  if (!Usable()) return {};
  const std::uint32_t id = Find(maker);
  for (const Chip& c : chips_)
    if (c.maker == id && c.name == chip) return c.series == kNone ? std::string() : names_[c.series];
  NotACatalogue();
  return {};
}

}  // namespace fb
