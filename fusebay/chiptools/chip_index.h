#pragma once
// The chip-catalogue browser's view of a model's index.dvx: every chip with the maker, series and
// chip type named before it, read once into memory so that the tree and the lists can be rebuilt
// on every filter or search change without walking the file again.
//
// The tree and the two chip lists know slightly different sets of type names; each chip keeps the
// type number each of them gives it. Names are UTF-8; makers and series compare byte for byte.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fb {

// Type masks of the browser's filter buttons.
inline constexpr std::int16_t kTypeAll = 4095;
inline constexpr std::int16_t kTypeMcu = 1;
inline constexpr std::int16_t kTypeSerialEeprom = 2;
inline constexpr std::int16_t kTypeParallel = 28;  // EPROM, EEPROM and flash memory
inline constexpr std::int16_t kTypeSram = 32;
inline constexpr std::int16_t kTypePld = 64;

// Which reader of the index asks: each knows its own set of type names.
enum class IndexReader { Tree, MakerList, SeriesList };

// The type number a "_Type" value (GBK bytes) gives a reader; nullopt for a name it does not know
// (the tree then takes every bit, the lists keep the type in force).
std::optional<std::int16_t> IndexTypeNumber(std::string_view value, IndexReader reader);

// The filter mask for the current chip's type (chip record ChipType); nullopt: leave the filter.
std::optional<std::int16_t> TypeMaskForChipType(std::string_view chipType);

// The search: the search text's characters occur in the name in the same order, letters compared
// in capitals; an empty search matches every name.
bool NameMatches(std::string_view name, std::string_view search);

// Line-down scrolls that bring row into a grid of that height.
int LineDownScrolls(int row, int gridHeight, int rowHeight);

class CChipIndex {
 public:
  struct TreeMaker {
    std::string name;
    std::vector<std::string> series;
  };
  using ChipList = std::vector<std::uint32_t>;  // indexes for Name()

  // Reads the file whole; false (and CatalogError = 0x90003) when it cannot be read. A file that
  // reads but is not a catalogue loads: Loaded() is then true and Valid() false.
  bool Load(const std::filesystem::path& indexFile);
  // The same from the file's bytes.
  void Parse(std::string_view bytes);

  bool Loaded() const { return loaded_; }
  // The index begins with its signature and ends cleanly. Every reader below sets CatalogError to
  // 0x90003 and answers nothing when it does not.
  bool Valid() const;
  std::size_t ChipCount() const { return chips_.size(); }
  const std::string& Name(std::uint32_t chip) const { return chips_[chip].name; }

  // Makers and their series that hold at least one chip passing the mask and the search, each
  // level sorted by name.
  bool BuildTree(std::int16_t mask, std::string_view search, std::vector<TreeMaker>& tree) const;
  // The chips of a maker that pass the mask and the search, in index order.
  bool ListMakerChips(std::string_view maker, std::int16_t mask, std::string_view search,
                      ChipList& out) const;
  // The chips of a maker's series that pass the mask and the search, in index order.
  bool ListSeriesChips(std::string_view maker, std::string_view series, std::int16_t mask,
                       std::string_view search, ChipList& out) const;
  // The series the index lists the maker's chip under ("" before any series); "" and
  // CatalogError = 0x90003 when the chip is not listed.
  std::string FindSeries(std::string_view maker, std::string_view chip) const;

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;  // no maker or series named yet
  struct Chip {
    std::uint32_t maker, series;
    std::int16_t treeType, makerType, seriesType;
    // A maker was named since the chip before, and whether two different ones were.
    bool makerNamed, makersDiffer;
    std::string name;
  };

  std::uint32_t Intern(std::string_view gbk);
  std::uint32_t Find(std::string_view utf8) const;
  bool Usable() const;

  std::uint32_t emptyId_ = 0;
  bool loaded_ = false;
  bool valid_ = false;
  std::vector<std::string> names_;  // makers and series, UTF-8
  std::vector<bool> nameOk_;        // the GBK name converted
  std::unordered_map<std::string, std::uint32_t> byGbk_;
  std::unordered_map<std::string, std::uint32_t> byName_;
  std::vector<Chip> chips_;
};

}  // namespace fb
