#include "fusebay/mainwindow/chip_load_rules.h"

#include <algorithm>

#include "base/messages.h"
#include "fusebay/link/zone_bytes.h"
#include "platform/pof/pof_file.h"

namespace fb {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

bool ReadHex(std::string_view s, std::uint64_t limit, std::uint64_t& out) {
  if (s.empty()) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * 16 + static_cast<std::uint64_t>(d);
    if (v > limit) return false;
  }
  out = v;
  return true;
}

std::uint32_t ZoneSize(const CBasicInfo& chip, int z) {
  const tgZoneInfo& zone = chip.Zone[static_cast<std::size_t>(z)];
  return zone.Present && zone.Size > 0 ? static_cast<std::uint32_t>(zone.Size) : 0;
}

constexpr std::string_view kRenesasMark = "RENESAS_POPUP";

}  // namespace

bool ParseZoneOffsets(std::string_view text, int& count, std::uint32_t values[4], bool word) {
  std::string_view rest = Trim(text);
  while (!rest.empty() && count < 4) {
    const std::size_t semi = rest.find(';');
    const std::string_view item = Trim(rest.substr(0, semi));
    std::uint64_t v = 0;
    if (!ReadHex(item, 0xFFFFFFFFu, v)) return false;
    if (word) v *= 2;
    if (v > 0xFFFFFFFFu) return false;
    values[count++] = static_cast<std::uint32_t>(v);
    rest = semi == std::string_view::npos ? std::string_view{} : Trim(rest.substr(semi + 1));
  }
  return true;
}

std::vector<std::uint8_t> RenesasProtectValues(std::string_view option) {
  std::vector<std::uint8_t> values;
  if (!option.starts_with(kRenesasMark)) return values;
  std::string_view rest = option.substr(kRenesasMark.size());
  if (!rest.empty()) rest.remove_prefix(1);  // the separator after the word
  while (!rest.empty() && values.size() < 256) {
    const std::size_t comma = rest.find(',');
    std::uint64_t v = 0;
    if (ReadHex(Trim(rest.substr(0, comma)), 0xFF, v)) values.push_back(static_cast<std::uint8_t>(v));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return values;
}

CChipLoadRules::CChipLoadRules(const CBasicInfo& chip, CZoneBuffer& buffer,
                               const std::vector<std::uint8_t>& configDefaults, IUserPrompt& prompt)
    : chip_(chip), buffer_(buffer), defaults_(configDefaults), prompt_(prompt) {}

namespace {

// The offsets of zone z's option text as the old PIC layout reads them (from count 0, values 0);
// false when the text does not read whole.
bool ZoneOffsets(const tgZoneInfo& zone, std::uint32_t (&values)[4]) {
  int count = 0;
  std::fill(std::begin(values), std::end(values), 0u);
  return ParseZoneOffsets(zone.Option, count, values, zone.WordMode != 0);
}

// The ID bytes and the configuration word of an old PIC's configuration zone.
constexpr std::uint32_t kIdBytes = 8, kConfigBytes = 2;
// The bits of the PIC16F62xA's configuration word that the chip does not have (bits 9 to 12): they
// read back set, so the loaded word keeps them set. In the word's first (high) byte.
constexpr std::uint8_t kPic16f62xaUnusedBits = 0x1E;
// The status byte that keeps the A25L016's OTP lock.
constexpr int kOtpStatusZone = 3;
constexpr std::uint32_t kOtpStatusOffset = 1;

}  // namespace

std::uint32_t OldPicConfigWordOffset(const tgZoneInfo& zone3) {
  std::uint32_t offsets[4];
  if (!ZoneOffsets(zone3, offsets) || offsets[1] < offsets[0] + kIdBytes) return kIdBytes;
  const std::uint64_t at = std::uint64_t{offsets[1]} - offsets[0];
  return at + kConfigBytes <= static_cast<std::uint64_t>(std::max(zone3.Size, 0)) ? static_cast<std::uint32_t>(at)
                                                                                    : kIdBytes;
}

ZoneLayout ZonePlaceInFile(const CBasicInfo& chip, int zone, bool binary) {
  ZoneLayout layout;
  if (zone <= 0 || zone >= kZoneCount) return layout;
  // A NAND image is its pages' main bytes from the window's first; the spare bytes, which lie
  // lower in the chip's address space, come after them.
  if (zone == kNandSpareZone && binary && chip.Rules.Has(ChipRule::NandFlash)) {
    layout.kind = ZoneLayout::Kind::Trailing;
    return layout;
  }
  if (zone == 3 && chip.Rules.family == ChipFamily::Lpc900) {
    if (binary) {
      layout.kind = ZoneLayout::Kind::None;
    } else {
      layout.kind = ZoneLayout::Kind::Record;
      layout.pieces[0] = {0, kLpc900ConfigRecord, ZoneSize(chip, 3)};
      layout.pieceCount = 1;
    }
    return layout;
  }
  if (!chip.Rules.Has(ChipRule::OldPicStyle)) return layout;
  std::uint32_t offsets[4];
  layout.readable = ZoneOffsets(chip.Zone[static_cast<std::size_t>(zone)], offsets);
  if (zone == 3) {
    layout.kind = ZoneLayout::Kind::Pieces;
    const std::uint32_t word = OldPicConfigWordOffset(chip.Zone[3]);
    if (offsets[1] >= offsets[0] && word == offsets[1] - offsets[0]) {
      // The file keeps the zone's words in their order, from the ID words to the configuration
      // word: the words between them (the device ID among them) come along.
      layout.pieces[0] = {0, offsets[0], word + kConfigBytes};
      layout.pieceCount = 1;
    } else {
      layout.pieces[0] = {0, offsets[0], kIdBytes};
      layout.pieces[1] = {word, offsets[1], kConfigBytes};
      layout.pieceCount = 2;
    }
  } else {
    layout.kind = ZoneLayout::Kind::FromOffset;
    layout.fileOffset = offsets[0];
  }
  return layout;
}

std::uint32_t ZonesInDataFile(const CBasicInfo& chip) {
  std::uint32_t mask = 1;
  auto meetsAnother = [&](int k) {
    const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(k)];
    const std::uint64_t from = static_cast<std::uint32_t>(z.Base), to = from + ZoneSize(chip, k);
    for (int j = 0; j < kZoneCount; ++j) {
      const tgZoneInfo& other = chip.Zone[static_cast<std::size_t>(j)];
      const std::uint64_t at = static_cast<std::uint32_t>(other.Base), end = at + ZoneSize(chip, j);
      if (j != k && at < end && at < to && from < end) return true;
    }
    return false;
  };
  for (int k = 1; k < kZoneCount; ++k) {
    const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(k)];
    const ZoneLayout::Kind kind = ZonePlaceInFile(chip, k, false).kind;
    bool read = z.Begin > 0 || kind == ZoneLayout::Kind::Record;
    if (kind == ZoneLayout::Kind::Placed) {
      read = read || (ZoneSize(chip, k) > 0 && !meetsAnother(k));
    } else {
      read = read || !z.Option.empty();  // an old PIC's zones that its option texts place
    }
    if (read) mask |= 1u << k;
  }
  return mask;
}

