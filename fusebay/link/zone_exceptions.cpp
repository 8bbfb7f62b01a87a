/*
 * Decides where a chip's zones depart from the plain program, verify and blank-check treatment:
 * zones left alone, addresses excused from comparison, a security byte read as blank, and
 * sector-wise erase. The answers come from the record's rules, option texts and opcodes, and
 * nothing is stored between calls. VerifyExcusedAddresses merges the option's list with the
 * rule-based exception.
 */
#include "fusebay/link/zone_exceptions.h"

#include <algorithm>
#include <string>

#include "fusebay/link/link_state.h"
#include "fusebay/link/option_text.h"
#include "fusebay/link/zone_bytes.h"

namespace fb {
namespace {

constexpr std::string_view kUnusedZone = "MotoUnUsedZone";
constexpr std::string_view kNoVerify = "NoVerify[";

}  // namespace

bool ZoneLeftAlone(const tgZoneInfo& zone) { return zone.Option == kUnusedZone; }

bool ZoneChecksLeftOut(const CBasicInfo& chip, int zone) {
  if (zone < 0 || zone >= kZoneCount || !ZoneLeftAlone(chip.Zone[static_cast<std::size_t>(zone)])) return false;
  // Read opcodes sit two slots apart, so zone 2 uses kOpRead0 + 4.
  return ProtocolOf(chip.Opcode[static_cast<std::size_t>(kOpRead0 + 2 * zone)]) == WireProtocol::Old;
}

std::optional<std::vector<std::uint32_t>> NoVerifyAddresses(std::string_view option) {
  // The prefix takes 9 characters, so the shortest accepted option has 4 more, as in
  // "NoVerify[1_1]". A malformed item after this point gives a shorter or empty list, not nullopt.
  if (option.size() <= 12 || !option.starts_with(kNoVerify)) return std::nullopt;
  std::string text(option.substr(kNoVerify.size()));
  std::vector<std::uint32_t> list;
  const auto room = static_cast<std::size_t>(kNoVerifyEntries);
  // Positions count from 1; 0 means not found.
  auto pos = [&](char c) {
    auto p = text.find(c);
    return p == std::string::npos ? std::size_t{0} : p + 1;
  };
  // Each item is start_count in hexadecimal. "10_2,20_1]" first takes "10_2" up to the comma, then
  // "20_1" up to the bracket, and gives 0x10, 0x11 and 0x20.
  while (true) {
    std::size_t d = pos(',');
    if (d < 2) {
      d = pos(']');
      if (d < 2) break;
    }
    std::string item = text.substr(0, d - 1);
    text.erase(0, d);
    auto underscore = item.find('_');
    if (underscore == std::string::npos) break;
    auto start = ParseHexNumber(std::string_view(item).substr(0, underscore));
    auto count = ParseHexNumber(std::string_view(item).substr(underscore + 1));
    // A bad item ends the parsing, but the addresses gathered before it are kept.
    if (!start || !count) break;
    // The list holds what fits; further addresses are verified as usual.
    for (std::uint32_t k = 0; k < *count && list.size() < room; ++k) list.push_back(*start + k);
    if (text.empty()) break;
    text = std::string(TrimBlanks(text));
    if (pos(']') < 2) break;
  }
  return list;
}

bool AddressNeverCompared(const CBasicInfo& chip, std::uint64_t address) {
  return chip.Rules.Has(ChipRule::MaxII) && address == 0;
}

std::vector<std::uint64_t> VerifyExcusedAddresses(const CBasicInfo& chip, int zone, WireProtocol protocol) {
  std::vector<std::uint64_t> out;
  if (zone < 0 || zone >= kZoneCount) return out;
  const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(zone)];
  // The range is half-open, and a negative Size counts as 0, so it leaves an empty range instead
  // of a huge one.
  const std::uint64_t first = ZoneByteBase(z), end = first + static_cast<std::uint64_t>(std::max(z.Size, 0));
  auto take = [&](std::uint64_t a) {
    if (a >= first && a < end) out.push_back(a);
  };
  if (protocol == WireProtocol::Old)
    if (const auto listed = NoVerifyAddresses(z.Option))
      for (std::uint32_t a : *listed) take(a);
  if (AddressNeverCompared(chip, 0)) take(0);
  // Sorting comes first because unique drops only adjacent duplicates, such as overlapping ranges
  // or an address 0 added twice.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<std::uint64_t> SecurityByteAddress(const CBasicInfo& chip) {
  if (!chip.Rules.Has(ChipRule::Mb95fSecret)) return std::nullopt;
  return static_cast<std::uint32_t>(chip.Zone[3].Begin);
}

// Maps the value ChipZoneBytes puts in the security byte to the zone's own blank value. The
// address is not checked here, so callers must pass only the byte at SecurityByteAddress.
std::uint8_t SecurityByteAsBlank(const CBasicInfo& chip, int zone, std::uint8_t read) {
  if (!chip.Rules.Has(ChipRule::Mb95fSecret) || zone < 0 || zone >= kZoneCount || read != chip.Zone[3].InitMaskValue)
    return read;
  return static_cast<std::uint8_t>(chip.Zone[static_cast<std::size_t>(zone)].InitMaskValue);
}

bool VerifiedUnderMask(const CBasicInfo& chip, int box) { return box == 0 && chip.Rules.Has(ChipRule::Pic16f716); }

EraseSectors EraseSectorsOf(const CBasicInfo& chip) {
  EraseSectors e;
  if (chip.EraseParamText.empty() || chip.EraseParam[0] != 0) return e;
  e.bySector = true;
  // Bytes 1 to 4 hold the sector size, lowest byte first: 00 00 01 00 is 0x10000.
  for (std::size_t i = 0; i < 4; ++i) e.size |= static_cast<std::uint32_t>(chip.EraseParam[1 + i]) << (8 * i);
  const std::int64_t size = chip.Zone[0].Size;
  // A zero size would divide by zero below. bySector stays true on this path, so callers must look
  // at valid before using count or first.
  if (e.size == 0 || e.size > 0x7FFFFFFF || size < 1) {
    e.valid = false;
    return e;
  }
  // Rounds up so that a partial last sector is erased too: a zone of 0x28000 with 0x10000 sectors
  // gives 3.
  e.count = static_cast<std::uint32_t>((size + e.size - 1) / e.size);
  e.first = static_cast<std::uint32_t>(chip.Zone[0].Base);
  return e;
}

}  // namespace fb
