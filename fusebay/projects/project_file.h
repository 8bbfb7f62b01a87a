#pragma once
// The project file (".opj"): an initialisation file holding the chip, the remembered dialog
// states, the operation list, the serial-number, checksum and data-source settings, the
// description, the password hash and the buffer's CRC. The buffer's bytes lie beside it in ".oda"
// files sharing its base name.
//
// A project is outside input: a value that does not read, or lies outside what the program can
// use, gives the key's default.

#include <array>
#include <filesystem>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ini_file.h"
#include "fusebay/common/operation_codes.h"
#include "fusebay/projects/form_option.h"

namespace fb {

inline constexpr const char* kProjectExtension = ".opj";
// The bytes by which the longest name of a project's other files ("x_sn0.oda") passes its
// project file's ("x.opj"): a name is refused where it is typed when those would not fit.
inline constexpr std::size_t kProjectNameReserve = sizeof("_sn0.oda") - sizeof(".opj");

// The dialog records a project keeps, in writing order, with their section prefix. A record that
// older projects lack keeps the chip's defaults for every key a project does not hold.
struct ProjectRecordSection {
  FormOptionIndex index;
  const char* prefix;
  bool missingKeepsDefault = false;
};
inline constexpr std::array<ProjectRecordSection, 12> kProjectRecords{{
    {foProgram, "ProgramForm"},
    {foProgramSetup, "ProgramSetupForm"},
    {foRead, "ReadForm"},
    {foErase, "EraseForm"},
    {foBlank, "BlankForm"},
    {foVerify, "VerifyForm"},
    {foAutoInc, "AutoIncForm"},
    {foLoadOption, "LoadOptionForm"},
    {foProgramGuide, "ProgramGuid"},
    {foSelect, "SlectChip"},
    {foSetting, "Setting"},
    // The PLD program dialog's choices, "Encrypt chip" among them.
    {foProgramPLD, "ProgramPLDForm", true},
}};

// How the data file was opened through the load dialog, which a Reload after the project's Open
// makes again: the format (its place in the dialog: binary, Intel HEX, OTP, S-record, Tektronix,
// extended Tektronix, POF), the load style, the clear mode, the report box, and the start fields
// as typed (a word zone's fields show them doubled once loaded).
struct ProjectDataFileOpen {
  static constexpr int kFormats = 7, kStyles = 9, kClearModes = 4;
  int format = 0;
  int style = 0;
  int clear = 1;
  bool report = true;
  std::string bufferStart, fileStart;
};

// Everything of a project apart from the dialog records.
struct ProjectValues {
  bool pnlLeftDragV = true;  // [Windows]
  bool pnlBottomDragV = true;
  std::string ChipName;  // [Chip]
  std::string Manufactory;
  std::string Path;  // [OpenSave] the data file last opened
  // [OpenSave] how it was opened; none in older projects (Reload then goes by the dialog's
  // remembered states and the file's extension) and none for a file the load dialog does not read.
  std::optional<ProjectDataFileOpen> PathOpenedWith;
  bool SnExist = false;  // [AutoINC]
  bool UseUserDll = false;
  std::string UserDllName;
  std::string InitFile;
  // [AutoINC] The project numbers from InitFile as it names it, a file the user named, shared by
  // whoever numbers from it. Written only when set: without it (every earlier project) the
  // project numbers from its own file (ProjectSnFile), wherever the project now lies.
  bool SharedInitFile = false;
  OperationCodes OperationList = EmptyOperationList();  // [Operation] Index0..31
  // [Secrity] The password as a salted hash (see project_key.h); empty: no password. Written
  // only when set.
  std::string KeyHash;
  // [Secrity] Key: the scrambled password of older projects. Read only, never written.
  std::string LegacyKey;
  std::string Description;
  std::optional<std::string> Crc;  // nullopt: the file has no CRC key
  // [Secrity] Checks of what the CRC does not cover, written by this program; older projects lack
  // them. KeyCRC: the check of KeyHash, written with it. FuseCRC: the fuses of a chip whose
  // data are a fuse map, as its file holds them (0 or 1 each), set by the caller.
  std::optional<std::string> KeyCrc;
  std::optional<std::string> FuseCrc;
  bool PinsCheck = true;           // [Setting]
  bool CheckSumIncludeSN = true;
  bool CheckSumConfig = true;  // read only
  bool UseExtern = false;      // [ExternDataSource]
  std::string ExternDSName;    // written only with UseExtern

  static OperationCodes EmptyOperationList();
};

// The base name of a project: its path up to the last "." of the file name (the whole path when
// the file name has none). Dots in folder names are kept.
std::filesystem::path ProjectBaseName(const std::filesystem::path& project);
// base + "_" + zone + ".oda" (zone 0 to 3): a zone's data file, or the fuse map of a PLD chip.
std::filesystem::path ProjectZoneFile(const std::filesystem::path& project, int zone);
// base + "_sn0.oda": the built-in serial number's initial value.
std::filesystem::path ProjectSnFile(const std::filesystem::path& project);
// The initial-value file the project at that path numbers from: InitFile when it is shared, else
// its own file.
std::filesystem::path ProjectInitFile(const std::filesystem::path& project, const ProjectValues& values);

// The project file's document: the keys in their writing order. A text that cannot be stored
// (no GBK form, a line break) is named in *problems and the document is refused (nullopt), so a
// save never leaves a project that reads back differently.
std::optional<IniFile> BuildProjectFile(const ProjectValues& values, const FormOptionSet& records,
                                        std::vector<std::string>* problems = nullptr);

// Every key apart from the dialog records; defaults where a key is missing or does not read.
ProjectValues ReadProjectValues(const IniFile& ini);
// The records: each name the record already holds (the chip's defaults) is looked up.
// A missing or unusable key gives false for states (true in the settings record), "" for texts
// and 0 for combo indexes; in a record older projects lack, the chip's default.
void ReadProjectRecords(const IniFile& ini, FormOptionSet& records);

// The stored CRC text against the buffer's, both without surrounding blanks. A project without
// CRC never matches.
bool ProjectCrcMatches(const std::optional<std::string>& stored, std::string_view computed);
// A check text of the CRC's form ("12 AB 00 FF") over bytes.
std::string ProjectCheckText(std::span<const std::uint8_t> bytes);
// Whether the project file is whole as every save leaves it: its [Secrity] section holds the CRC
// key (a file cut before it lost its password too), and a key check that is there matches the
// key. A project that fails is damaged and is not opened.
bool ProjectFileWhole(const ProjectValues& values);

// A plug-in or data-source name as a project stores it, made a bare name inside its folder: a full
// path with a drive letter and backslashes gives its last component. nullopt when nothing usable
// is left ("..", an empty name, a NUL).
std::optional<std::string> ProjectLibraryName(std::string_view stored);

}  // namespace fb
