#pragma once
// The two settings files: "Option.ini", read when the main window is created and rewritten when
// it closes, and "Extern.prm", only read. Texts are UTF-8 here and GBK in the files. A missing
// file, section or key, or a value that does not read, gives the key's default.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/ini_file.h"

namespace fb {

inline constexpr const char* kOptionFile = "Option.ini";
inline constexpr const char* kExternFile = "Extern.prm";

struct OptionValues {
  bool pnlLeftDragV = true;    // [Windows]
  bool pnlBottomDragV = true;
  std::string ChipName;        // [Chip]
  std::string Manufactory;
  std::string Path;            // [OpenSave] the file dialogs' folder
  bool Hcs301Up = true;        // [HCS301]
  bool Hcs301Hex = false;
  int Hcs301Step = 0;
  int Hcs301Data = 0;
  int Hcs301Len = 0;
  bool PinsCheck = true;       // [Setting]
  bool CheckSumConfig = true;  // read only
  bool CheckSumIncludeSN = true;
  bool AutoUpdate = true;      // [Update] Auto
  int Month = 0;               // [MonthUpdate]
  std::string ProjectOpened;   // [Project] Opened
  std::uint32_t NandBgnAdr = 0;         // [NAND]
  std::uint32_t NandEndAdr = 0x7FFFFF;
  std::string ProgrammerSerial;         // [Programmer] SerialNumber: the one last in use
};

struct ExternValues {
  int Enabled = 1;                              // [Programmer]
  bool OnlyOne = false;
  std::string UpdaterName = "FusebaysUpdate.exe";  // [UpdateSoftware] Name
};

// What reading Option.ini found that the user must hear of: the file there but unreadable, a
// counter that did not read (or a damaged file without one), a NAND window the Program Range
// dialog could not give (read as a pair: reversed, empty or past 16 MB; both take the default).
struct OptionReadNotes {
  std::string unreadable;       // why the file, which is there, could not be read
  bool counterUnread = false;   // [HCS301] Hcs301Data is there (or its section) and does not read
  std::size_t damagedLine = 0;  // no counter, and this line (from 1) is none of a settings file
  bool nandDefaulted = false;   // the stored window (below, as stored) gave way to the default
  std::string nandBgn, nandEnd;
};

OptionValues ReadOptionFile(const std::filesystem::path& file, OptionReadNotes* notes = nullptr);
ExternValues ReadExternFile(const std::filesystem::path& file);

// The keys of Option.ini, in the order a new file gets them, with the member each fills.
struct OptionKey {
  const char* section;
  const char* key;
  std::variant<bool OptionValues::*, int OptionValues::*, std::uint32_t OptionValues::*,
               std::string OptionValues::*>
      member;
  bool written = true;  // CheckSumConfig is only read
};
std::span<const OptionKey> OptionKeys();
// The key's value in ini into v; false (v's value kept) when it is missing or does not read.
bool ReadOptionKey(const IniFile& ini, const OptionKey& key, OptionValues& v);
// v's value into ini; a text with no GBK form is written empty and false returned.
bool WriteOptionKey(IniFile& ini, const OptionKey& key, const OptionValues& v);
bool SameOptionKey(const OptionKey& key, const OptionValues& a, const OptionValues& b);
void CopyOptionKey(const OptionKey& key, const OptionValues& from, OptionValues& to);

// Recreates the file from the values (CheckSumConfig is not written), atomically. A text with no
// GBK form is written empty and named in *problems; the write itself fails only when the file
// cannot be replaced (*error says why).
bool WriteOptionFile(const std::filesystem::path& file, const OptionValues& values,
                     std::string* error = nullptr, std::vector<std::string>* problems = nullptr);

// Where the settings live: the program folder when it can be written, else
// $XDG_CONFIG_HOME/fusebay ($HOME/.config/fusebay without it), so an installed copy still keeps
// its settings. An empty result means there is no such place.
std::filesystem::path ChooseSettingsFolder(const std::filesystem::path& programFolder,
                                           bool programFolderWritable, const char* xdgConfigHome,
                                           const char* home);
// The same for this process: the program folder, its writability and the environment.
std::filesystem::path SettingsFolder();
// A file the program ships but the user may replace ("Extern.prm"): the one in the settings
// folder, else the program folder's.
std::filesystem::path SettingsFileToRead(const std::filesystem::path& settingsFolder,
                                         const char* name);
// "Option.ini" to read: the settings folder's; where there is none and the settings go elsewhere
// because the program folder cannot be written, the program folder's (an installation's own).
std::filesystem::path OptionFileToRead(const std::filesystem::path& settingsFolder,
                                       const std::filesystem::path& programFolder, bool programFolderWritable);

// The month of today's date, 1 to 12 (local time).
int CurrentMonth();

}  // namespace fb
