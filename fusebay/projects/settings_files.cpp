#include "fusebay/projects/settings_files.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "base/ini_file.h"
#include "base/paths.h"

namespace fb {
namespace fs = std::filesystem;
namespace {

// An integer key that must fit the member's type; anything else gives the default.
template <typename T>
T ReadRanged(const IniFile& ini, const char* section, const char* key, T def, std::int64_t low,
             std::int64_t high) {
  std::int64_t v = ini.ReadInteger(section, key, def);
  return v < low || v > high ? def : static_cast<T>(v);
}

int ReadInt(const IniFile& ini, const char* section, const char* key, int def) {
  return ReadRanged<int>(ini, section, key, def, INT_MIN, INT_MAX);
}

std::uint32_t ReadU32(const IniFile& ini, const char* section, const char* key, std::uint32_t def) {
  return ReadRanged<std::uint32_t>(ini, section, key, def, 0, UINT32_MAX);
}

IniFile LoadOrEmpty(const fs::path& file) {
  IniFile ini;
  ini.Load(file);  // a missing or unreadable file reads as empty: every key its default
  return ini;
}

}  // namespace

OptionValues ReadOptionFile(const fs::path& file) {
  const IniFile ini = LoadOrEmpty(file);
  OptionValues v;
  v.pnlLeftDragV = ini.ReadBool("Windows", "pnlLeftDragV", v.pnlLeftDragV);
  v.pnlBottomDragV = ini.ReadBool("Windows", "pnlBottomDragV", v.pnlBottomDragV);
  v.ChipName = ini.ReadText("Chip", "ChipName", v.ChipName);
  v.Manufactory = ini.ReadText("Chip", "Manufactory", v.Manufactory);
  v.Path = ini.ReadText("OpenSave", "Path", v.Path);
  v.Hcs301Up = ini.ReadBool("HCS301", "Hcs301Up", v.Hcs301Up);
  v.Hcs301Hex = ini.ReadBool("HCS301", "Hcs301Hex", v.Hcs301Hex);
  v.Hcs301Step = ReadInt(ini, "HCS301", "Hcs301Step", v.Hcs301Step);
  v.Hcs301Data = ReadInt(ini, "HCS301", "Hcs301Data", v.Hcs301Data);
  v.Hcs301Len = ReadInt(ini, "HCS301", "Hcs301Len", v.Hcs301Len);
  v.PinsCheck = ini.ReadBool("Setting", "PinsCheck", v.PinsCheck);
  v.CheckSumConfig = ini.ReadBool("Setting", "CheckSumConfig", v.CheckSumConfig);
  v.CheckSumIncludeSN = ini.ReadBool("Setting", "CheckSumIncludeSN", v.CheckSumIncludeSN);
  v.AutoUpdate = ini.ReadBool("Update", "Auto", v.AutoUpdate);
  v.Month = ReadInt(ini, "MonthUpdate", "Month", v.Month);
  v.ProjectOpened = ini.ReadText("Project", "Opened", v.ProjectOpened);
  v.NandBgnAdr = ReadU32(ini, "NAND", "BgnAdr", v.NandBgnAdr);
  v.NandEndAdr = ReadU32(ini, "NAND", "EndAdr", v.NandEndAdr);
  return v;
}

ExternValues ReadExternFile(const fs::path& file) {
  const IniFile ini = LoadOrEmpty(file);
  ExternValues v;
  v.Enabled = ReadInt(ini, "Programmer", "Enabled", v.Enabled);
  v.OnlyOne = ini.ReadBool("Programmer", "OnlyOne", v.OnlyOne);
  v.UpdaterName = ini.ReadText("UpdateSoftware", "Name", v.UpdaterName);
  return v;
}

bool WriteOptionFile(const fs::path& file, const OptionValues& v, std::string* error,
                     std::vector<std::string>* problems) {
  IniFile ini;  // the file is recreated, not updated
  auto text = [&](const char* section, const char* key, const std::string& value) {
    if (ini.WriteText(section, key, value)) return;
    if (problems) problems->push_back(std::string("[") + section + "] " + key + " has no GBK form");
    ini.WriteString(section, key, "");
  };
  ini.WriteBool("Windows", "pnlLeftDragV", v.pnlLeftDragV);
  ini.WriteBool("Windows", "pnlBottomDragV", v.pnlBottomDragV);
  text("Chip", "ChipName", v.ChipName);
  text("Chip", "Manufactory", v.Manufactory);
  text("OpenSave", "Path", v.Path);
  ini.WriteBool("HCS301", "Hcs301Up", v.Hcs301Up);
  ini.WriteBool("HCS301", "Hcs301Hex", v.Hcs301Hex);
  ini.WriteInteger("HCS301", "Hcs301Step", v.Hcs301Step);
  ini.WriteInteger("HCS301", "Hcs301Data", v.Hcs301Data);
  ini.WriteInteger("HCS301", "Hcs301Len", v.Hcs301Len);
  ini.WriteBool("Setting", "PinsCheck", v.PinsCheck);
  ini.WriteBool("Setting", "CheckSumIncludeSN", v.CheckSumIncludeSN);
  ini.WriteBool("Update", "Auto", v.AutoUpdate);
  ini.WriteInteger("MonthUpdate", "Month", v.Month);
  text("Project", "Opened", v.ProjectOpened);
  ini.WriteInteger("NAND", "BgnAdr", v.NandBgnAdr);
  ini.WriteInteger("NAND", "EndAdr", v.NandEndAdr);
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
