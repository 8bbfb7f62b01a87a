// The zone operations: program, read, blank check and verify of one zone, by the protocol chosen
// for the zone's opcode, with the chip-family exceptions the catalogue's keywords switch on.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "fusebay/link/basic_comm.h"
#include "fusebay/link/hcs301_serial.h"
#include "fusebay/link/option_text.h"
#include "fusebay/link/sha1_transform.h"
#include "fusebay/link/zone_bytes.h"

namespace fb {

namespace {

// DS28E01 zone 3 below this base is the secret's, written by nobody.
constexpr unsigned kDs28e01FirstBase = 0x88;
// DS2460 zone 3: three secrets and the selector from offset 8.
constexpr std::uint32_t kDs2460Offset = 8;
constexpr unsigned kDs2460Bytes = 25;
constexpr int kDs2460ReadBytes = 8;

bool ValidZone(int zone) { return zone >= 0 && zone < kZoneCount; }
// The CYPSOC's zone 1 is not read, blank-checked or verified.
bool CypsocSkips(const CBasicInfo& chip, int zone) { return chip.Rules.Has(ChipRule::Cypsoc) && zone == 1; }

// The zone offset of a transfer's first byte at start + base: callers give the zone's first byte
// address as base, plus, for a configuration item, where the item lies.
std::uint64_t ZoneOffsetOf(const tgZoneInfo& z, unsigned start, unsigned base) {
  const std::uint64_t first = std::uint64_t{start} + base, zoneBase = ZoneByteBase(z);
  return first >= zoneBase ? first - zoneBase : start;
}

}  // namespace

ErrorCode CBasicComm::ProgramZone(unsigned start, unsigned length, const std::uint8_t* source, int zone,
                                  IProgress* bar, unsigned base) {
  if (!ValidZone(zone)) return ec::BadRequest;
  const CBasicInfo& chip = Chip();
  if (ZoneWriteSkipped(zone, base)) {
    if (chip.Rules.Has(ChipRule::Ds2460) && zone == 3 && bar) bar->AddProgress(chip.Zone[3].Size);
    return ec::Ok;
  }
  if (chip.Rules.Has(ChipRule::Ds28e01Mac))
    return ProgramDs28e01(zone, static_cast<std::uint32_t>(ZoneOffsetOf(chip.Zone[static_cast<std::size_t>(zone)], start, base)),
                          length, bar);
  std::array<std::uint8_t, kDs2460Bytes> secrets{};
  SecretWipe wipe(secrets);
  if (chip.Rules.Has(ChipRule::Ds2460) && zone == 3) {
    if (!app_.zones || !app_.zones->GetData(3, kDs2460Offset, kDs2460Bytes, secrets.data())) return ec::BadRequest;
    source = secrets.data();
    length = kDs2460Bytes;
  }
  if (!source) return ec::BadRequest;

  const auto first = static_cast<std::uint32_t>(ZoneOffsetOf(chip.Zone[static_cast<std::size_t>(zone)], start, base));
  // A counting HCS301 gets the counter's number or nothing: any other would be counted as it. A
  // write that passes the counter's words by takes no number.
  const Hcs301SettingsGroup& counter = app_.options->Hcs301Settings;
  const bool serialWords = chip.Rules.Has(ChipRule::Hcs301) && zone == 3 && Hcs301SerialMeets(counter, first, length);
  const bool counted = serialWords && counter.Hcs301On;
  if (counted && (!app_.zones || !Hcs301SerialInBuffer(*app_.zones, counter))) return ec::Hcs301SerialMissing;
  if (serialWords && !counted)
    if (ErrorCode r = PassHcs301Serial()) return r;

  // Bytes the chip gets otherwise (the counter's number, a zone the chip rewrites) go from a copy:
  // the caller's buffer stays as it is. It may hold secrets.
  const bool copy = counted || ChipRewritesZone(chip, zone);
  std::vector<std::uint8_t> bytes = copy ? std::vector<std::uint8_t>(source, source + length) : std::vector<std::uint8_t>{};
  SecretWipe wipeBytes(bytes);
  if (copy) {
    if (counted)
      if (ErrorCode r = TakeHcs301Serial(first, bytes)) return r;
    ChipZoneBytes(chip, zone, first, bytes);
    source = bytes.data();
  }
  const auto slot = static_cast<std::size_t>(zone);
  return ProtocolFor(choice_.Program[slot]).WriteRange(zone, start, length, source, bar, base);
}

std::optional<std::uint8_t> CBasicComm::Ds2460Selector() {
  std::uint8_t selector = 0;
  if (!app_.zones || !app_.zones->GetData(3, kDs2460Offset + kDs2460Bytes - 1, 1, &selector)) return std::nullopt;
  return selector;
}

bool CBasicComm::ZoneWriteSkipped(int zone, unsigned base) {
  if (!ValidZone(zone)) return false;
  const CBasicInfo& chip = Chip();
  // The secret at the start of a DS28E01's zone 3 goes with every write; it is no write itself.
  if (chip.Rules.Has(ChipRule::Ds28e01Mac)) return zone == 3 && base < kDs28e01FirstBase;
  // A DS2460 gets its secrets only together with the one chosen for use.
  if (chip.Rules.Has(ChipRule::Ds2460) && zone == 3) {
    const std::optional<std::uint8_t> selector = Ds2460Selector();
    if (selector && *selector == 0) return true;
  }
  return rules_.ApplyUnusedZones(zone, 0, 0, nullptr) == 1;
}

ErrorCode CBasicComm::TakeHcs301Serial(std::uint32_t first, std::vector<std::uint8_t>& bytes) {
  Hcs301SettingsGroup& s = app_.options->Hcs301Settings;
  auto number = static_cast<std::uint32_t>(s.Hcs301Data);
  const Hcs301After after = [&s](std::uint32_t n) { return NextHcs301Serial(n, s.Hcs301Step, s.Hcs301Hex); };
  // On disk before the chip can take it, so that no kill, restart or other copy gives it again.
  app_.options->Hcs301NotKept.clear();
  if (hcs301Keeper_ && !hcs301Keeper_(s, number, after, &app_.options->Hcs301NotKept)) return ec::Hcs301CounterNotKept;
  // The file counts on from here whatever follows: the counter does too, so that it still stands
  // where the file last had it and the next chip takes the file's number.
  const std::uint32_t next = after(number);
  s.Hcs301Data = static_cast<int>(next);
  hcs301Given_ = Hcs301Given{.number = number, .counted = true, .next = next};
  const std::vector<std::uint8_t> serial = Hcs301SerialBytes(number, s.Hcs301Len, s.Hcs301Up);
  for (std::size_t i = 0; i < serial.size(); ++i) {
    const std::uint64_t at = kHcs301SerialOffset + i;
    if (at >= first && at - first < bytes.size()) bytes[at - first] = serial[i];
  }
  // The next number must fit the zone, or the next chip would repeat this one's.
  if (!PutHcs301Serial(*app_.zones, next, s)) return ec::SnBeforeProgram;
  return ec::Ok;
}

ErrorCode CBasicComm::PassHcs301Serial() {
  Hcs301SettingsGroup& s = app_.options->Hcs301Settings;
  // Words that hold no number the counter gives are the user's.
  const std::optional<std::uint32_t> held = app_.zones ? Hcs301SerialIn(*app_.zones, s) : std::nullopt;
  if (!held) return ec::Ok;
  auto next = static_cast<std::uint32_t>(s.Hcs301Data);
  // A number behind the counter was given or passed by: the counter never comes back to it.
  if (Hcs301CountReaches(next, *held, s.Hcs301Step, s.Hcs301Hex)) {
    const Hcs301After past = [&s, held](std::uint32_t standing) {
      return Hcs301CountReaches(standing, *held, s.Hcs301Step, s.Hcs301Hex) ? NextHcs301Serial(*held, s.Hcs301Step, s.Hcs301Hex)
                                                                              : standing;
    };
    std::uint32_t standing = next;
    app_.options->Hcs301NotKept.clear();
    if (hcs301Keeper_ && !hcs301Keeper_(s, standing, past, &app_.options->Hcs301NotKept))
      return ec::Hcs301CounterNotKept;
    next = past(standing);
    s.Hcs301Data = static_cast<int>(next);
  }
  hcs301Given_ = Hcs301Given{.number = *held, .counted = false, .next = next};
  return ec::Ok;
}

bool CBasicComm::FollowHcs301Counter() {
  if (!hcs301Follower_ || !app_.zones || !Chip().Rules.Has(ChipRule::Hcs301)) return false;
  Hcs301SettingsGroup& s = app_.options->Hcs301Settings;
  // Zone 3 holding the counter's number is the counter's to move, also with the counter off.
  const bool inBuffer = Hcs301SerialInBuffer(*app_.zones, s);
  if (!s.Hcs301On && !inBuffer) return false;
  const std::optional<std::uint32_t> filed = hcs301Follower_(s);
  if (!filed || *filed == static_cast<std::uint32_t>(s.Hcs301Data)) return false;
  s.Hcs301Data = static_cast<int>(*filed);
  if (inBuffer) static_cast<void>(PutHcs301Serial(*app_.zones, *filed, s));
  return true;
}

ErrorCode CBasicComm::ReadZone(unsigned start, int length, std::uint8_t* destination, int zone,
                               IProgress* bar, int base) {
  if (!ValidZone(zone)) return ec::BadRequest;
  const CBasicInfo& chip = Chip();
  if (chip.Rules.Has(ChipRule::Ds2460) && zone == 3) length = kDs2460ReadBytes;
  if (CypsocSkips(chip, zone)) return ec::Ok;
  return ProtocolFor(choice_.Read[static_cast<std::size_t>(zone)]).ReadRange(zone, start, length, destination, bar, base);
}

ErrorCode CBasicComm::BlankCheckZone(int start, int length, tgBlankResult* list, int zone, IProgress* bar,
                                     bool stopAtFirst, int base) {
  if (!ValidZone(zone) || !list) return ec::BadRequest;
  const CBasicInfo& chip = Chip();
  if (CypsocSkips(chip, zone)) return ec::Ok;
  const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(zone)];
  // A value that is not a number is the catalogue's error, not a reason to check against 0.
  const std::optional<int> blank = ZoneBlankValue(z);
  if (!blank) return ec::BadRequest;
  list->BlankValue = *blank;
  return ProtocolFor(choice_.Read[static_cast<std::size_t>(zone)])
      .BlankCheckRange(zone, start, length, list, bar, stopAtFirst, base);
}

