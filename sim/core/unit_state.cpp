#include "sim/core/unit_state.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "sim/core/hex_text.h"

namespace fb::sim {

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
  s.eeprom.assign(kEepromSize, 0xFF);
  s.eeprom[0] = 0xC2;  // a boot image is in place
  s.PowerCycle();
  return s;
}

void UnitState::PowerCycle() {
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

std::vector<std::uint8_t> UnitState::VersionBlock() const {
  if (!versionBlock.empty()) {
    std::vector<std::uint8_t> block = versionBlock;
    block.resize(kVersionBlockSize, 0);
    return block;
  }
  auto digits = [](int v) {
    std::string t;
    t += static_cast<char>('0' + (v / 10) % 10);
    t += '.';
    t += static_cast<char>('0' + v % 10);
    return t;
  };
  std::string text = "Briskcut 3300U CV" + digits(onlineVersion) + " Briskcut 3300U SV" +
                     digits(offlineVersion);
  std::vector<std::uint8_t> block(text.begin(), text.end());
  block.resize(kVersionBlockSize, 0);
  return block;
}

namespace {

using Keys = std::map<std::string, std::string, std::less<>>;

Keys ParseKeys(std::string_view text) {
  Keys keys;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    keys[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
  }
  return keys;
}

// The keys of a state's text; nullopt, with *why, for a text of more lines or blocks than a state
// holds, found before a block is read.
std::optional<Keys> BoundedKeys(std::string_view text, std::string* why) {
  auto refuse = [&](const std::string& what) -> std::optional<Keys> {
    if (why) *why = what;
    return std::nullopt;
  };
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (lines > kMaxStateLines)
    return refuse(std::to_string(lines) + " lines, more than a state has (at most " + std::to_string(kMaxStateLines) + ")");
  Keys keys = ParseKeys(text);
  const std::uint64_t blocks = SocketBlockBytes(keys) + FlashBlockBytes(keys) + CfCard::BlockBytes(keys);
  if (blocks > kMaxStateBlockBytes)
    return refuse("names " + std::to_string(blocks) + " bytes of blocks, more than a state holds (at most " +
                  std::to_string(kMaxStateBlockBytes) + ")");
  return keys;
}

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
  out << "FlashId=" << int(s.flashId) << "\n"
      << "UnitText=" << LineSafe(s.unitText) << "\n";
  s.cf.Save(out, blocks);
  out << "SocketMode=" << (s.socketMode == SocketMode::Match ? "match" : "fixed") << "\n";
}

std::optional<UnitState> ReadState(const Keys& keys, BlockReader& blocks, std::string* why) {
  UnitState s;
  auto str = [&](const char* k) -> std::string {
    auto it = keys.find(k);
    return it == keys.end() ? std::string() : it->second;
  };
  auto num = [&](const char* k, int fallback) {
    int v = fallback;
    auto it = keys.find(k);
    if (it != keys.end() && !ToInt(it->second, v)) v = fallback;
    return v;
  };
  auto blob = [&](const char* k, std::vector<std::uint8_t>& out) {
    auto it = keys.find(k);
    return it == keys.end() || FromHex(it->second, out);
  };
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
      !LoadSocketState(keys, s.socket, blocks, why))
    return std::nullopt;
  // Programmer flash and socket contacts.
  if (!LoadProgrammerFlash(keys, s.flash, blocks)) return std::nullopt;
  if (!LoadSocketPins(keys, s.pins)) return std::nullopt;
  if (!s.cf.Load(keys, blocks, why)) return std::nullopt;
  s.flashId = static_cast<std::uint8_t>(num("FlashId", 0xF9));
  s.unitText = LineSafe(str("UnitText"));
  s.chipPowered = num("ChipPowered", 0) != 0;
  if (board.size() == 2) s.board = {board[0], board[1]};
  s.overcurrent = static_cast<std::uint8_t>(num("Overcurrent", 0));
  s.algorithmPresent = num("AlgorithmPresent", 0) != 0;
  s.cfPresent = num("CfPresent", 1) != 0;
  s.led = num("Led", 0);
  s.control3 = num("Control3", 0);
  s.buzzCount = num("BuzzCount", 0);
  s.lastBuzz = {num("LastBuzzA", 0), num("LastBuzzB", 0)};
  s.cpuHeld = num("CpuHeld", 0) != 0;
  s.ramLoaded = num("RamLoaded", 0) != 0;
  s.eeprom.resize(kEepromSize, 0xFF);
  if (!s.ram.empty()) s.ram.resize(kControllerRamSize, 0xFF);
  return s;
}

}  // namespace

std::string SaveUnitState(const UnitState& state) {
  std::ostringstream out;
  InlineBlocks blocks;
  WriteState(state, out, blocks);
  return out.str();
}

std::optional<UnitState> LoadUnitState(std::string_view text) {
  InlineBlocks blocks;
  const std::optional<Keys> keys = BoundedKeys(text, nullptr);
  if (!keys) return std::nullopt;
  return ReadState(*keys, blocks, nullptr);
}

std::string SaveUnitRecord(const UnitState& state, const Faults& faults, bool plugged) {
  InlineBlocks blocks;
  return SaveUnitRecord(state, faults, plugged, blocks);
}

std::string SaveUnitRecord(const UnitState& state, const Faults& faults, bool plugged, BlockWriter& blocks) {
  std::ostringstream out;
  WriteState(state, out, blocks);
  SaveFaults(faults, out);
  out << "Plugged=" << plugged << "\n";
  return out.str();
}

std::optional<UnitRecord> LoadUnitRecord(std::string_view text) {
  InlineBlocks blocks;
  return LoadUnitRecord(text, blocks);
}

std::optional<UnitRecord> LoadUnitRecord(std::string_view text, BlockReader& blocks, std::string* why) {
  const std::optional<Keys> bounded = BoundedKeys(text, why);
  if (!bounded) return std::nullopt;
  const Keys& keys = *bounded;
  std::optional<UnitState> state = ReadState(keys, blocks, why);
  if (!state) return std::nullopt;
  UnitRecord record;
  record.state = std::move(*state);
  if (!LoadFaults(keys, record.faults)) return std::nullopt;
  auto plugged = keys.find("Plugged");
  record.plugged = plugged == keys.end() || plugged->second != "0";
  return record;
}

}  // namespace fb::sim
