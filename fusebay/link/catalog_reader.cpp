/*
 * Turns the chip catalogue and the algorithm files on disk into the current chip record. A load
 * scans index.dvx for the chip's length and offset, cuts that slice out of data.dvf, applies its
 * tag/value pairs, derives the zone sizes and then reads the header of the algorithm file the
 * record names. The order matters, because later steps use fields that earlier ones set. All of it
 * works on a copy of the record and of the window options, which replace the live ones only after
 * the last step succeeds.
 */
#include "fusebay/link/catalog_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "fusebay/common/app_context.h"
#include "fusebay/common/nand_window.h"
#include "base/paths.h"
#include "base/text.h"
#include "fusebay/link/protocol_choice.h"

namespace fb {

// LoadChip and ReadAlgorithmHeader reset this to Ok on entry. FindInIndex and ParseChipRecord
// write it only on failure, so after they succeed it still holds what an earlier call left.
ErrorCode CatalogError = 0;

namespace {
namespace fs = std::filesystem;

// Whole-file reads are bounded far above any real catalogue, so a stray huge file cannot exhaust
// memory.
constexpr std::uintmax_t kMaxIndexFile = 256u << 20;
constexpr std::uintmax_t kMaxAlgorithmFile = 16u << 20;
// Zone 0 is cut down to a window only above this span; a NAND chip of exactly 0x1000000 addresses
// is still loaded whole.
constexpr std::uint64_t kNandWindowSpan = 0x1000000;

// The cast matters where char is signed: GBK bytes from 0x80 up would be negative there and would
// be trimmed as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsLineBreak(std::string_view s) { return s == "\n" || s == "\r" || s == "\r\n"; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A run of NUL-terminated strings, none longer than maxLength bytes.
class StringReader {
 public:
  enum class Got { String, End, Bad };

  StringReader(std::string_view bytes, std::size_t maxLength) : bytes_(bytes), max_(maxLength) {}

  // Bad: no NUL within the limit or before the end of the bytes.
  Got Next(std::string_view& out) {
    if (pos_ >= bytes_.size()) return Got::End;
    const char* start = bytes_.data() + pos_;
    // One byte more than the limit is searched, so that a string of exactly max_ bytes still finds
    // its NUL. With a limit of 4, "abcd" passes and a five-byte string gives Bad.
    std::size_t window = std::min(bytes_.size() - pos_, max_ + 1);
    const void* nul = std::memchr(start, 0, window);
    if (!nul) return Got::Bad;
    std::size_t length = static_cast<std::size_t>(static_cast<const char*>(nul) - start);
    // The result is a view into the reader's bytes and lives only as long as they do. An empty
    // string is a String of length 0, not End.
    out = std::string_view(start, length);
    pos_ += length + 1;
    return Got::String;
  }

  // The next string where a tag is expected: line-break strings there are passed over.
  Got NextTag(std::string_view& out) {
    // Only tag positions skip line breaks. A value that is itself a line break must be kept by
    // Next, or every later tag and value would change places.
    Got got;
    while ((got = Next(out)) == Got::String && IsLineBreak(out)) {
    }
    return got;
  }

