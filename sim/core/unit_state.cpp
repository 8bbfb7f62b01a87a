/*
 * Builds a simulated programmer's state, resets it as a power-up does, and turns it into lines of
 * key=value text and back. Saving runs through WriteState, which streams the small values itself
 * and hands the large memories to a BlockWriter. Loading goes the other way in two steps:
 * BoundedKeys checks sizes and splits the text into a key map, then ReadState fills a UnitState
 * from that map. The order matters, since ReadState does not check the lengths of the values it
 * decodes. One table of bounds serves both the load and StateBoundProblem, so a caller can learn
 * before saving what a load would refuse.
 */
#include "sim/core/unit_state.h"

#include <algorithm>
#include <map>
#include <new>
#include <set>
#include <sstream>

#include "sim/core/block_file.h"
#include "sim/core/hex_text.h"
#include "sim/core/state_file.h"

namespace fb::sim {

// Fields that UnitConfig does not carry keep the defaults of UnitState, so the socket starts as a
// default SocketState and the version block stays empty.
UnitState UnitState::FromConfig(const UnitConfig& config) {
  UnitState s;
  s.modelName = config.modelName;
  s.bootName = config.bootName;
  s.onlineVersion = config.onlineVersion;
  s.offlineVersion = config.offlineVersion;
  s.board = config.board;
  s.socketMode = config.socketMode;
  s.flashId = config.flashId;
  s.unitText = config.unitText;
  s.cf.sectors = config.cfSectors;
  // The whole EEPROM starts at 0xFF; the byte at offset 0 is then overwritten, so the fill has to
  // come first.
  s.eeprom.assign(kEepromSize, 0xFF);
  s.eeprom[0] = 0xC2;  // a boot image is in place
  // Runs last because it derives bootMode from bootName, which must be set by then.
  s.PowerCycle();
  return s;
}

// Clears what the host downloaded or switched on. The EEPROM, flash, socket, contacts, card,
// control3, overcurrent and the buzz counters are not touched here.
void UnitState::PowerCycle() {
  // A model with a boot name answers with it after power-up; one without goes straight to its
  // model name.
  bootMode = !bootName.empty();
  algorithmPresent = false;
  led = 0;
  cpuHeld = false;
  ramLoaded = false;
  ram.clear();
  algorithmCode.clear();
  blockLoad.clear();
  powerPinBlock.clear();
  chipParams.clear();
  chipPowered = false;
  powerOnData.clear();
  // The firmware the flash holds starts.
  AdoptFlashedFirmware(*this);
}

// The result is kVersionBlockSize bytes long in both branches: a stored block is cut or padded
// with zeros to that size, and an empty one is replaced by text made from the two version numbers.
std::vector<std::uint8_t> UnitState::VersionBlock() const {
  if (!versionBlock.empty()) {
    std::vector<std::uint8_t> block = versionBlock;
    block.resize(kVersionBlockSize, 0);
    return block;
  }
  // Tens and units with a dot between: 12 gives "1.2" and 7 gives "0.7". Hundreds are dropped, so
  // 123 gives "2.3".
  auto digits = [](int v) {
    std::string t;
    t += static_cast<char>('0' + (v / 10) % 10);
    t += '.';
    t += static_cast<char>('0' + v % 10);
    return t;
  };
  std::string text = "Briskcut 3300U CV" + digits(onlineVersion) + " Briskcut 3300U SV" +
                     digits(offlineVersion);
  // Each version takes three characters, so the text is 41 bytes long and 87 zero bytes follow it.
  std::vector<std::uint8_t> block(text.begin(), text.end());
  block.resize(kVersionBlockSize, 0);
  return block;
}

namespace {

using Keys = std::map<std::string, std::string, std::less<>>;

// Lines without '=' are skipped, and a key given twice keeps its last value. Only the first '='
// splits, so "A=b=c" is key "A" with value "b=c".
Keys ParseKeys(std::string_view text) {
  Keys keys;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still taken; the text then becomes empty, which ends the
    // loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Lines ended by CR LF lose the CR here, or it would become part of the value.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    keys[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
  }
  return keys;
}

// A single value of a state and the most it carries, in bytes (hex: each byte written as two
// digits), with what a state holds of it; the load refuses a longer value, and the save a state
// that holds one.
struct ValueBound {
  std::string_view key;
  std::size_t bytes;
  bool hex;
  // The size in a UnitState, in bytes rather than in written digits, so that it compares with
  // bytes directly.
  std::size_t (*held)(const UnitState&);
};

// A list of socket pins as its line holds it: at most one number a position, each of a few digits.
constexpr std::size_t kPinListBytes = kSocketPositions * 12;

// One separator between neighbours plus the digits of each number: pins 3 and 12 take 1 + 1 + 2 =
// 4 bytes. An empty list takes none.
std::size_t PinListBytes(const std::vector<int>& pins) {
  std::size_t bytes = pins.empty() ? 0 : pins.size() - 1;
  for (int p : pins) bytes += std::to_string(p).size();
  return bytes;
}

// A key missing from this table is held only to the limits on lines that StateLines applies. Board
// is a fixed array, so its size is a constant and cannot pass its bound.
constexpr ValueBound kValueBounds[] = {
    {"ModelName", kAnsweredTextBytes, false, [](const UnitState& s) { return s.modelName.size(); }},
    {"BootName", kAnsweredTextBytes, false, [](const UnitState& s) { return s.bootName.size(); }},
    {"UnitText", kAnsweredTextBytes, false, [](const UnitState& s) { return s.unitText.size(); }},
    {"VersionBlock", kVersionBlockSize, true, [](const UnitState& s) { return s.versionBlock.size(); }},
    {"Board", 2, true, [](const UnitState&) { return std::size_t{2}; }},
    {"Ram", kControllerRamSize, true, [](const UnitState& s) { return s.ram.size(); }},
    {"Eeprom", kEepromSize, true, [](const UnitState& s) { return s.eeprom.size(); }},
    {"AlgorithmCode", kDataPhaseBytes, true, [](const UnitState& s) { return s.algorithmCode.size(); }},
    {"BlockLoad", kDataPhaseBytes, true, [](const UnitState& s) { return s.blockLoad.size(); }},
    {"PowerPinBlock", kPacketSize - 9, true, [](const UnitState& s) { return s.powerPinBlock.size(); }},
    {"ChipParams", kDataPhaseBytes, true, [](const UnitState& s) { return s.chipParams.size(); }},
    {"PowerOnData", kDataPhaseBytes, true, [](const UnitState& s) { return s.powerOnData.size(); }},
    {"SocketName", kChipTextBytes, false, [](const UnitState& s) { return s.socket.name.size(); }},
    {"SocketFamily", kChipTextBytes, false, [](const UnitState& s) { return s.socket.family.size(); }},
    {"SocketReadMethod", kChipTextBytes, false, [](const UnitState& s) { return s.socket.readMethod.size(); }},
    {"SocketId", kPacketSize - 8, true, [](const UnitState& s) { return s.socket.id.size(); }},
    {"SocketSecret", kPacketSize - 8, true, [](const UnitState& s) { return s.socket.secret.size(); }},
    {"PinsLifted", kPinListBytes, false, [](const UnitState& s) { return PinListBytes(s.pins.lifted); }},
    {"PinsExtra", kPinListBytes, false, [](const UnitState& s) { return PinListBytes(s.pins.extraContacts); }},
};

// Shared by the load and by StateBoundProblem, so both refuse a value in the same words.
std::string ValueProblem(const ValueBound& v, std::size_t bytes) {
  return std::string(v.key) + ": a value of " + std::to_string(bytes) + " bytes, more than it carries (at most " +
         std::to_string(v.bytes) + ")";
}

// A key with each run of digits written as '#': the keys of one kind of line ("CfChunk#").
std::string KeyShape(std::string_view key) {
  std::string shape;
  for (std::size_t i = 0; i < key.size(); ++i) {
    // A digit adds '#' only where a run begins, so "CfChunk12" and "CfChunk7" both become
    // "CfChunk#".
    const bool digit = key[i] >= '0' && key[i] <= '9';
    if (!digit) shape += key[i];
    else if (i == 0 || key[i - 1] < '0' || key[i - 1] > '9') shape += '#';
  }
  return shape;
}

}  // namespace

