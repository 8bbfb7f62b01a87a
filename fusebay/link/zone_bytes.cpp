/*
 * Works out how a zone's buffer bytes must be altered for the chip, from the record's rules, and
 * how its blank value and readability follow from its option text. Callers may pass a zone in
 * pieces: each change is computed as a zone offset and lands only if the piece covers it.
 * ProjectZoneBytes builds on ChipZoneBytes and then erases the offsets that NoVerifyOffsets lists.
 */
#include "fusebay/link/zone_bytes.h"

#include <string_view>

#include "fusebay/link/option_text.h"

namespace fb {
namespace {

constexpr std::size_t kMaxNoVerifyAddresses = 1024;
constexpr std::string_view kBlankValueWord = "BLANK_VALUE";
constexpr std::string_view kWriteOnly = "WriteOnly";
constexpr std::uint8_t kErased = 0xFF;

// Sets bytes[at - offset] when the zone offset at lies among bytes.
void Put(std::span<std::uint8_t> bytes, std::uint64_t offset, std::uint64_t at, std::uint8_t value) {
  // Testing at >= offset first keeps the unsigned subtraction from wrapping.
  if (at >= offset && at - offset < bytes.size()) bytes[static_cast<std::size_t>(at - offset)] = value;
}

}  // namespace

std::uint64_t ZoneByteBase(const tgZoneInfo& zone) {
  // Begin goes through uint32 so that a set top bit is not sign-extended, and is doubled in 64
  // bits: 0x80000000 in a word zone gives 0x100000000.
  return std::uint64_t{static_cast<std::uint32_t>(zone.Begin)} * (zone.WordMode ? 2u : 1u);
}

std::vector<std::uint64_t> NoVerifyOffsets(const CBasicInfo& chip, int zone) {
  std::vector<std::uint64_t> out;
  if (!chip.Rules.Has(ChipRule::SsNoVerify) || zone < 0 || zone > 2) return out;
  const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(zone)];
  const std::uint64_t base = ZoneByteBase(z);
  std::string_view rest = chip.NoVerifyText;
  for (std::size_t n = 0; !rest.empty() && n < kMaxNoVerifyAddresses; ++n) {
    const auto comma = rest.find(',');
    // With base 0x100 and Size 0x80, "110,1FF" yields only 0x10, since 0xFF lies past the zone.
    // Skipped items still count towards the limit.
    if (auto a = ParseHexNumber(rest.substr(0, comma)); a && *a >= base && *a - base < static_cast<std::uint64_t>(z.Size))
      out.push_back(*a - base);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return out;
}

bool ChipRewritesZone(const CBasicInfo& chip, int zone) {
  if (zone < 0 || zone >= kZoneCount) return false;
  const ChipRules& rules = chip.Rules;
  // ChipZoneBytes returns early when this is false, so a rule added there needs its zones listed
  // here too.
  return (rules.Has(ChipRule::OtpSector) && zone == 1) || (rules.Has(ChipRule::Mb95fSecret) && zone <= 1) ||
         (rules.Has(ChipRule::M30626) && zone == 2) || rules.Has(ChipRule::Pic24);
}

void ChipZoneBytes(const CBasicInfo& chip, int zone, std::uint64_t offset, std::span<std::uint8_t> bytes) {
  if (!ChipRewritesZone(chip, zone) || bytes.empty()) return;
  const ChipRules& rules = chip.Rules;
  const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(zone)];
  // The bit is set by OR, so the other seven keep the buffer's value: 0xFE goes out as 0xFF, 0x10
  // as 0x11.
  if (rules.Has(ChipRule::OtpSector) && zone == 1 && kOtpLockOffset >= offset && kOtpLockOffset - offset < bytes.size())
    bytes[kOtpLockOffset - offset] |= kOtpLockBit;
  if (rules.Has(ChipRule::Mb95fSecret) && zone <= 1) {
    // The security byte is zone 3's Begin, a byte address of the chip.
    const std::uint64_t security = static_cast<std::uint32_t>(chip.Zone[3].Begin), base = ZoneByteBase(z);
    if (security >= base) Put(bytes, offset, security - base, static_cast<std::uint8_t>(chip.Zone[3].InitMaskValue));
  } else if (rules.Has(ChipRule::M30626) && zone == 2 && z.Size >= 2) {
    // A zone of 0x1000 bytes has this byte at offset 0xFFE; the Size test above keeps the
    // subtraction from going negative.
    Put(bytes, offset, static_cast<std::uint64_t>(z.Size) - 2, kErased);
  }
  if (rules.Has(ChipRule::Pic24))
    for (std::uint64_t at = offset + (6 - offset % 4) % 4; at - offset < bytes.size(); at += 4) Put(bytes, offset, at, kErased);
}

void ProjectZoneBytes(const CBasicInfo& chip, int zone, std::uint64_t offset, std::span<std::uint8_t> bytes) {
  ChipZoneBytes(chip, zone, offset, bytes);
  // Runs last, so a listed address ends up erased even where a chip rule has just set it.
  for (std::uint64_t at : NoVerifyOffsets(chip, zone)) Put(bytes, offset, at, kErased);
}

std::optional<int> ZoneBlankValue(const tgZoneInfo& zone) {
  if (zone.Option.find(kBlankValueWord) == std::string::npos) return zone.InitMaskValue;
  int value = 0;
  if (ParseBlankValue(zone.Option, &value) < 0) return std::nullopt;
  return value;
}

// The whole option must match; "WriteOnly" with further text counts as readable.
bool OptionReadsBack(std::string_view option) { return option != kWriteOnly; }

bool ZoneReadsBack(const tgZoneInfo& zone) { return OptionReadsBack(zone.Option); }

}  // namespace fb
