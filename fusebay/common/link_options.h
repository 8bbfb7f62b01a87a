#pragma once
// The main-window settings the device link and the catalogue read and write: a part of the main
// window's MainState, which derives from it, so the link compiles without the rest of it.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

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
  // The serial number of the programmer last in use, in this run or the one before (kept in the
  // settings): a start on another one is told.
  std::string LastProgrammerSerial;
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

struct NandRangeGroup {
  std::uint32_t BgnAdr = 0;
  std::uint32_t EndAdr = 0x7FFFFF;
};

struct ChipOptionsGroup {
  bool EraseBeforeID = false;
  bool IAPLock = false;
  bool PowerOnlyOneTime = false;
  bool NoPowerOnInProcedure = false;
  bool OldPICStyle = false;
  bool NANDFLASH = false;
  bool NandWindowed = false;
  // The NAND window asked for, when it did not fit the chip and the default window took its place.
  std::optional<NandRangeGroup> NandWindowRefused;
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

struct Hcs301SettingsGroup {
  bool Hcs301On = false;
  bool Hcs301Up = false;
  bool Hcs301Hex = true;
  int Hcs301Step = 1;
  int Hcs301Data = 0;
  int Hcs301Len = 2;
};

struct LinkOptions {
  SettingsGroup Settings;
  FoldersGroup Folders;
  ModelFlagsGroup ModelFlags;
  ChipOptionsGroup ChipOptions;
  PowerOnParameterGroup PowerOnParameter;
  NandRangeGroup NandRange;
  PinCheckStateGroup PinCheckState;
  UsbListenerStateGroup UsbListenerState;
  Hcs301SettingsGroup Hcs301Settings;
  // Why the last HCS301 chip could not take the counter's number (for the run's line): the
  // settings file and the cause.
  std::string Hcs301NotKept;
};

}  // namespace fb