bool IsUnitFileKey(std::string_view key) {
  // The keys a record is written with: those of a state that has every optional line (a chip with
  // every zone and a defect, the flash and the card written, every fault armed).
  static const std::set<std::string, std::less<>> shapes = [] {
    // Runs once, at the first call, and saves a sample record to learn the keys. A new line in the
    // record is picked up by itself, unless it is written only under a condition that this sample
    // does not meet; then the sample must be extended too.
    UnitState s = UnitState::FromConfig(UnitConfig{});
    s.socket.inserted = true;
    s.socket.defects.badCell = 0;
    for (SocketZone& zone : s.socket.zones) {
      zone.present = true;
      zone.memory = SparseMemory(SparseMemory::kPageSize, 0xFF, false);
      // A 0 differs from the 0xFF the memory was made with, which gives the zone contents to save.
      zone.memory.Set(0, 0);
    }
    s.flash.Program(0, std::vector<std::uint8_t>{0});
    s.cf.Write(0, std::vector<std::uint8_t>{1});
    std::set<std::string, std::less<>> out;
    // The sample has no fault armed, so the fault keys are added from FaultKeys. Generation and
    // the block file's key are not written by SaveUnitRecord and are added by hand.
    for (const auto& [k, value] : ParseKeys(SaveUnitRecord(s, Faults{}, true))) out.insert(KeyShape(k));
    for (const std::string& k : FaultKeys()) out.insert(KeyShape(k));
    out.insert("Generation");
    out.insert(std::string(kBlockFileKey));
    return out;
  }();
  return shapes.contains(KeyShape(key));
}