std::optional<std::uint8_t> OtpLockCarried(const CBasicInfo& chip, const CZoneBuffer& buffer, OtpLockWay way) {
  if (!chip.Rules.Has(ChipRule::OtpSector)) return std::nullopt;
  const int sector = buffer.GetBuff_Value_atAdr(1, kOtpLockOffset);
  const int status = buffer.GetBuff_Value_atAdr(kOtpStatusZone, kOtpStatusOffset);
  if (sector < 0 || status < 0) return std::nullopt;
  const int to = way == OtpLockWay::IntoFile ? sector : status;
  const int from = way == OtpLockWay::IntoFile ? status : sector;
  return static_cast<std::uint8_t>((to & ~kOtpLockBit) | (from & kOtpLockBit));
}

std::vector<std::uint8_t> ZoneBytesInFile(const CBasicInfo& chip, const CZoneBuffer& buffer, int zone) {
  std::vector<std::uint8_t> bytes;
  const std::optional<std::uint8_t> sectorByte = OtpLockCarried(chip, buffer, OtpLockWay::IntoFile);
  if (zone != 1 || !sectorByte) return bytes;
  const std::span<const std::uint8_t> sector = buffer.ZoneBytes(1);
  bytes.assign(sector.begin(), sector.end());
  bytes[kOtpLockOffset] = *sectorByte;
  return bytes;
}


std::optional<std::uint32_t> CChipLoadRules::ReportLimit() {
  if (!chip_.Rules.Has(ChipRule::OldPicStyle)) return std::nullopt;
  std::uint32_t limit = 0;
  std::uint32_t offsets[4];
  const tgZoneInfo& z1 = chip_.Zone[1];
  if (!z1.Option.empty()) {
    static_cast<void>(ZoneOffsets(z1, offsets));  // what reads counts
    // A MICROCHIP MCU keeps one data byte per file word.
    const std::uint32_t perByte = chip_.Rules.maker == ChipMaker::Microchip && chip_.Rules.Mcu() ? 2 : 1;
    limit = perByte * static_cast<std::uint32_t>(z1.Size) + offsets[0];
  }
  const tgZoneInfo& z3 = chip_.Zone[3];
  if (!z3.Option.empty()) {
    static_cast<void>(ZoneOffsets(z3, offsets));
    const auto size = static_cast<std::uint32_t>(z3.Size);
    limit = std::max({limit, size + offsets[0], size + offsets[1] - kIdBytes});
  }
  return limit;
}

