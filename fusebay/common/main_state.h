#pragma once
// The main-window members that the device link, the catalogue, the buffer and the controls read
// and write. The main window owns one MainState; groups and names follow the main window's own.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "fusebay/common/inc_struct.h"
#include "fusebay/common/operation_codes.h"

namespace fb {

struct SettingsGroup {
  bool PinsCheck = true;
  bool CheckSumConfig = true;
  bool CheckSumIncludeSN = true;
  int Month = 0;
  std::array<int, 4> CheckSumZones{};  // 'I' the zone counts in the checksum, 'E' it does not
  bool pnlLeftDragV = true;
  bool pnlBottomDragV = true;
  int ProgrammerEnabled = 1;
  bool ProgrammerOnlyOne = false;
  std::string UpdaterName = "FusebaysUpdate.exe";
};

// Paths are relative to the program folder and end with a backslash.
struct FoldersGroup {
  std::string ModelName;
  std::string LastDataFile;
  std::string BinFolder;
  std::string LibFolder;
  std::string CfgFolder;
  std::string OsName;
};

struct ModelFlagsGroup {
  bool CanBatch = false;
  bool CanOvercurrent = false;
  bool CanParamBlock = false;
  bool CanPowerPinBlock = false;
  bool CanOffline = false;
  bool OvercurrentTextAlt = false;
  bool AutoProgramMenu = false;
};

struct ChipOptionsGroup {
  bool EraseBeforeID = false;
  bool IAPLock = false;
  bool PowerOnlyOneTime = false;
  bool NoPowerOnInProcedure = false;
  bool OldPICStyle = false;
  bool NANDFLASH = false;
  bool NandWindowed = false;
  std::uint32_t NandRealEnd = 0;
  std::string AdapterName;
};

struct PowerOnParameterGroup {
  int PowerOnZone = -1;
  int PowerOnBegin = -1;
  int PowerOnEnd = -1;
  int PowerOnLow = 0;
  int PowerOnHigh = 0;
};

struct NandRangeGroup {
  std::uint32_t BgnAdr = 0;
  std::uint32_t EndAdr = 0x7FFFFF;
};

struct PinCheckStateGroup {
  std::string PinCheckText;
  bool PinCheckIgnored = false;
};

// Shared with the status-listener thread.
struct UsbListenerStateGroup {
  std::atomic<bool> ListenerStopped{false};
  std::atomic<bool> ListenerFinished{false};

  void SetStatusPacket(const std::uint8_t* packet, std::size_t length);
  void ClearStatusPacket();
  std::array<std::uint8_t, 64> StatusPacket() const;

 private:
  mutable std::mutex mutex_;
  std::array<std::uint8_t, 64> packet_{};
};

// Shared with the erase worker.
struct EraseThreadStateGroup {
  std::atomic<bool> EraseDone{false};
  std::atomic<bool> EraseOk{false};
  bool EraseWholeChip = false;
};

struct Hcs301SettingsGroup {
  bool Hcs301On = false;
  bool Hcs301Up = false;
  bool Hcs301Hex = true;
  int Hcs301Step = 1;
  int Hcs301Data = 0;
  int Hcs301Len = 2;
};

// The chip to select: at start-up the last run's, afterwards the last one chosen.
struct ChipRequestGroup {
  std::string Manufactory;
  std::string ChipName;
  int TtlGridPosition = 0;  // the logic-chip selector's last cell
};

// The open project; every chip selection clears it.
struct ProjectStateGroup {
  std::string ProjectPath;
  bool ProjectOpen = false;
  bool ProtectMode = false;
  std::string ProjectName;
  // The password as a salted hash (see fusebay/projects/project_key.h); "" when there is none.
  // The clear password is never kept.
  std::string ProjectKeyHash;
  std::string ProjectDescription;
  bool PasswordGiven = false;  // the last password prompt was answered with the right password
  bool BufferHidden = false;
  std::string ExternDataName;
  bool UseExternData = false;
  bool OpeningProject = false;
};

// Serial numbers of the chip; every chip selection switches them off.
struct SnSettingsGroup {
  bool Exist = false;
  bool UseUserDll = false;
  std::string UserDllName;
  std::string InitFile;
  tgINCStruct Inc;  // the built-in increment's area
};

// The configuration zone's default bytes as the configuration form gave them (their count is the
// default length); empty when the chip has none.
struct ConfigDefaultsGroup {
  std::vector<std::uint8_t> ConfigDefaultData;
};

// The last accepted values of the offline-project dialog. The password is kept only as the
// image's scrambled block, never as the typed digits.
struct OfflineSettingsGroup {
  std::uint32_t Quantity = 0xFFFF;  // 0xFFFF: no limit
  int Target = 1;                   // 1 the programmer's flash disk, 2 its CF card
  std::string ProjectName;
  std::string Memo;
  std::array<std::uint8_t, 4> PasswordBlock{0x00, 0x5E, 0x6F, 0x7D};
};

struct MainState {
  SettingsGroup Settings;
  FoldersGroup Folders;
  ModelFlagsGroup ModelFlags;
  ChipOptionsGroup ChipOptions;
  PowerOnParameterGroup PowerOnParameter;
  NandRangeGroup NandRange;
  PinCheckStateGroup PinCheckState;
  UsbListenerStateGroup UsbListenerState;
  EraseThreadStateGroup EraseThreadState;
  Hcs301SettingsGroup Hcs301Settings;
  ChipRequestGroup ChipRequest;
  ProjectStateGroup ProjectState;
  SnSettingsGroup SnSettings;
  ConfigDefaultsGroup ConfigDefaults;
  OfflineSettingsGroup OfflineSettings;
  // The chip's operation list and the mass-production list; both set at every chip selection.
  OperationCodes OperationList{};
  OperationCodes BatchOperationList{};
  // Per zone, the buffer and file start addresses the load dialog used last.
  std::array<std::uint32_t, 4> LastBufferStart{};
  std::array<std::uint32_t, 4> LastFileStart{};
};

}  // namespace fb