namespace {

// The keys of a state's text; nullopt, with *why, for a text of more lines or blocks than a state
// holds, or a line or a value longer than any it has, found before a block is read.
std::optional<Keys> BoundedKeys(std::string_view text, std::string* why, const StateBounds& bounds) {
  auto refuse = [&](const std::string& what) -> std::optional<Keys> {
    if (why) *why = what;
    return std::nullopt;
  };
  // Looks at the raw text before the map is built, because ParseKeys would merge repeated keys and
  // copy each value first.
  if (StateLines lines(bounds.lines, kLongestStateLine, IsUnitFileKey); !lines.Take(text))
    return refuse(lines.Problem());
  Keys keys = ParseKeys(text);
  // A hex value may have two characters for each byte it carries: six digits for Board are
  // reported as 3 bytes against a bound of 2.
  for (const ValueBound& v : kValueBounds)
    if (auto it = keys.find(v.key); it != keys.end() && it->second.size() > (v.hex ? 2 : 1) * v.bytes)
      return refuse(ValueProblem(v, v.hex ? it->second.size() / 2 : it->second.size()));
  // The three memories share one limit, so the sum is compared and not each part.
  const std::uint64_t blocks = SocketBlockBytes(keys) + FlashBlockBytes(keys) + CfCard::BlockBytes(keys);
  if (blocks > bounds.blockBytes)
    return refuse("names " + std::to_string(blocks) + " bytes of blocks, more than a state holds (at most " +
                  std::to_string(bounds.blockBytes) + ")");
  return keys;
}

// Reading goes by key, so the order of the lines carries no meaning. Free texts pass through
// LineSafe here and again in ReadState, because ParseKeys ends a value at a line break.
void WriteState(const UnitState& s, std::ostream& out, BlockWriter& blocks) {
  out << "ModelName=" << LineSafe(s.modelName) << "\n"
      << "BootName=" << LineSafe(s.bootName) << "\n"
      << "BootMode=" << s.bootMode << "\n"
      << "OnlineVersion=" << s.onlineVersion << "\n"
      << "OfflineVersion=" << s.offlineVersion << "\n"
      << "VersionBlock=" << ToHex(s.versionBlock) << "\n"
      << "Board=" << ToHex(s.board) << "\n"
      << "Overcurrent=" << int(s.overcurrent) << "\n"
      << "AlgorithmPresent=" << s.algorithmPresent << "\n"
      << "CfPresent=" << s.cfPresent << "\n"
      << "Led=" << s.led << "\n"
      << "Control3=" << s.control3 << "\n"
      << "BuzzCount=" << s.buzzCount << "\n"
      << "LastBuzzA=" << s.lastBuzz[0] << "\n"
      << "LastBuzzB=" << s.lastBuzz[1] << "\n"
      << "CpuHeld=" << s.cpuHeld << "\n"
      << "RamLoaded=" << s.ramLoaded << "\n"
      << "Ram=" << ToHex(s.ram) << "\n"
      << "Eeprom=" << ToHex(s.eeprom) << "\n"
      << "AlgorithmCode=" << ToHex(s.algorithmCode) << "\n"
      << "BlockLoad=" << ToHex(s.blockLoad) << "\n"
      << "PowerPinBlock=" << ToHex(s.powerPinBlock) << "\n"
      << "ChipParams=" << ToHex(s.chipParams) << "\n"
      << "ChipPowered=" << s.chipPowered << "\n"
      << "PowerOnData=" << ToHex(s.powerOnData) << "\n";
  SaveSocketState(s.socket, out, blocks);
  // Programmer flash and socket contacts.
  SaveProgrammerFlash(s.flash, out, blocks);
  SaveSocketPins(s.pins, out);
  // The cast to int matters: a std::uint8_t would be streamed as a character, while 0xF9 has to
  // appear as 249.
  out << "FlashId=" << int(s.flashId) << "\n"
      << "UnitText=" << LineSafe(s.unitText) << "\n";
  s.cf.Save(out, blocks);
  out << "SocketMode=" << (s.socketMode == SocketMode::Match ? "match" : "fixed") << "\n";
}

// Expects keys that passed BoundedKeys. A missing key mostly means a default, while broken hex or
// a part that fails to load rejects the whole state.
std::optional<UnitState> ReadState(const Keys& keys, BlockReader& blocks, const StateBounds& bounds, std::string* why) {
  UnitState s;
  auto str = [&](const char* k) -> std::string {
    auto it = keys.find(k);
    return it == keys.end() ? std::string() : it->second;
  };
  // A missing key and a value ToInt refuses both give the fallback; it is assigned again so that
  // nothing a failed conversion left in v gets through.
  auto num = [&](const char* k, int fallback) {
    int v = fallback;
    auto it = keys.find(k);
    if (it != keys.end() && !ToInt(it->second, v)) v = fallback;
    return v;
  };
  // A missing key counts as success and leaves the vector as it was; only hex that does not decode
  // is a failure.
  auto blob = [&](const char* k, std::vector<std::uint8_t>& out) {
    auto it = keys.find(k);
    return it == keys.end() || FromHex(it->second, out);
  };
  // The key must be there, but its value may be empty.
  if (!keys.count("ModelName")) return std::nullopt;
  s.modelName = LineSafe(str("ModelName"));
  s.bootName = LineSafe(str("BootName"));
  s.socketMode = str("SocketMode") == "match" ? SocketMode::Match : SocketMode::Fixed;
  s.bootMode = num("BootMode", 0) != 0;
  s.onlineVersion = num("OnlineVersion", 0);
  s.offlineVersion = num("OfflineVersion", 0);
  std::vector<std::uint8_t> board;
  if (!blob("VersionBlock", s.versionBlock) || !blob("Board", board) || !blob("Ram", s.ram) ||
      !blob("Eeprom", s.eeprom) || !blob("AlgorithmCode", s.algorithmCode) ||
      !blob("BlockLoad", s.blockLoad) || !blob("PowerPinBlock", s.powerPinBlock) ||
      !blob("ChipParams", s.chipParams) || !blob("PowerOnData", s.powerOnData) ||
      !LoadSocketState(keys, s.socket, blocks, bounds, why))
    return std::nullopt;
  // Programmer flash and socket contacts.
  if (!LoadProgrammerFlash(keys, s.flash, blocks, why)) return std::nullopt;
  if (!LoadSocketPins(keys, s.pins)) return std::nullopt;
  if (!s.cf.Load(keys, blocks, bounds, why)) return std::nullopt;
  s.flashId = static_cast<std::uint8_t>(num("FlashId", 0xF9));
  s.unitText = LineSafe(str("UnitText"));
  s.chipPowered = num("ChipPowered", 0) != 0;
  // Decoded into a vector first because the field is a fixed array. With any other length than two
  // the board bytes stay zero.
  if (board.size() == 2) s.board = {board[0], board[1]};
  s.overcurrent = static_cast<std::uint8_t>(num("Overcurrent", 0));
  s.algorithmPresent = num("AlgorithmPresent", 0) != 0;
  // The fallback is 1, unlike its neighbours, to agree with the member's default of a card in the
  // slot.
  s.cfPresent = num("CfPresent", 1) != 0;
  s.led = num("Led", 0);
  s.control3 = num("Control3", 0);
  s.buzzCount = num("BuzzCount", 0);
  s.lastBuzz = {num("LastBuzzA", 0), num("LastBuzzB", 0)};
  s.cpuHeld = num("CpuHeld", 0) != 0;
  s.ramLoaded = num("RamLoaded", 0) != 0;
  // A short or missing EEPROM is filled up with 0xFF to its full size. The RAM is filled up only
  // when it has contents, so an empty RAM stays empty through a save and a load.
  s.eeprom.resize(kEepromSize, 0xFF);
  if (!s.ram.empty()) s.ram.resize(kControllerRamSize, 0xFF);
  return s;
}

// The text a stream holds. A stream that could not grow holds what came before, with its bad bit
// set rather than an exception: that is a text cut short, never a state.
std::string WholeText(const std::ostringstream& out) {
  if (out.bad()) throw std::bad_alloc();
  return out.str();
}

}  // namespace

