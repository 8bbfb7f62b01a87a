#include "fusebay/projects/settings_files.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <system_error>
#include <type_traits>
#include <utility>

#include "base/ini_file.h"
#include "base/paths.h"
#include "base/text.h"
#include "fusebay/common/nand_window.h"

namespace fb {
namespace fs = std::filesystem;
namespace {

template <typename T>
constexpr std::pair<std::int64_t, std::int64_t> RangeOf() {
  return {std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
}

// An integer key that must fit the member's type; anything else leaves the member as it is.
template <typename T>
bool ReadRanged(const IniFile& ini, const OptionKey& k, T& member) {
  const auto [low, high] = RangeOf<T>();
  // Read with two defaults: only a value the file holds gives the same number both times.
  const std::int64_t a = ini.ReadInteger(k.section, k.key, INT64_MIN), b = ini.ReadInteger(k.section, k.key, INT64_MAX);
  if (a != b || a < low || a > high) return false;
  member = static_cast<T>(a);
  return true;
}

constexpr OptionKey kKeys[] = {
    {"Windows", "pnlLeftDragV", &OptionValues::pnlLeftDragV},
    {"Windows", "pnlBottomDragV", &OptionValues::pnlBottomDragV},
    {"Chip", "ChipName", &OptionValues::ChipName},
    {"Chip", "Manufactory", &OptionValues::Manufactory},
    {"OpenSave", "Path", &OptionValues::Path},
    {"HCS301", "Hcs301Up", &OptionValues::Hcs301Up},
    {"HCS301", "Hcs301Hex", &OptionValues::Hcs301Hex},
    {"HCS301", "Hcs301Step", &OptionValues::Hcs301Step},
    {"HCS301", "Hcs301Data", &OptionValues::Hcs301Data},
    {"HCS301", "Hcs301Len", &OptionValues::Hcs301Len},
    {"Setting", "PinsCheck", &OptionValues::PinsCheck},
    {"Setting", "CheckSumConfig", &OptionValues::CheckSumConfig, false},
    {"Setting", "CheckSumIncludeSN", &OptionValues::CheckSumIncludeSN},
    {"Update", "Auto", &OptionValues::AutoUpdate},
    {"MonthUpdate", "Month", &OptionValues::Month},
    {"Project", "Opened", &OptionValues::ProjectOpened},
    {"NAND", "BgnAdr", &OptionValues::NandBgnAdr},
    {"NAND", "EndAdr", &OptionValues::NandEndAdr},
    {"Programmer", "SerialNumber", &OptionValues::ProgrammerSerial},
};

const OptionKey& KeyNamed(std::string_view section, std::string_view key) {
  for (const OptionKey& k : kKeys)
    if (k.section == section && k.key == key) return k;
  return kKeys[0];
}

// A stored number as the NAND window's note shows it: eight hex digits, or the text as it is.
std::string StoredAddress(const IniFile& ini, const char* key, std::uint32_t value, bool read) {
  return read ? HexUpper(value, 8) : ini.Value("NAND", key).value_or("");
}

}  // namespace

std::span<const OptionKey> OptionKeys() { return kKeys; }

bool ReadOptionKey(const IniFile& ini, const OptionKey& k, OptionValues& v) {
  return std::visit(
      [&](auto member) -> bool {
        auto& field = v.*member;
        using T = std::remove_reference_t<decltype(field)>;
        if constexpr (std::is_same_v<T, bool>) {
          // Stored as an integer: any non-zero number is true.
          std::int64_t n = 0;
          if (!ReadRanged(ini, k, n)) return false;
          field = n != 0;
          return true;
        } else if constexpr (std::is_same_v<T, std::string>) {
          // Read with two defaults, as the numbers are: a missing key or non-GBK bytes give either.
          std::string a = ini.ReadText(k.section, k.key, "a"), b = ini.ReadText(k.section, k.key, "b");
          if (a != b) return false;
          field = std::move(a);
          return true;
        } else {
          return ReadRanged(ini, k, field);
        }
      },
      k.member);
}

bool WriteOptionKey(IniFile& ini, const OptionKey& k, const OptionValues& v) {
  return std::visit(
      [&](auto member) -> bool {
        const auto& field = v.*member;
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<T, bool>) {
          return ini.WriteBool(k.section, k.key, field);
        } else if constexpr (std::is_same_v<T, std::string>) {
          if (ini.WriteText(k.section, k.key, field)) return true;
          ini.WriteString(k.section, k.key, "");
          return false;
        } else {
          return ini.WriteInteger(k.section, k.key, field);
        }
      },
      k.member);
}

bool SameOptionKey(const OptionKey& k, const OptionValues& a, const OptionValues& b) {
  return std::visit([&](auto member) { return a.*member == b.*member; }, k.member);
}

void CopyOptionKey(const OptionKey& k, const OptionValues& from, OptionValues& to) {
  std::visit([&](auto member) { to.*member = from.*member; }, k.member);
}

OptionValues ReadOptionFile(const fs::path& file, OptionReadNotes* notes) {
  IniFile ini;
  std::string why;
  std::error_code ec;
  // A missing file reads as empty: every key its default. One that is there but does not read
  // is said.
  if (!ini.Load(file, &why) && fs::exists(file, ec) && notes) notes->unreadable = why;
  OptionValues v;
  for (const OptionKey& k : kKeys) ReadOptionKey(ini, k, v);

  // The NAND window is a pair: both from the file, or both the default.
  OptionValues nand;
  const bool bgnRead = ReadOptionKey(ini, KeyNamed("NAND", "BgnAdr"), nand);
  const bool endRead = ReadOptionKey(ini, KeyNamed("NAND", "EndAdr"), nand);
  const bool stored = ini.Value("NAND", "BgnAdr") || ini.Value("NAND", "EndAdr");
  if (stored && (!NandWindowOffered({v.NandBgnAdr, v.NandEndAdr}) || !bgnRead || !endRead)) {
    if (notes) {
      notes->nandDefaulted = true;
      notes->nandBgn = StoredAddress(ini, "BgnAdr", nand.NandBgnAdr, bgnRead);
      notes->nandEnd = StoredAddress(ini, "EndAdr", nand.NandEndAdr, endRead);
    }
    v.NandBgnAdr = kDefaultNandWindow.BgnAdr;
    v.NandEndAdr = kDefaultNandWindow.EndAdr;
  }

  if (notes && notes->unreadable.empty()) {
    OptionValues counter;
    if (!ReadOptionKey(ini, KeyNamed("HCS301", "Hcs301Data"), counter)) {
      // The counter's section without a counter that reads; else a file damaged where it was.
      const std::vector<std::string> sections = ini.Sections();
      notes->counterUnread =
          std::any_of(sections.begin(), sections.end(), [](const std::string& n) { return IniNamesEqual(n, "HCS301"); });
      if (!notes->counterUnread) notes->damagedLine = ini.FirstUnreadLine();
    }
  }
  return v;
}

ExternValues ReadExternFile(const fs::path& file) {
  IniFile ini;
  ini.Load(file);  // a missing or unreadable file reads as empty: every key its default
  ExternValues v;
  const std::int64_t enabled = ini.ReadInteger("Programmer", "Enabled", v.Enabled);
  if (enabled >= INT_MIN && enabled <= INT_MAX) v.Enabled = static_cast<int>(enabled);
  v.OnlyOne = ini.ReadBool("Programmer", "OnlyOne", v.OnlyOne);
  v.UpdaterName = ini.ReadText("UpdateSoftware", "Name", v.UpdaterName);
  return v;
}

bool WriteOptionFile(const fs::path& file, const OptionValues& v, std::string* error,
                     std::vector<std::string>* problems) {
  IniFile ini;  // the file is recreated, not updated
  for (const OptionKey& k : kKeys) {
    if (k.written && !WriteOptionKey(ini, k, v) && problems)
      problems->push_back(std::string("[") + k.section + "] " + k.key + " has no GBK form");
  }
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  return ini.Save(file, error);
}

fs::path ChooseSettingsFolder(const fs::path& programFolder, bool programFolderWritable,
                              const char* xdgConfigHome, const char* home) {
  if (programFolderWritable) return programFolder;
  // XDG paths must be absolute; the base-directory rules say a relative one is ignored.
  if (xdgConfigHome && *xdgConfigHome == '/') return fs::path(xdgConfigHome) / "fusebay";
  if (home && *home == '/') return fs::path(home) / ".config" / "fusebay";
  return {};
}

fs::path SettingsFolder() {
  fs::path program = ProgramFolder();
  bool writable = ::access(program.c_str(), W_OK) == 0;
  return ChooseSettingsFolder(program, writable, std::getenv("XDG_CONFIG_HOME"),
                              std::getenv("HOME"));
}

fs::path OptionFileToRead(const fs::path& settingsFolder, const fs::path& programFolder, bool programFolderWritable) {
  const fs::path own = settingsFolder / kOptionFile;
  std::error_code ec;
  if (settingsFolder.empty() || (!fs::exists(own, ec) && !programFolderWritable && settingsFolder != programFolder))
    return programFolder / kOptionFile;
  return own;
}

fs::path SettingsFileToRead(const fs::path& settingsFolder, const char* name) {
  std::error_code ec;
  if (!settingsFolder.empty() && fs::exists(settingsFolder / name, ec)) return settingsFolder / name;
  return ProgramFolder() / name;
}

int CurrentMonth() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_mon + 1;
}

}  // namespace fb
