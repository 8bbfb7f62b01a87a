#pragma once
// CLinkState: what the parts of the device link share and what their callers set: the
// programmer this instance opened, the command numbering, the flags of the cancel button and the
// status listener, the chip record and the chip set-up copied from it. The command numbering
// lives in the transport, the verify settings in the data rules. CBasicComm derives from
// it, so callers reach these through the link; the parts (transport, protocols, firmware
// updater) are handed a reference.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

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

using ParamBlockBytes = std::array<std::uint8_t, kParamBlockSize>;
using NoVerifyTable = std::array<int, kNoVerifyEntries>;

class CLinkState {
 public:
  // The chip record is read at the time of each call; without one an empty record stands in.
  explicit CLinkState(const CBasicInfo* chip) : chip_(chip) {}
  CLinkState(const CLinkState&) = delete;
  CLinkState& operator=(const CLinkState&) = delete;

  const CBasicInfo& Chip() const { return chip_ ? *chip_ : emptyChip_; }

  // The device argument of every transfer: the programmer this instance opened.
  int DeviceIndex() const { return deviceIndex_; }
  void SetDeviceIndex(int device) { deviceIndex_ = device; }
  // The user asked to stop; cleared only when a run starts (CBasicComm::StartRun).
  bool CancelRequested() const { return cancelRequested_; }
  void SetCancelRequested(bool on) { cancelRequested_ = on; }
  // The attached model; written by DetectModel and by the main window's model choice.
  std::uint8_t ModelCode() const { return modelCode_; }
  void SetModelCode(std::uint8_t code) { modelCode_ = code; }
  // The model set-up sets the chip record's socket pin count through the handler given here (48
  // for every model).
  void OnSocketPins(std::function<void(int pins)> handler) { socketPins_ = std::move(handler); }
  void SetSocketPins(int pins) const {
    if (socketPins_) socketPins_(pins);
  }

  // --- chip set-up ---
  // Operation settings of zones 0 to 3 for the operation under way.
  const tgRangeType& ZoneRange(std::size_t zone) const { return zoneRange_.at(zone); }
  void SetZoneRange(std::size_t zone, const tgRangeType& range) { zoneRange_.at(zone) = range; }
  // Copied from the chip record by LoadChipParameters.
  int AddressWidth() const { return addressWidth_; }  // address bytes in old-protocol block frames
  void SetAddressWidth(int bytes) { addressWidth_ = bytes; }
  int PowerOnOpcode() const { return powerOnOpcode_; }
  void SetPowerOnOpcode(int opcode) { powerOnOpcode_ = opcode; }
  int PowerOffOpcode() const { return powerOffOpcode_; }
  void SetPowerOffOpcode(int opcode) { powerOffOpcode_ = opcode; }
  int PowerOnTimeout() const { return powerOnTimeout_; }  // ms
  void SetPowerOnTimeout(int ms) { powerOnTimeout_ = ms; }
  int PowerOffTimeout() const { return powerOffTimeout_; }
  void SetPowerOffTimeout(int ms) { powerOffTimeout_ = ms; }
  int ReadBlockSize() const { return readBlockSize_; }
  void SetReadBlockSize(int bytes) { readBlockSize_ = bytes; }
  int WriteBlockSize() const { return writeBlockSize_; }
  void SetWriteBlockSize(int bytes) { writeBlockSize_ = bytes; }
  // The parameter block of the last algorithm file walked.
  const ParamBlockBytes& ParamBlock() const { return paramBlock_; }
  void SetParamBlock(const ParamBlockBytes& block) { paramBlock_ = block; }
  // No dialog boxes during operations; set and cleared by the operation dialogs.
  bool SilentMode() const { return silentMode_; }
  void SetSilentMode(bool on) { silentMode_ = on; }
  // Set by the status listener thread and the bulk loops.
  bool StopTransfer() const { return stopTransfer_; }
  void SetStopTransfer(bool on) { stopTransfer_ = on; }
  bool DeviceAborted() const { return deviceAborted_; }
  void SetDeviceAborted(bool on) { deviceAborted_ = on; }
  bool DeviceFinished() const { return deviceFinished_; }
  void SetDeviceFinished(bool on) { deviceFinished_ = on; }
  int OfflineFirmwareVersion() const { return offlineFirmwareVersion_; }  // major x 10 + minor
  void SetOfflineFirmwareVersion(int version) { offlineFirmwareVersion_ = version; }

 protected:
  void SetChip(const CBasicInfo* chip) { chip_ = chip; }
 private:
  const CBasicInfo* chip_ = nullptr;
  CBasicInfo emptyChip_;

  int deviceIndex_ = 0;
  std::atomic<bool> cancelRequested_{false};
  std::uint8_t modelCode_ = kModelNone;
  std::function<void(int pins)> socketPins_;

  std::array<tgRangeType, kZoneCount> zoneRange_{};
  int addressWidth_ = 2;
  int powerOnOpcode_ = 0;
  int powerOffOpcode_ = 0;
  int powerOnTimeout_ = 0;
  int powerOffTimeout_ = 0;
  int readBlockSize_ = 0;
  int writeBlockSize_ = 0;
  ParamBlockBytes paramBlock_{};
  bool silentMode_ = false;
  std::atomic<bool> stopTransfer_{false};
  std::atomic<bool> deviceAborted_{false};
  std::atomic<bool> deviceFinished_{false};
  int offlineFirmwareVersion_ = 0;
};

}  // namespace fb