// Carries the state alone, without faults or the plugged flag. No bound is checked here;
// StateBoundProblem does that for the caller.
std::string SaveUnitState(const UnitState& state) {
  std::ostringstream out;
  InlineBlocks blocks;
  WriteState(state, out, blocks);
  return WholeText(out);
}

// Gives no reason for a refusal; LoadUnitRecord can, through its why argument.
std::optional<UnitState> LoadUnitState(std::string_view text) {
  InlineBlocks blocks;
  const std::optional<Keys> keys = BoundedKeys(text, nullptr, kStateBounds);
  if (!keys) return std::nullopt;
  return ReadState(*keys, blocks, kStateBounds, nullptr);
}

// Reports the first bound passed, looking at the chip, then the card, then the single values in
// table order.
std::string StateBoundProblem(const UnitState& state, const StateBounds& bounds) {
  if (std::string problem = ChipBoundProblem(ZoneBytes(state.socket), bounds); !problem.empty()) return problem;
  if (std::string problem = CardBoundProblem(state.cf.sectors, bounds); !problem.empty()) return problem;
  for (const ValueBound& v : kValueBounds)
    if (const std::size_t held = v.held(state); held > v.bytes) return ValueProblem(v, held);
  return {};
}

std::string SaveUnitRecord(const UnitState& state, const Faults& faults, bool plugged) {
  InlineBlocks blocks;
  return SaveUnitRecord(state, faults, plugged, blocks);
}

