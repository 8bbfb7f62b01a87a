// Difference lists of blank check and verify, the zone and address exclusions the chip record
// switches on, the ID match and the power-on bytes.

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "fusebay/link/chip_data_rules.h"
#include "fusebay/link/catalog_reader.h"
#include "fusebay/link/id_patterns.h"
#include "fusebay/link/option_text.h"
#include "fusebay/link/zone_exceptions.h"

namespace fb {

namespace {

// Where the next difference goes: past the end of the list, the last entry is overwritten.
template <class List>
std::size_t NextSlot(const List& list) {
  // Total goes on counting past the capacity, so it is the next free slot only until the list is
  // full.
  return static_cast<std::size_t>(std::clamp(list.Total, 0, kMaxDifferences - 1));
}

// Sets Count to the entries stored, while Total keeps the full number found. The collectors never
// reset Total, so a list passed for several blocks adds up, and true means no difference so far.
template <class List>
bool CloseList(List& list) {
  list.Count = std::min(list.Total, kMaxDifferences);
  return list.Count == 0;
}

}  // namespace

bool CChipDataRules::CollectBlankDifferences(std::uint8_t* data, int count, tgBlankResult* list,
                                         int address, int index) {
  if (!list) return true;
  const bool pic24 = state_.Chip().Rules.Has(ChipRule::Pic24);
  // index, not address, sets the four-byte phase: with index 6 the first byte is already a missing
  // one (6 % 4 = 2). The caller's own data is overwritten there.
  for (int i = 0; data && i < count; ++i) {
    // Every fourth byte of these chips does not exist on the chip.
    if (pic24 && (index + i) % 4 == 2) data[i] = 0xFF;
    // In word mode the high byte comes first: BlankValue 0x3FFF expects 0x3F at even i and 0xFF at
    // odd i. The parity is that of i, so a block has to begin on a word boundary.
    int blank = !list->WordMode ? list->BlankValue & 0xFF
                : i % 2 == 0     ? list->BlankValue / 256
                                 : list->BlankValue % 256;
    if (data[i] == blank) continue;
    std::size_t slot = NextSlot(*list);
    list->Read[slot] = data[i];
    list->Address[slot] = static_cast<int>(static_cast<std::uint32_t>(address) + static_cast<std::uint32_t>(i));
    ++list->Total;
  }
  return CloseList(*list);
}

bool CChipDataRules::CollectVerifyDifferences(const std::uint8_t* read, const std::uint8_t* expected,
                                          int count, tgVerifyResult* list, int address, int index) {
  if (!list) return true;
  // Every rule below only excuses bytes that differ: equal blocks (the usual case) are done.
  if (read && expected && count > 0 && std::memcmp(read, expected, static_cast<std::size_t>(count)) == 0) {
    // The mask serves one comparison, so this early exit must clear it too; left set, it would
    // loosen the check of the next block.
    maskedVerify_ = false;
    return CloseList(*list);
  }
  const CBasicInfo& chip = state_.Chip();
  const bool pic24 = chip.Rules.Has(ChipRule::Pic24);
  std::vector<int> skipped;
  // The binary search below needs sorted input, so each call works on a sorted copy and leaves the
  // table as it is.
  if (noVerifyActive_) {
    for (int a : noVerifyList_) {
      if (a < 0) break;
      skipped.push_back(a);
    }
    std::sort(skipped.begin(), skipped.end());
  }
  for (int i = 0; read && expected && i < count; ++i) {
    int a = static_cast<int>(static_cast<std::uint32_t>(address) + static_cast<std::uint32_t>(i));
    if (read[i] == expected[i]) continue;
    if (!skipped.empty() && std::binary_search(skipped.begin(), skipped.end(), a)) continue;
    int phase = (index + i) % 4;
    // In blocks of 8 bytes the phase 3 byte is excused as well: with index 0, offsets 2, 3, 6 and
    // 7 are skipped, in a longer block only 2, 6, 10 and so on.
    if (pic24 && (phase == 2 || (phase == 3 && count == 8))) continue;
    if (maskedVerify_) {
      // Byte 1 is compared without bits 4 and 5, the other bytes by bit 5 alone: 0x30 against 0x00
      // passes at i = 1 but not at i = 0.
      std::uint8_t mask = i == 1 ? 0xCF : 0x20;
      if ((read[i] & mask) == (expected[i] & mask)) continue;
    }
    if (AddressNeverCompared(chip, static_cast<std::uint32_t>(a))) continue;
    std::size_t slot = NextSlot(*list);
    list->Read[slot] = read[i];
    list->Expected[slot] = expected[i];
    list->Address[slot] = a;
    ++list->Total;
  }
  maskedVerify_ = false;
  return CloseList(*list);
}

char CChipDataRules::ApplyUnusedZones(int zone, int address, int count, std::uint8_t* block) {
  if (zone < 0 || zone >= kZoneCount) return 0;
  const CBasicInfo& chip = state_.Chip();
  const tgZoneInfo& info = chip.Zone[static_cast<std::size_t>(zone)];
  if (ZoneLeftAlone(info)) return 1;
  if (!block || count <= 0 || !app_.zones || !chip.Rules.Has(ChipRule::MotoNrbvBlock)) return 0;
  // Bytes of the listed ranges are taken as the buffer holds them: the chip keeps its own there.
  std::vector<std::string> items;
  SplitList(chip.SpecialKey2, items);
  const std::int64_t first = static_cast<std::uint32_t>(address);
  const std::int64_t last = first + count - 1;
  for (std::size_t k = 1; k < items.size(); ++k) {
    std::string_view item = items[k];
    auto tilde = item.find('~');
    if (tilde == std::string_view::npos) continue;
    auto lo = ParseHexNumber(item.substr(0, tilde));
    auto hi = ParseHexNumber(item.substr(tilde + 1));
    if (!lo || !hi || *hi < *lo) continue;
    // Only the overlap is copied: for 16 bytes at 0x1000 in a zone that begins there, the item
    // 1008~1020 gives from 0x1008, to 0x100F and offset 8, so 8 bytes go to block + 8.
    std::int64_t from = std::max<std::int64_t>(*lo, first);
    std::int64_t to = std::min<std::int64_t>(*hi, last);
    std::int64_t offset = from - info.Begin;
    if (from > to || offset < 0) continue;
    app_.zones->GetData(zone, static_cast<std::uint32_t>(offset),
                        static_cast<std::uint32_t>(to - from + 1), block + (from - first));
  }
  return 0;
}

void CChipDataRules::ParseNoVerifyList(const std::string& option) {
  const std::optional<std::vector<std::uint32_t>> listed = NoVerifyAddresses(option);
  if (!listed) return;
  // The -1 filler ends the list for the verify loop. An option that yields no list returns above
  // and keeps the earlier addresses and flag.
  noVerifyList_.fill(-1);
  std::transform(listed->begin(), listed->end(), noVerifyList_.begin(), [](std::uint32_t a) { return static_cast<int>(a); });
  noVerifyActive_ = true;
}

bool CChipDataRules::SecurityByteKey() const { return state_.Chip().Rules.Has(ChipRule::Mb95fSecret); }

bool CChipDataRules::MatchId(const std::uint8_t* bytes, int count) const {
  // A negative count would turn into a huge size in the cast below.
  if (!bytes || count < 0) return false;
  return IdMatches(state_.Chip(), std::span(bytes, static_cast<std::size_t>(count)));
}

}  // namespace fb
