#pragma once
// CLinkState: what the parts of the device link share and what their callers set: the
// programmer this instance opened, the command numbering, the flags of the cancel button and the
// status listener, the chip record and the chip set-up copied from it. CBasicComm derives from
// it, so callers reach these as members of the link; the parts (transport, protocols, firmware
// updater) are handed a reference.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "fusebay/link/basic_info.h"
#include "fusebay/link/range_types.h"

namespace fb {

// CBasicComm::ModelCode values.
inline constexpr std::uint8_t kModel3300U = 1;
inline constexpr std::uint8_t kModelR8 = 2;  // 3 is treated alike
inline constexpr std::uint8_t kModelR5 = 4;  // 5 is treated alike
// kModelTinyvar (8) comes with feedback.h.
inline constexpr std::uint8_t kModelV6600 = 16;
inline constexpr std::uint8_t kModelNone = 255;

// Sizes of the chip set-up.
inline constexpr std::size_t kParamBlockSize = 7074;  // the algorithm's parameter block
inline constexpr int kNoVerifyEntries = 4096;

class CLinkState {
 public:
  // The chip record is read at the time of each call; without one an empty record stands in.
  explicit CLinkState(const CBasicInfo* chip) : chip_(chip) {}
  CLinkState(const CLinkState&) = delete;
  CLinkState& operator=(const CLinkState&) = delete;

  const CBasicInfo& Chip() const { return chip_ ? *chip_ : emptyChip_; }

  // The device argument of every transfer: the programmer this instance opened.
  int DeviceIndex = 0;
  // The last command sequence number sent, 0 to 255 (hold LockLink() to touch it).
  int Sequence = 0;
  // The user asked to stop; cleared by Resync.
  std::atomic<bool> CancelRequested{false};
  // The programmer was let go for another program, or found held by one: the next command opens
  // it again first (hold LockLink() to touch it).
  bool ReopenBeforeNextCommand = false;
  // The attached model; written by DetectModel and by the main window's model choice.
  std::uint8_t ModelCode = kModelNone;
  // The model set-up sets the chip record's socket pin count through this (48 for every model).
  std::function<void(int pins)> SetSocketPins;

  // --- chip set-up fields ---
  // Operation settings of zones 0 to 3 for the operation under way.
  std::array<tgRangeType, kZoneCount> ZoneRange{};
  // Copied from the chip record by LoadChipParameters.
  int AddressWidth = 2;  // address bytes in old-protocol block frames
  int PowerOnOpcode = 0;
  int PowerOffOpcode = 0;
  int PowerOnTimeout = 0;  // ms
  int PowerOffTimeout = 0;
  int ReadBlockSize = 0;
  int WriteBlockSize = 0;
  // The parameter block of the last algorithm file walked.
  std::array<std::uint8_t, kParamBlockSize> ParamBlock{};
  // No dialog boxes during operations; set and cleared by the operation dialogs.
  bool SilentMode = false;
  // Device addresses verify skips while NoVerifyActive; the first negative entry ends the list.
  std::array<int, kNoVerifyEntries> NoVerifyList{};
  bool NoVerifyActive = false;
  // Set by the status listener thread and the bulk loops.
  std::atomic<bool> StopTransfer{false};
  std::atomic<bool> DeviceAborted{false};
  std::atomic<bool> DeviceFinished{false};
  // The next verify comparison goes through masks; cleared by it.
  bool MaskedVerify = false;
  int OfflineFirmwareVersion = 0;  // major x 10 + minor

 protected:
  void SetChip(const CBasicInfo* chip) { chip_ = chip; }

 private:
  const CBasicInfo* chip_ = nullptr;
  CBasicInfo emptyChip_;
};

}  // namespace fb