// The faults and the Plugged line join the state's own lines in one flat list of keys, so their
// names must not collide with those of WriteState.
std::string SaveUnitRecord(const UnitState& state, const Faults& faults, bool plugged, BlockWriter& blocks) {
  std::ostringstream out;
  WriteState(state, out, blocks);
  SaveFaults(faults, out);
  out << "Plugged=" << plugged << "\n";
  return WholeText(out);
}

std::optional<UnitRecord> LoadUnitRecord(std::string_view text) {
  InlineBlocks blocks;
  return LoadUnitRecord(text, blocks);
}

// A text without ModelName, or with faults that do not load, is refused with no words put in *why
// here.
std::optional<UnitRecord> LoadUnitRecord(std::string_view text, BlockReader& blocks, std::string* why,
                                         const StateBounds& bounds) {
  const std::optional<Keys> bounded = BoundedKeys(text, why, bounds);
  if (!bounded) return std::nullopt;
  const Keys& keys = *bounded;
  std::optional<UnitState> state = ReadState(keys, blocks, bounds, why);
  if (!state) return std::nullopt;
  UnitRecord record;
  record.state = std::move(*state);
  if (!LoadFaults(keys, record.faults)) return std::nullopt;
  auto plugged = keys.find("Plugged");
  // Only the exact value "0" means unplugged; a record without the line counts as plugged in.
  record.plugged = plugged == keys.end() || plugged->second != "0";
  return record;
}

}  // namespace fb::sim
