#pragma once
// The main-window members that the buffer, the controls, the operations and the projects read
// and write; the part the device link uses is its LinkOptions base. The main window owns one
// MainState; groups and names follow the main window's own.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "fusebay/common/inc_struct.h"
#include "fusebay/common/link_options.h"
#include "fusebay/common/operation_codes.h"

namespace fb {

// Shared with the erase worker.
struct EraseThreadStateGroup {
  std::atomic<bool> EraseDone{false};
  std::atomic<bool> EraseOk{false};
  // The erase's result beside EraseOk, stored before EraseDone: why an erase failed.
  std::atomic<std::int32_t> EraseCode{0};
  bool EraseWholeChip = false;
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

// Where serial numbers come from: one answer for the window's runs and the offline project.
enum class SerialNumberSource { Off, BuiltIn, Plugin };
inline SerialNumberSource SerialNumberSourceOf(const SnSettingsGroup& sn) {
  if (!sn.Exist) return SerialNumberSource::Off;
  return sn.UseUserDll ? SerialNumberSource::Plugin : SerialNumberSource::BuiltIn;
}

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

// The groups the device link uses come from LinkOptions, so that the link sees only those.
struct MainState : LinkOptions {
  EraseThreadStateGroup EraseThreadState;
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