bool CBasicComm::ZoneVerifySkipped(int zone) {
  if (!ValidZone(zone)) return false;
  const CBasicInfo& chip = Chip();
  if (chip.Rules.Has(ChipRule::Hr6p67Config) && zone == 3) {
    // These configuration states cannot be read back.
    std::uint8_t state = 0;
    if (app_.zones && app_.zones->GetData(3, 1, 1, &state) && ((state & 7) == 4 || (state & 7) == 5)) return true;
  }
  if (!ZoneReadsBack(chip.Zone[static_cast<std::size_t>(zone)])) return true;
  return CypsocSkips(chip, zone);
}

ErrorCode CBasicComm::VerifyZone(int start, int length, const std::uint8_t* expected, tgVerifyResult* list,
                                 int zone, IProgress* bar, bool stopAtFirst, int base) {
  if (!ValidZone(zone) || !list) return ec::BadRequest;
  const CBasicInfo& chip = Chip();
  if (chip.Rules.Has(ChipRule::Hr6p67Config) && zone == 3) {
    // Without the configuration state it is not known what can be compared.
    std::uint8_t state = 0;
    if (!app_.zones || !app_.zones->GetData(3, 1, 1, &state)) return ec::BadRequest;
  }
  if (ZoneVerifySkipped(zone)) return ec::Ok;
  if (!expected || length < 0) return ec::BadRequest;
  // Compared with what the chip got for these bytes.
  std::vector<std::uint8_t> bytes;
  if (ChipRewritesZone(chip, zone)) {
    bytes.assign(expected, expected + length);
    ChipZoneBytes(chip, zone, ZoneOffsetOf(chip.Zone[static_cast<std::size_t>(zone)], static_cast<unsigned>(start),
                                           static_cast<unsigned>(base)),
                  bytes);
    expected = bytes.data();
  }
  return ProtocolFor(choice_.Read[static_cast<std::size_t>(zone)])
      .VerifyRange(zone, start, length, expected, list, bar, stopAtFirst, base);
}

}  // namespace fb