  // The next n raw bytes; false when fewer remain.
  bool Raw(std::size_t n, std::string_view& out) {
    // Comparing with the remainder instead of adding n to pos_ keeps a huge n from wrapping. pos_
    // never passes the size, so the subtraction cannot wrap either.
    if (bytes_.size() - pos_ < n) return false;
    out = bytes_.substr(pos_, n);
    pos_ += n;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t max_;
  std::size_t pos_ = 0;
};
using Got = StringReader::Got;

// A decimal number as C's atol reads it, except that the whole value must be the number: blanks
// around, an optional sign, digits; an empty value reads as 0. Values are 32-bit; those above
// INT32_MAX wrap, because addresses are unsigned.
bool ToNumber(std::string_view s, int& out) {
  s = Trim(s);
  if (s.empty()) {
    out = 0;
    return true;
  }
  bool negative = s.front() == '-';
  if (s.front() == '-' || s.front() == '+') s.remove_prefix(1);
  // A lone sign ends here as an empty text. Ten digits hold 4294967295 and keep v far from
  // overflowing 64 bits; leading zeros count towards the ten.
  if (s.empty() || s.size() > 10) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (negative) {
    if (v > 0x80000000ull) return false;
    // Negated in 64 bits, because 2147483648 has no positive int to negate.
    out = static_cast<int>(-static_cast<std::int64_t>(v));
  } else {
    if (v > 0xFFFFFFFFull) return false;
    // 4294967295 is stored as -1; code that needs the address casts back to std::uint32_t, as
    // FinishZones does.
    out = static_cast<int>(static_cast<std::uint32_t>(v));
  }
  return true;
}

// Numbers from 1 up are true; 0, negative numbers and an empty value are false. 2147483648 and
// above wrap to negative in ToNumber and so read as false.
bool ToFlag(std::string_view s, bool& out) {
  int v = 0;
  if (!ToNumber(s, v)) return false;
  out = v >= 1;
  return true;
}

// Hexadecimal without prefix, blanks around allowed, at most 32 bits.
bool ToHex(std::string_view s, std::uint32_t& out) {
  s = Trim(s);
  // Unlike ToNumber, an empty text is an error here, so a hex list with nothing between two commas
  // fails.
  if (s.empty() || s.size() > 8) return false;
  std::uint32_t v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  out = v;
  return true;
}

// Calls item(text) for each ","-separated item; stops and fails when item fails.
template <class F>
bool ForEachItem(std::string_view text, F item) {
  while (true) {
    std::size_t comma = text.find(',');
    // Without a comma, substr takes the whole rest, so even an empty text yields one empty item.
    // Callers that accept an empty list must test for it first.
    if (!item(text.substr(0, comma))) return false;
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// Hex list into bytes from entry 0 on; the low eight bits of each item are stored.
bool HexList(std::string_view text, std::uint8_t* out, int capacity, int& count) {
  // Entries past the last item keep what they held, and items before a bad one are already stored
  // when the list fails. An item "1FF" is stored as 0xFF.
  count = 0;
  return ForEachItem(text, [&](std::string_view item) {
    std::uint32_t v = 0;
    if (count >= capacity || !ToHex(item, v)) return false;
    out[count++] = static_cast<std::uint8_t>(v & 0xFF);
    return true;
  });
}

bool DecimalList(std::string_view text, int* out, int capacity, int& count) {
  count = 0;
  if (text.empty()) return true;
  return ForEachItem(text, [&](std::string_view item) {
    // The room is tested before count++ picks the slot. Empty items count as 0, so "5,,7" gives 5,
    // 0, 7.
    return count < capacity && ToNumber(item, out[count++]);
  });
}

// Every other character (positions 0, 2, 4, ...) as a signed 8-bit code.
bool CharList(std::string_view text, int* out, int capacity, int& count) {
  // Rounds down: seven bytes give three entries, from positions 0, 2 and 4. Bytes from 0x80 up
  // become negative, so 0xFF is stored as -1.
  count = static_cast<int>(text.size() / 2);
  if (count > capacity) return false;
  for (int i = 0; i < count; ++i) out[i] = static_cast<signed char>(text[static_cast<std::size_t>(2 * i)]);
  return true;
}

bool ToText(std::string_view gbk, std::string& out) { return GbkToUtf8(gbk, out); }

// Names of files that lie in a catalogue folder: empty, or a bare name inside it.
bool ToFileName(std::string_view gbk, std::string& out) {
  std::string name;
  // The check runs on the converted text, the form FolderFile later appends to the folder. The
  // target changes only once the name has passed.
  if (!ToText(gbk, name) || (!name.empty() && !IsBareName(name))) return false;
  out = std::move(name);
  return true;
}

// The last n characters of a UTF-8 text (the whole text when shorter).
std::string LastChars(const std::string& utf8, int n) {
  std::size_t pos = utf8.size();
  for (int i = 0; i < n && pos > 0; ++i) {
    // Stepping on over the UTF-8 continuation bytes (10xxxxxx) lands on a lead byte, so the cut
    // never splits a character.
    --pos;
    while (pos > 0 && (static_cast<unsigned char>(utf8[pos]) & 0xC0) == 0x80) --pos;
  }
  return utf8.substr(pos);
}

// ID patterns: groups cut at ";" (a group keeps its ";"), two characters per entry, "x" for a
// wildcard hex digit.
bool ParseIdPatterns(std::string_view text, tgDevice& d) {
  // Only the first IdCount patterns count, and in each only the first Count entries; what lies
  // beyond may still be the previous chip's, since the record starts as a copy.
  d.IdCount = 0;
  text = Trim(text);
  while (text.size() > 1) {
    std::size_t semicolon = text.find(';');
    std::string_view group = semicolon == std::string_view::npos ? text : text.substr(0, semicolon + 1);
    text.remove_prefix(group.size());
    if (d.IdCount >= kMaxIdPatterns) return false;
    tgIdPattern& pattern = d.Ids[static_cast<std::size_t>(d.IdCount)];
    int n = 0;
    // Stops before an unpaired last character, which is the kept ";" when the digits are even:
    // "12xA;" gives 0x12 and 0x100A. An odd digit before the ";" is paired with it and fails.
    for (std::size_t i = 0; i + 1 < group.size(); i += 2) {
      if (n >= kMaxIdBytes) return false;
      char a = LowerAscii(group[i]), b = LowerAscii(group[i + 1]);
      int hi = HexDigit(a), lo = HexDigit(b);
      // The wildcard flags lie above the byte value, so both fit one int: "x5" is 0x1005, "5x" is
      // 0x150 and "xx" is 0x1100.
      int entry;
      if (a == 'x' && b == 'x') entry = kIdHighWildcard | kIdLowWildcard;
      else if (a == 'x' && lo >= 0) entry = kIdHighWildcard + lo;
      else if (b == 'x' && hi >= 0) entry = kIdLowWildcard + hi * 16;
      else if (hi >= 0 && lo >= 0) entry = hi * 16 + lo;
      else return false;
      pattern.Bytes[static_cast<std::size_t>(n++)] = entry;
    }
    pattern.Count = n;
    ++d.IdCount;
  }
  return true;
}

// Switches on the chip options that the rules of a key word name.
void AddChipOptions(const ChipRules& rules, ChipOptionsGroup& options) {
  // Or-ed in, because tags 21 and 104 both call this and the second key must not undo the first.
  // Parse clears these six options before the first tag.
  options.EraseBeforeID |= rules.Has(ChipRule::EraseBeforeId);
  options.IAPLock |= rules.Has(ChipRule::IapLock);
  options.PowerOnlyOneTime |= rules.Has(ChipRule::PowerOnlyOneTime);
  options.NoPowerOnInProcedure |= rules.Has(ChipRule::NoPowerOnInProcedure);
  options.OldPICStyle |= rules.Has(ChipRule::OldPicStyle);
  options.NANDFLASH |= rules.Has(ChipRule::NandFlash);
}

// The main-window members one record sets; committed together with the record.
struct WindowMembers {
  ChipOptionsGroup options;
  PowerOnParameterGroup powerOn;
};

// Applies the tag/value pairs of one data.dvf record.
class RecordParser {
 public:
  RecordParser(CBasicInfo& rec, ChipOptionsGroup& options, ILinkHost* host)
      : r_(rec), options_(options), host_(host) {}

  bool Parse(std::string_view record) {
    // The options start as a copy of the previous chip's, so what only a key word or adapter tag
    // can switch on is cleared first. Record fields are not: a tag the record leaves out keeps the
    // copied value.
    options_.EraseBeforeID = options_.IAPLock = options_.PowerOnlyOneTime = false;
    options_.NoPowerOnInProcedure = options_.OldPICStyle = options_.NANDFLASH = false;
    options_.AdapterName.clear();
    StringReader in(record, kMaxCatalogString);
    while (true) {
      std::string_view tagText, value;
      Got got = in.NextTag(tagText);
      if (got == Got::End) {
        // The rules depend on several texts together, so they wait until the last tag is in.
        // FinishZones, which runs next, already asks them.
        r_.UpdateRules();
        return true;
      }
      int tag = 0;
      if (got == Got::Bad || !ToNumber(tagText, tag)) return false;
      if (in.Next(value) != Got::String) return false;
      if (!Apply(tag, value)) return false;
    }
  }

 private:
  bool Apply(int tag, std::string_view v) {
    // Each zone owns 16 tags from 32 on, of which the first eight are its fields. Tag 53 is 21
    // past the start: zone 21 / 16 = 1, field 21 % 16 = 5, its Begin.
    if (tag >= 32 && tag < 32 + 16 * kZoneCount && (tag - 32) % 16 < 8)
      return ApplyZone(r_.Zone[static_cast<std::size_t>((tag - 32) / 16)], (tag - 32) % 16, v);
    if (tag >= 115 && tag <= 122) {
      std::string name;
      if (!ToText(v, name)) return false;
      // Tags 115 to 122 list chip names and 123 to 130 the adapters that go with them. If tag 117
      // equals ChipName, the choice is 3, and tag 125 (125 - 122 = 3) supplies the adapter. The
      // name must precede its adapter in the record, and ChipName must be set before parsing.
      if (name == r_.ChipName) adapterChoice_ = tag - 114;
      return true;
    }
    if (tag >= 123 && tag <= 130) {
      std::string text;
      if (!ToText(v, text)) return false;
      if (adapterChoice_ == tag - 122) options_.AdapterName = std::move(text);
      return true;
    }
    int count = 0;
    switch (tag) {
      case 17: return ToText(v, r_.Family);
      case 18: return ToText(v, r_.ChipType);
      case 19: return ToText(v, r_.Maker);
      case 20: return ToText(v, r_.IdText) && ParseIdPatterns(v, r_);
      case 21: {
        if (!ToText(v, r_.SpecialKey)) return false;
        // The options come from the words this record names, not from a key kept from before.
        AddChipOptions(RulesFor({.specialKey = r_.SpecialKey}), options_);
        int mode = SpeedNoticeMode(r_.SpecialKey);
        // The mode is -1 when the key names no speed. Without a host the notice is dropped and
        // parsing goes on.
        if (mode >= 0 && host_) host_->ShowSpeedNotice(mode);
        return true;
      }
      case 22:
        if (!ToFileName(v, r_.ConfigFile)) return false;
        r_.HasConfigFile = !r_.ConfigFile.empty();
        return true;
      case 23: return ToFileName(v, r_.DefaultFile);
      case 96: return ToFlag(v, r_.NoRetry);
      case 97: return ToFlag(v, r_.Tag97Flag);
      // The same text is stored twice because DefaultBlockSizes may replace ReadBlockSize later,
      // while the raw field keeps the catalogue's figure.
      case 98: return ToNumber(v, r_.ReadBlockSize) && ToNumber(v, r_.ReadBlockSizeRaw);
      case 99: return ToNumber(v, r_.WriteBlockSize) && ToNumber(v, r_.WriteBlockSizeRaw);
      case 100: return ToNumber(v, r_.AddressWidth);
      case 101: return ToFlag(v, r_.Tag101Flag);
      case 102: return ToFlag(v, r_.ProgramZerosBeforeErase);
      case 103: return ToFlag(v, r_.RecommendVerify);
      case 104:
        if (!ToText(v, r_.SpecialKey2)) return false;
        AddChipOptions(RulesFor({.specialKey2 = r_.SpecialKey2}), options_);
        return true;
      case 105: return ToText(v, r_.NoVerifyText);
      case 106: return ToFlag(v, r_.NoInnerFlashTarget);
      case 107: return ToFlag(v, r_.NoCardTarget);
      case 112: return ToText(v, r_.DefaultFileZone);
      case 113:
        if (!ToText(v, r_.EraseParamText)) return false;
        // An empty text clears just byte 0. It must not reach HexList, which would refuse its one
        // empty item.
        r_.EraseParam[0] = 0;
        return v.empty() || HexList(v, r_.EraseParam.data(), kEraseParamBytes, count);
      case 131: return ToFileName(v, r_.AlgorithmFile);
      case 132: return ToText(v, r_.Adapter);
      case 144: return ToText(v, r_.Tag144Text);
      case 145: return ToText(v, r_.Tag145Text);
      case 146:
        // DecimalList writes only the entries it finds, so a shorter list would otherwise leave
        // pins of the previous chip behind it.
        r_.ExemptPins.fill(0);
        return ToText(v, r_.ExemptPinText) &&
               DecimalList(v, r_.ExemptPins.data(), kMaxExemptPins, r_.ExemptPinCount);
      case 147: return ToFlag(v, r_.Tag147Flag);
      case 162: {
        std::string key;
        if (!ToText(v, key)) return false;
        // These three characters are what UpdateSendChipParams compares with the power-on opcode.
        r_.ChipParamKey = LastChars(key, 3);
        return true;
      }
      // The first two bytes are the length of what follows, low byte first, as
      // CBasicComm::SendChipParameters reads them: a list starting "04,00" announces four bytes.
      case 167: return v.empty() || HexList(v, r_.ChipParams.data(), kChipParamBytes, count);
      default: return true;  // tags this program does not use
    }
  }

  static bool ApplyZone(tgZoneInfo& z, int field, std::string_view v) {
    switch (field) {
      case 0:
        if (!ToText(v, z.Name)) return false;
        // The name alone decides whether a zone exists. FinishZones gives a zone without one the
        // size 0, whatever its addresses.
        z.Present = !z.Name.empty();
        return true;
      case 1: return ToFlag(v, z.WordMode);
      case 2: return ToFlag(v, z.WordCount);
      case 3: return ToNumber(v, z.InitMaskValue);
      case 4: return ToNumber(v, z.InitBits);
      case 5: return ToNumber(v, z.Begin);
      case 6: return ToNumber(v, z.End);
      default: return ToText(v, z.Option);
    }
  }

  CBasicInfo& r_;
  ChipOptionsGroup& options_;
  ILinkHost* host_;
  int adapterChoice_ = 0;
};

// The NAND window and the zone sizes, after the pairs. False for zones no buffer can hold.
bool FinishZones(CBasicInfo& r, ChipOptionsGroup& options, NandRangeGroup nand) {
  options.NandWindowed = false;
  options.NandWindowRefused.reset();
  tgZoneInfo& z0 = r.Zone[0];
  auto begin0 = static_cast<std::uint32_t>(z0.Begin), end0 = static_cast<std::uint32_t>(z0.End);
  // Counted in 64 bits, so that 0 to 0xFFFFFFFF gives 0x100000000 and not 0. A reversed zone
  // counts as 0 and gets no window.
  std::uint64_t span0 = end0 >= begin0 ? std::uint64_t{end0} - begin0 + 1 : 0;
  if (options.NANDFLASH && span0 > kNandWindowSpan) {
    options.NandRealEnd = end0;
    // A window the chip cannot hold (reversed, or past its end) would lose the chip or program
    // nothing: the default takes its place, and the window is told to keep it.
    if (!NandWindowWithin(nand, end0)) {
      options.NandWindowRefused = nand;
      nand = kDefaultNandWindow;
    }
    z0.Begin = static_cast<int>(nand.BgnAdr);
    z0.End = static_cast<int>(nand.EndAdr);
    // Zone 1 holds 64 addresses for each 2048 of zone 0, so its range must follow the window. A
    // window of 0x800 to 0x17FF gives 2048 / 2048 * 64 = 64 up to 6144 / 2048 * 64 - 1 = 191.
    std::int64_t spareBegin = std::int64_t{nand.BgnAdr} / 2048 * 64;
    std::int64_t spareEnd = (std::int64_t{nand.EndAdr} + 1) / 2048 * 64 - 1;
    r.Zone[1].Begin = static_cast<int>(static_cast<std::uint32_t>(spareBegin));
    r.Zone[1].End = static_cast<int>(static_cast<std::uint32_t>(spareEnd));
    options.NandWindowed = true;
  }
  // Must come before the loop, which then sets the zone's size to 0.
  if (r.Rules.Has(ChipRule::Hcs301)) r.Zone[0].Present = false;
  for (tgZoneInfo& z : r.Zone) {
    auto begin = static_cast<std::uint32_t>(z.Begin), end = static_cast<std::uint32_t>(z.End);
    std::uint64_t scale = z.WordMode ? 2 : 1;
    // Word zones take two bytes per address: Begin 0x10 and End 0x1F give Base 0x20 and Size 0x20.
    z.Base = static_cast<int>(static_cast<std::uint32_t>(begin * scale));
    if (!z.Present) {
      z.Size = 0;
      continue;
    }
    if (end < begin) return false;
    std::uint64_t size = (std::uint64_t{end} - begin + 1) * scale;
    // The size must fit an int. The second test refuses a present zone whose byte address was cut
    // to 32 bits for Base above.
    if (size > 0x7FFFFFFF || std::uint64_t{begin} * scale > 0xFFFFFFFF) return false;
    z.Size = static_cast<int>(size);
  }
  // A block size of 0 is accepted here, because DefaultBlockSizes fills it in later.
  return r.ReadBlockSize >= 0 && r.WriteBlockSize >= 0;
}

void DefaultBlockSizes(CBasicInfo& r) {
  // Needs the power-on opcode, so the algorithm header must have been read before this runs.
  bool oldProtocol = ProtocolOf(r.Opcode[kOpPowerOn]) == WireProtocol::Old;
  bool small = static_cast<std::uint32_t>(r.Zone[0].End) <= 0x7FFFF;
  int fallback = (oldProtocol || small) ? 1024 : 32768;
  if (r.ReadBlockSize == 0) r.ReadBlockSize = fallback;
  if (r.WriteBlockSize == 0) r.WriteBlockSize = fallback;
  if (oldProtocol) {
    // Applies to sizes from the catalogue, as the fallback is 1024 with this protocol: 4096
    // becomes 1984, while 2048 stays.
    if (r.WriteBlockSize > 2048) r.WriteBlockSize = 1984;
    if (r.ReadBlockSize > 2048) r.ReadBlockSize = 1984;
  }
}

bool FindPowerOnParameter(const CBasicInfo& r, PowerOnParameterGroup& powerOn) {
  // -1 stands for no such zone, which is no error. The first zone whose option holds the word
  // decides, and a range there that cannot be read fails the whole load.
  powerOn.PowerOnZone = -1;
  for (int k = 0; k < kZoneCount; ++k) {
    const std::string& option = r.Zone[static_cast<std::size_t>(k)].Option;
    if (option.find(kPowerOnParameter) == std::string::npos) continue;
    powerOn.PowerOnZone = k;
    return ParsePowerOnParameter(option, powerOn);
  }
  return true;
}

bool AppendPin(tgOvInfor& h, int list, std::string_view v) {
  // Each tag adds one pin, so a list grows by repeating its tag, up to eight times. The counts
  // must be zeroed before a header is read.
  int& count = h.PowerPinCounts[static_cast<std::size_t>(list)];
  if (count >= kMaxPowerPins) return false;
  return ToNumber(v, h.PowerPins[static_cast<std::size_t>(list)][static_cast<std::size_t>(count++)]);
}

bool ApplyHeaderTag(int tag, std::string_view v, tgOvInfor& h) {
  // Tags 32 to 48 are opcode slots 0 to 16. Tag 37 would be slot 5, kOpProgram1, but is passed
  // over; that opcode comes from kTagProgram1Opcode instead.
  if (tag >= 32 && tag <= 48) return tag == 37 || ToNumber(v, h.Opcode[static_cast<std::size_t>(tag - 32)]);
  if (tag == kTagProgram1Opcode) return ToNumber(v, h.Opcode[kOpProgram1]);
  if (tag >= 64 && tag <= 80) {
    int raw = 0;
    if (!ToNumber(v, raw)) return false;
    int ms = ScaleTimeout(raw);
    // A time-out of 0, also one that ScaleTimeout rounded down to 0, gets a default: a minute for
    // erase (tag 75), two seconds for the rest.
    if (ms == 0) ms = tag == 64 + kOpErase ? 60000 : 2000;
    h.Timeout[static_cast<std::size_t>(tag - 64)] = ms;
    return true;
  }
  int count = 0;
  switch (tag) {
    case 0: return ToText(v, h.HeaderTag0Text);
    case 1: return ToText(v, h.HeaderTag1Text);
    case 20: return ToText(v, h.HeaderTag20Text);
    case 16: return ToNumber(v, h.PinCount);
    case 17: return ToNumber(v, h.PinOffset);
    case 18: return ToFlag(v, h.PinSideSwap);
    case 19: return ToNumber(v, h.Tag19Value);
    case 96: return AppendPin(h, kPowerPinsKind1, v);
    case 97: return AppendPin(h, kPowerPinsSupply, v);
    case 98: return AppendPin(h, kPowerPinsGround, v);
    case 101: return AppendPin(h, kPowerPinsBcd, v);
    case 99:
      if (h.Tag99Count >= kMaxPowerPins) return false;
      return ToNumber(v, h.Tag99Pins[static_cast<std::size_t>(h.Tag99Count++)]);
    case 100:
      return CharList(v, h.ExemptSocketPins.data(), kMaxExemptSocketPins, h.ExemptSocketPinCount);
    case 112:
      if (h.PinRecordCount >= kMaxPinRecords) return false;
      return CharList(v, h.PinRecords[static_cast<std::size_t>(h.PinRecordCount++)].data(),
                      kPinRecordValues, count);
    case 113: return CharList(v, h.Tag113Values.data(), kTag113Values, count);
    default: return true;
  }
}

// The walk shared by the header reader and the block reader: header pairs up to the code block,
// then the code block, further pairs, and the parameter block, each block inside the file and
// within its limit.
ErrorCode WalkAlgorithm(std::string_view file, tgOvInfor* header, std::string_view* code,
                        std::string_view* params) {
  if (file.size() < kMinAlgorithmFile) return ec::AlgorithmInvalid;
  StringReader in(file, kMaxHeaderString);
  std::string_view s;
  if (in.Next(s) != Got::String || s != kCatalogSignature) return ec::AlgorithmInvalid;
  if (header) {
    // The pin and record tags append, so without this a second header read into the same record
    // would add to the first one's lists.
    header->PowerPinCounts.fill(0);
    header->Tag99Count = 0;
    header->PinRecordCount = 0;
  }
  bool inHeader = true;
  while (true) {
    Got got = in.NextTag(s);
    // The end is accepted between two pairs, so a file with no parameter block, or with neither
    // block, still passes.
    if (got == Got::End) break;
    int tag = 0;
    std::string_view value;
    if (got == Got::Bad || !ToNumber(s, tag) || in.Next(value) != Got::String)
      return ec::AlgorithmInvalid;
    if (tag == kTagCodeBlock || tag == kTagParamBlock) {
      bool isCode = tag == kTagCodeBlock;
      int n = 0;
      std::string_view block;
      std::size_t limit = isCode ? kMaxCodeBlock : kMaxParamBlock;
      // The sign is tested before the casts, which would turn -1 into a huge size. A second code
      // block is refused because inHeader is false by then.
      if (!ToNumber(value, n) || n < 0 || static_cast<std::size_t>(n) > limit ||
          !in.Raw(static_cast<std::size_t>(n), block) || (isCode && !inHeader))
        return ec::AlgorithmInvalid;
      if (isCode) {
        inHeader = false;
        // A view into file, not a copy.
        if (code) *code = block;
        continue;
      }
      if (params) *params = block;
      break;  // nothing after the parameter block is read
    }
    // Pairs after the code block are checked for form but not applied, nor is any pair when the
    // caller wants only the blocks.
    if (inHeader && header && !ApplyHeaderTag(tag, value, *header)) return ec::AlgorithmInvalid;
  }
  if (header) {
    // An opcode of 0 or below means that the algorithm does not offer the operation.
    header->CanErase = header->Opcode[kOpErase] > 0;
    header->CanReadId = header->Opcode[kOpReadId] > 0;
  }
  return ec::Ok;
}

enum class FileRead { Ok, Missing, TooLarge, OutOfRange };

// Reads length bytes from offset, or the whole file when length is negative (up to limit).
FileRead ReadFile(const fs::path& path, std::int64_t offset, std::int64_t length,
                  std::uintmax_t limit, std::string& out) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return FileRead::Missing;
  std::ifstream in(path, std::ios::binary);
  if (!in) return FileRead::Missing;
  in.seekg(0, std::ios::end);
  std::int64_t size = static_cast<std::int64_t>(in.tellg());
  if (size < 0) return FileRead::Missing;
  // Only whole-file reads obey limit. A slice is bounded by the file's size instead, which is why
  // LoadChip can pass a limit of 0.
  if (length < 0) {
    if (static_cast<std::uintmax_t>(size) > limit) return FileRead::TooLarge;
    offset = 0;
    length = size;
  } else if (offset < 0 || offset > size || length > size - offset) {
    return FileRead::OutOfRange;
  }
  out.resize(static_cast<std::size_t>(length));
  in.seekg(offset);
  if (length > 0 && !in.read(out.data(), static_cast<std::streamsize>(length))) return FileRead::Missing;
  return FileRead::Ok;
}

// A file of a catalogue or algorithm folder ("Lib\B3K\"), below the program folder.
std::optional<fs::path> FolderFile(const std::string& folder, std::string_view name) {
  std::string relative = folder;
  if (!relative.empty() && relative.back() != '\\' && relative.back() != '/') relative += '\\';
  relative += name;
  return ProgramPath(relative);
}

}  // namespace

ErrorCode ReadAlgorithmFileBytes(const AppContext& ctx, const std::string& fileName,
                                 std::string& bytes) {
  // The name is tested here as well, since ReadAlgorithmHeader passes on its caller's name, which
  // has not been through ToFileName.
  if (!ctx.options || !IsBareName(fileName)) return ec::AlgorithmMissing;
  auto path = FolderFile(ctx.options->Folders.BinFolder, fileName);
  switch (path ? ReadFile(*path, 0, -1, kMaxAlgorithmFile, bytes) : FileRead::Missing) {
    case FileRead::Ok: return ec::Ok;
    case FileRead::Missing: return ec::AlgorithmMissing;
    default: return ec::AlgorithmInvalid;
  }
}

namespace {

// The algorithm header of a file in the algorithm folder, into header (all or nothing).
ErrorCode ReadHeaderFile(const AppContext& ctx, const std::string& fileName, tgOvInfor& header) {
  std::string bytes;
  if (ErrorCode e = ReadAlgorithmFileBytes(ctx, fileName, bytes)) return e;
  // Starts from the present header, so a tag missing from the file keeps its old value. The
  // caller's header changes only after the whole file has parsed.
  auto work = std::make_unique<tgOvInfor>(header);
  if (ErrorCode e = WalkAlgorithm(bytes, work.get(), nullptr, nullptr)) return e;
  header = *work;
  return ec::Ok;
}

void UpdateSendChipParams(CBasicInfo& r) {
  char hex[16];
  // The key must be "1" and the power-on opcode as two upper-case hex digits: opcode 0x5A needs
  // "15A". An opcode above 0xFF prints longer than the three characters the reader keeps and never
  // matches.
  std::snprintf(hex, sizeof hex, "1%02X", static_cast<unsigned>(r.Opcode[kOpPowerOn]));
  r.SendChipParams = r.ChipParamKey == hex;
}

// One record and its header into the record and window members given (not committed).
ErrorCode ParseRecordInto(const AppContext& ctx, std::string_view record, CBasicInfo& r,
                          WindowMembers& window) {
  // The pairs come first because they name the algorithm file. The header must be in before the
  // last three steps' defaults, which depend on its power-on opcode.
  RecordParser parser(r, window.options, ctx.host);
  if (!parser.Parse(record) || !FinishZones(r, window.options, ctx.options->NandRange))
    return ec::CatalogRecords;
  if (ErrorCode e = ReadHeaderFile(ctx, r.AlgorithmFile, r)) return e;
  UpdateSendChipParams(r);
  DefaultBlockSizes(r);
  if (!FindPowerOnParameter(r, window.powerOn)) return ec::CatalogRecords;
  return ec::Ok;
}

bool HasState(const AppContext* ctx) { return ctx && ctx->state; }

// Parses record into work and, on success only, makes work and its window members current.
bool CommitRecord(CBasicInfo& current, CBasicInfo& work, AppContext& ctx, std::string_view record) {
  // Copies of the live groups, so that members the record does not set carry over unchanged.
  WindowMembers window{ctx.options->ChipOptions, ctx.options->PowerOnParameter};
  if (ErrorCode e = ParseRecordInto(ctx, record, work, window)) {
    CatalogError = e;
    return false;
  }
  current = work;
  ctx.options->ChipOptions = std::move(window.options);
  ctx.options->PowerOnParameter = window.powerOn;
  // The zones were laid out with the default window, so the stored range must say the same.
  if (ctx.options->ChipOptions.NandWindowRefused) ctx.options->NandRange = kDefaultNandWindow;
  return true;
}

}  // namespace

int SpeedNoticeMode(std::string_view specialKey) {
  const ChipRules rules = RulesFor({.specialKey = specialKey});
  // A key that names both speeds gives 0.
  if (rules.Has(ChipRule::Hispeed)) return 0;
  if (rules.Has(ChipRule::Lowspeed)) return 1;
  return -1;
}

bool ParsePowerOnParameter(std::string_view option, PowerOnParameterGroup& range) {
  // The word is cut off by length, not searched for, so it must open the option. A rest of "10-1F"
  // gives 16 and 31; without a dash the second number is empty and the parse fails, leaving the
  // range as it was.
  constexpr std::size_t kPrefix = kPowerOnParameter.size() + 1;  // the word and its blank
  std::string_view rest = option.size() > kPrefix ? option.substr(kPrefix) : std::string_view();
  std::size_t dash = rest.find('-');
  std::string_view first = rest.substr(0, dash);
  std::string_view second = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
  std::uint32_t begin = 0, end = 0;
  if (!ToHex(first, begin) || !ToHex(second, end)) return false;
  range.PowerOnBegin = static_cast<int>(begin);
  range.PowerOnEnd = static_cast<int>(end);
  return true;
}

bool ListContains(std::string_view list, std::string_view word) {
  while (true) {
    std::size_t amp = list.find('&');
    // Compares whole items, case included: "AB&CD" contains "CD" but not "C".
    if (list.substr(0, amp) == word) return true;
    if (amp == std::string_view::npos) return false;
    list.remove_prefix(amp + 1);
  }
}

void SplitList(std::string_view list, std::vector<std::string>& items) {
  std::size_t amp;
  while ((amp = list.find('&')) != std::string_view::npos) {
    // Adds to items without clearing them. Empty items inside the list are kept and one at the end
    // is dropped: "A&&B&" gives "A", "" and "B".
    items.emplace_back(list.substr(0, amp));
    list.remove_prefix(amp + 1);
  }
  if (!list.empty()) items.emplace_back(list);
}

int ScaleTimeout(int value) {
  auto bits = static_cast<std::uint32_t>(value);
  auto count = static_cast<int>(bits & 0xFFFFFF);
  // Bits 24 to 27 select the unit of the low 24 bits, and the result is in milliseconds. With unit
  // 0, 5 means seconds and gives 5000, but 1500 stays 1500. With unit 2, 0x020007D0 is 2000 / 1000
  // = 2.
  switch ((bits >> 24) & 0xF) {
    case 0: return count < 1000 ? count * 1000 : count;
    case 2: return count / 1000;
    case 3: return count / 1000000;
    default: return count;
  }
}

ErrorCode FindInIndexBytes(std::string_view index, const std::string& chipName,
                           const std::string& maker, std::optional<IndexHit>& hit) {
  // An empty hit together with Ok means that the chip is not listed; an error code means that the
  // index itself cannot be read.
  hit.reset();
  StringReader in(index, kMaxCatalogString);
  std::string_view token, value;
  if (in.Next(token) != Got::String || token != kCatalogSignature) return ec::CatalogIndex;
  std::string chip, makerGbk;
  // A name without a GBK form cannot be listed.
  if (!Utf8ToGbk(chipName, chip) || !Utf8ToGbk(maker, makerGbk)) return ec::Ok;
  // Sum of the sizes of all entries passed so far, which is where the next record starts in
  // data.dvf. Every "_SIZE" must therefore be counted, also those of other makers.
  std::int64_t offset = 0;
  // A "_MANU" pair holds for all chips after it until the next one.
  bool makerMatches = false;
  while (true) {
    Got got = in.NextTag(token);
    if (got == Got::String) got = in.Next(value);
    if (got == Got::End) return ec::Ok;
    if (got == Got::Bad) return ec::CatalogIndex;
    if (token == "_MANU") {
      makerMatches = makerGbk.empty() || value == makerGbk;
    } else if (token == "_SIZE") {
      int size = 0;
      if (!ToNumber(value, size) || size < 0) return ec::CatalogIndex;
      offset += size;
    } else if (token == "_CHP" && (chip.empty() || (makerMatches && value == chip))) {
      // An empty chip name takes the first "_CHP" there is, whatever the maker.
      IndexHit found;
      if (!GbkToUtf8(value, found.chipName)) return ec::CatalogIndex;
      std::string_view s;
      do {
        got = in.Next(s);
        if (got == Got::End) return ec::Ok;  // no "_SIZE": not listed after all
        if (got == Got::Bad) return ec::CatalogIndex;
      } while (s != "_SIZE");
      got = in.Next(s);
      if (got == Got::End) return ec::Ok;
      std::int64_t length = 0;
      int size = 0;
      if (got == Got::Bad || !ToNumber(s, size) || size < 0) return ec::CatalogIndex;
      length = size;
      // The first record's size also counts the signature of data.dvf. Only the first entry
      // starts at 0; an offset of 1..14 means a first size below the signature's.
      if (offset == 0) {
        // If the first entry's size is 115 and the signature takes 15 bytes, the record is read
        // from offset 15 with length 100, and the second one starts at 115.
        offset = static_cast<std::int64_t>(kSignatureBytes);
        length -= static_cast<std::int64_t>(kSignatureBytes);
        if (length < 0) return ec::CatalogIndex;
      } else if (offset < static_cast<std::int64_t>(kSignatureBytes)) {
        return ec::CatalogIndex;
      }
      if (offset > 0x7FFFFFFF) return ec::CatalogIndex;
      found.length = static_cast<int>(length);
      found.offset = static_cast<int>(offset);
      hit = std::move(found);
      return ec::Ok;
    }
  }
}

ErrorCode WalkIndexPairs(std::string_view index,
                         const std::function<bool(std::string_view token, std::string_view value)>& pair) {
  StringReader in(index, kMaxCatalogString);
  std::string_view token, value;
  if (in.Next(token) != Got::String || token != kCatalogSignature) return ec::CatalogIndex;
  while (true) {
    Got got = in.NextTag(token);
    if (got == Got::String) got = in.Next(value);
    if (got == Got::End) return ec::Ok;
    if (got == Got::Bad) return ec::CatalogIndex;
    // The callback ends the walk by returning false; that is a normal end and still gives Ok.
    if (!pair(token, value)) return ec::Ok;
  }
}

ErrorCode ParseAlgorithmHeaderBytes(std::string_view file, tgOvInfor& header) {
  // Fills the caller's header directly, so it may be partly changed when the result is not Ok.
  // ReadHeaderFile passes a copy for that reason.
  return WalkAlgorithm(file, &header, nullptr, nullptr);
}

ErrorCode ReadAlgorithmBlocks(std::string_view file, std::string_view& code, std::string_view& params) {
  // Emptied first, so that a block the file lacks comes back empty. Both views point into file,
  // which must outlive them, and count only when the result is Ok.
  code = params = std::string_view();
  return WalkAlgorithm(file, nullptr, &code, &params);
}

bool CBasicInfo::FindInIndex(const std::string& chipName, const std::string& maker, int& length,
                             int& offset) {
  if (!HasState(ctx_)) {
    CatalogError = ec::CatalogIndex;
    return false;
  }
  auto path = FolderFile(ctx_->options->Folders.LibFolder, "index.dvx");
  std::string bytes;
  if (!path || ReadFile(*path, 0, -1, kMaxIndexFile, bytes) != FileRead::Ok) {
    CatalogError = ec::CatalogIndex;
    return false;
  }
  std::optional<IndexHit> hit;
  if (ErrorCode e = FindInIndexBytes(bytes, chipName, maker, hit)) {
    CatalogError = e;
    return false;
  }
  // CatalogError is not touched here. After LoadChip has reset it, false together with Ok means
  // that the chip is not in the index.
  if (!hit) return false;
  ChipName = hit->chipName;
  length = hit->length;
  offset = hit->offset;
  return true;
}

bool CBasicInfo::LoadChip(const std::string& chipName, const std::string& maker) {
  CatalogError = ec::Ok;
  if (!HasState(ctx_)) {
    CatalogError = ec::CatalogIndex;
    return false;
  }
  // Everything happens on a copy, so a failure leaves the current chip whole.
  auto work = std::make_unique<CBasicInfo>(*this);
  // Drops the previous chip's time-outs and pin records, which the new header may not name.
  // Opcodes stay until the header replaces them.
  work->Clear();
  int length = 0, offset = 0;
  if (!work->FindInIndex(chipName, maker, length, offset)) return false;
  auto path = FolderFile(ctx_->options->Folders.LibFolder, "data.dvf");
  std::string record;
  if (!path || ReadFile(*path, offset, length, 0, record) != FileRead::Ok) {
    CatalogError = ec::CatalogRecords;
    return false;
  }
  return CommitRecord(*this, *work, *ctx_, record);
}

bool CBasicInfo::ParseChipRecord(const std::uint8_t* record, int length) {
  if (!HasState(ctx_) || length < 0 || (length > 0 && !record)) {
    CatalogError = ec::CatalogRecords;
    return false;
  }
  // ChipName must already be right, since no tag of the record sets it and the adapter choice
  // compares with it. Unlike LoadChip, this does not call Clear, so time-outs the header leaves
  // out keep their values.
  auto work = std::make_unique<CBasicInfo>(*this);
  return CommitRecord(*this, *work, *ctx_,
                      std::string_view(reinterpret_cast<const char*>(record), static_cast<std::size_t>(length)));
}

bool CBasicInfo::ReadAlgorithmHeader(const std::string& fileName) {
  CatalogError = ec::Ok;
  if (!HasState(ctx_)) {
    CatalogError = ec::AlgorithmMissing;
    return false;
  }
  // Only the tgOvInfor part of the record is replaced; zones, block sizes and texts stay the
  // selected chip's.
  if (ErrorCode e = ReadHeaderFile(*ctx_, fileName, *this)) {
    CatalogError = e;
    return false;
  }
  // The power-on opcode may have changed with the header, and the flag depends on it.
  UpdateSendChipParams(*this);
  return true;
}

}  // namespace fb