bool CChipLoadRules::Put(int zone, std::uint32_t offset, std::uint32_t length, const std::uint8_t* bytes) {
  // The rules' bytes belong to the load: like the readers' and the clear's they go into a buffer
  // that Program left read-only, or the next Program would write the file's code with the last
  // file's configuration (or OTP lock). A locked buffer takes no load.
  return buffer_.SetData(zone, offset, length, bytes, !buffer_.GetLocked());
}

ZoneLayout CChipLoadRules::LayoutOf(int zone, bool binary) {
  ZoneLayout layout = ZonePlaceInFile(chip_, zone, binary);
  if (layout.kind == ZoneLayout::Kind::Trailing) spareTrails_ = true;
  return layout;
}

std::string CChipLoadRules::AfterLoad() {
  std::string notice = OtpLockBit();
  otpLockStored_ = false;
  // Bytes past a NAND image's main window are the spare area's: a file meant for the main area
  // alone would overwrite the pages' spare bytes (and bad-block marks) with design bytes.
  if (spareBytes_ > 0) {
    const std::string spare = Txt(T_NandSpareFromFile, {std::to_string(ZoneSize(chip_, 0)), std::to_string(spareBytes_),
                                                        ZoneName(chip_.Zone[kNandSpareZone].Name)});
    notice += (notice.empty() ? "" : "\n\r") + spare;
  }
  spareBytes_ = 0;
  return notice;
}

void CChipLoadRules::LoadBegins() {
  otpLockStored_ = false;
  spareTrails_ = false;
  spareBytes_ = 0;
}

void CChipLoadRules::FileStored(int zone, std::uint32_t offset, std::uint32_t length) {
  if (zone == 1 && offset <= kOtpLockOffset && kOtpLockOffset - offset < length) otpLockStored_ = true;
  if (zone == kNandSpareZone && spareTrails_) spareBytes_ += length;
}

std::string CChipLoadRules::OtpLockBit() {
  // Only a file whose bytes reached the OTP sector's lock byte says anything about the lock.
  if (!chip_.Rules.Has(ChipRule::OtpSector) || !otpLockStored_) return {};
  const std::optional<std::uint8_t> status = OtpLockCarried(chip_, buffer_, OtpLockWay::FromFile);
  const int before = buffer_.GetBuff_Value_atAdr(kOtpStatusZone, kOtpStatusOffset);
  if (!status || before < 0) return {};
  // A lock is for good: the user hears of every change the file makes to it, and of one it could not.
  const bool wasLocked = (before & kOtpLockBit) == 0, locked = (*status & kOtpLockBit) == 0;
  if (wasLocked == locked) return {};
  if (!Put(kOtpStatusZone, kOtpStatusOffset, 1, &*status)) return Txt(T_OtpLockNotTaken);
  return Txt(locked ? T_OtpLockFromFile : T_OtpUnlockFromFile);
}

bool CChipLoadRules::Lpc900Mode(int zone) {
  if (zone != 3 || chip_.Rules.family != ChipFamily::Lpc900) return false;
  // Two zone-3 reads in one dialog: the second takes the file's configuration no more.
  lpc900Last_ = !lpc900Last_;
  return lpc900Last_;
}

void CChipLoadRules::AfterRange(int zone) {
  if (zone == 3) MicrochipMask();
  SunplusBytes();
}

void CChipLoadRules::MicrochipMask() {
  const ChipRules& r = chip_.Rules;
  if (r.maker != ChipMaker::Microchip || !r.Mcu() || r.Has(ChipRule::Pic24)) return;
  const std::span<const std::uint8_t> zone3 = buffer_.ZoneBytes(3);
  // Only what both the zone and its defaults hold is masked.
  const std::size_t n = std::min(zone3.size(), defaults_.size());
  if (n == 0) return;
  std::vector<std::uint8_t> bytes(zone3.begin(), zone3.begin() + static_cast<std::ptrdiff_t>(n));
  for (std::size_t i = 0; i < n; ++i) bytes[i] &= defaults_[i];
  // The configuration word's bits the chip lacks, where the load put the word.
  const std::uint32_t word = OldPicConfigWordOffset(chip_.Zone[3]);
  if (r.Has(ChipRule::Pic16f62xaConfig) && n > word) bytes[word] |= kPic16f62xaUnusedBits;
  static_cast<void>(Put(3, 0, static_cast<std::uint32_t>(n), bytes.data()));
}

