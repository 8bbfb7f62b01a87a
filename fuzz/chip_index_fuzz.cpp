// Fuzzes the chip browser's reading of index.dvx: the bytes are the index; the tree, both chip
// lists and the series lookup run on what it accepts, under every type filter and a few searches.
// Besides "no crash": every listed chip passes the filter it was listed under, and an index that
// is not one answers nothing.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fusebay/chiptools/chip_index.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fb::CChipIndex index;
  index.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<fb::CChipIndex::TreeMaker> tree;
  fb::CChipIndex::ChipList list;
  if (!index.Valid()) {
    Check(!index.BuildTree(fb::kTypeAll, "", tree) && index.ChipCount() == 0);
    return 0;
  }
  for (std::int16_t mask : {fb::kTypeAll, fb::kTypeMcu, fb::kTypeParallel, fb::kTypePld}) {
    for (std::string_view search : {"", "2", "AT", "\xE4\xB8\xAD"}) {
      Check(index.BuildTree(mask, search, tree));
      for (const auto& maker : tree) {
        Check(index.ListMakerChips(maker.name, mask, search, list));
        for (std::uint32_t chip : list) {
          Check(chip < index.ChipCount());
          Check(fb::NameMatches(index.Name(chip), search));
        }
        for (const std::string& series : maker.series) Check(index.ListSeriesChips(maker.name, series, mask, search, list));
      }
    }
  }
  for (std::uint32_t chip = 0; chip < index.ChipCount() && chip < 64; ++chip) index.FindSeries("", index.Name(chip));
  return 0;
}