void CChipLoadRules::SunplusBytes() {
  if (chip_.Rules.maker != ChipMaker::Sunplus || chip_.Rules.family != ChipFamily::Spmc65) return;
  const std::uint8_t ff[11] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  static_cast<void>(Put(3, 1, 1, ff));
  static_cast<void>(Put(3, 4, 11, ff));
}

void CChipLoadRules::AfterZones() {
  Mb95fSecurityByte();
  RenesasWarning();
}

void CChipLoadRules::Mb95fSecurityByte() {
  if (!chip_.Rules.Has(ChipRule::Mb95fSecret)) return;
  const std::int64_t a = chip_.Zone[3].Begin;
  std::uint8_t byte = 0;
  for (int z = 0; z < 2; ++z) {
    const tgZoneInfo& zone = chip_.Zone[static_cast<std::size_t>(z)];
    if (a < zone.Begin || a > zone.End) continue;
    const int value = buffer_.GetBuff_Value_atAdr(z, a - zone.Begin);
    byte = value < 0 ? 0 : static_cast<std::uint8_t>(value);
    break;
  }
  static_cast<void>(Put(3, 0, 1, &byte));
}

void CChipLoadRules::RenesasWarning() {
  const std::vector<std::uint8_t> values = RenesasProtectValues(chip_.Zone[3].Option);
  if (values.empty()) return;
  const int first = buffer_.GetBuff_Value_atAdr(3, 0);
  if (first >= 0 && std::find(values.begin(), values.end(), static_cast<std::uint8_t>(first)) != values.end()) return;
  const std::string text = chip_.Rules.maker == ChipMaker::Fujitsu
                               ? "Security bit is used as user code memory, you cann't use the security function."
                               : "  The content of the ROM code protect address in your file is not a invalid value,\r\n"
                                 "do you want to continue or stop.";
  prompt_.Ask("Warning", text, PromptButtons::Ok, PromptIcon::Warning);
}

bool CChipLoadRules::LoadPof(const LoadRequest& request, std::uint64_t& taken) {
  // The zones one after another, as the file's data are laid out; read into a copy.
  std::uint32_t place[kZoneCount] = {};
  std::vector<std::uint8_t> layout;
  for (int z = 0; z < kZoneCount; ++z) {
    const std::uint32_t size = z == 0 ? static_cast<std::uint32_t>(std::max(chip_.Zone[0].Size, 0)) : ZoneSize(chip_, z);
    place[z] = static_cast<std::uint32_t>(layout.size());
    const std::span<const std::uint8_t> bytes = buffer_.ZoneBytes(z);
    const std::size_t have = std::min<std::size_t>(size, bytes.size());
    layout.insert(layout.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(have));
    layout.resize(place[z] + std::uint64_t{size}, 0);
  }
  const bool maxII = chip_.Rules.Has(ChipRule::MaxII);
  const std::uint32_t size0 = ZoneSize(chip_, 0), size1 = ZoneSize(chip_, 1), size2 = ZoneSize(chip_, 2);
  ErrorCode result = ec::Ok;
  if (maxII) {
    result = pof::ReadPofUserFlash(request.file, 0, std::span(layout).subspan(place[1], size1));
    if (result == ec::Ok) result = pof::ReadPofUserFlash(request.file, size1, std::span(layout).subspan(place[2], size2));
  }
  std::string message;
  std::uint8_t b = 0;
  if (result == ec::Ok) result = pof::ReadPof(request.file, layout, chip_.ChipName, message, b, &taken);
  // Zone 0 comes from the file start on; that window has to lie inside the layout and the zone.
  const std::uint64_t count = request.BufferStart < size0 ? size0 - request.BufferStart : 0;
  if (result == ec::Ok && (count == 0 || std::uint64_t{request.FileStart} + count > layout.size())) {
    result = ec::FileOutOfZone;
  }
  if (!message.empty()) prompt_.Ask("pof", message, PromptButtons::Ok, PromptIcon::None);
  if (result != ec::Ok) return false;
  bool written = Put(0, request.BufferStart, static_cast<std::uint32_t>(count), layout.data() + request.FileStart);
  for (int z = 1; z < kZoneCount; ++z) {
    const std::uint32_t size = ZoneSize(chip_, z);
    if (size == 0) continue;
    if (z == 3 && maxII) layout[place[3]] = b;
    written = Put(z, 0, size, layout.data() + place[z]) && written;
  }
  return written;
}

}  // namespace fb
