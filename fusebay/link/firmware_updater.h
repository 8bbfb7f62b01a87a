#pragma once
// CFirmwareUpdater: the programmer's own software and memories, apart from any chip: the
// firmware versions and the update offer, the online and offline updates into the programmer's
// flash (command 0x2C), and its USB controller (CPU, the program loaded into its RAM for models
// that start in boot mode, its boot EEPROM, the board version).
//
// Every vendor request and flash transfer is checked: a false result means something was not
// done.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "fusebay/common/app_context.h"
#include "base/error_codes.h"
#include "fusebay/link/link_state.h"
#include "fusebay/link/link_transport.h"

namespace fb {

// The board query got no answer (the programmer cannot be reached, or refused it): no board is
// known, and nothing may be written to a programmer whose board is unknown.
inline constexpr int kBoardUnread = -1;
// The board version that the board query's answer bytes 9 and 10 stand for: 0..3 by the first
// three of their four hexadecimal digits, 4 for any other answer.
int BoardVersionOf(std::uint8_t byte9, std::uint8_t byte10);

class CFirmwareUpdater {
 public:
  // Uses the state's DeviceIndex and OfflineFirmwareVersion.
  CFirmwareUpdater(AppContext& app, CLinkState& state, CLinkTransport& transport)
      : app_(app), state_(state), transport_(transport), usb_(transport.Usb()) {}
  CFirmwareUpdater(const CFirmwareUpdater&) = delete;
  CFirmwareUpdater& operator=(const CFirmwareUpdater&) = delete;

  // --- versions and updates ---
  ErrorCode ReadVersionBlock(std::array<std::uint8_t, link::kVersionBlockSize>& block);
  // The update offer when the main model connects; asks at most once per run.
  bool CheckFirmwareVersion();
  bool GetOnlineFirmwareVersion(int& major, int& minor);
  bool GetOfflineFirmwareVersion(int& major, int& minor);
  bool GetFileOnlineFirmwareVersion(int& major, int& minor);
  bool GetFileOfflineFirmwareVersion(int& major, int& minor);
  // Each update writes nothing unless the update file, its part for this programmer and the files
  // that go with it can all be read; it succeeds when the programmer then reports the file's
  // version for the part.
  bool UpdateOnlineFirmware();
  // Firmware before 1.2 gets its settings area laid out afresh; the quantity limits of the
  // projects stored on the programmer's FLASH are kept through it.
  bool UpdateOfflineFirmware();
  // A 64 KiB part of the update file, stamped for writing.
  bool PrepareOnlinePart(std::span<std::uint8_t> buffer);
  bool PrepareOfflinePart(std::span<std::uint8_t> buffer);
  bool WritePinTestData();
  bool WriteUpdateBlocks();
  bool WriteFpgaCrc();

  // --- the programmer's flash ---
  // Erase (when asked), write and read back, up to three times; trailing 0xFF bytes are not sent.
  bool WriteFlashRegion(std::uint32_t address, int length, bool erase, const std::uint8_t* data);
  bool EraseFlash(std::uint32_t address);
  bool ReadFlash(std::uint32_t address, int length, std::uint8_t* destination);
  bool WriteFlash(std::uint32_t address, int length, const std::uint8_t* source);

  // --- the USB controller ---
  bool UsbCpuHold();
  bool UsbCpuRun();
  // The controller program (memory 0x0000..0xDFFF) into the controller's RAM, then re-enumeration.
  bool LoadControllerImage(const std::filesystem::path& file);
  bool LoadControllerImageXE();
  bool LoadControllerImageXF();
  // The controller's boot EEPROM, in pieces of at most 1024 bytes.
  bool ReadMemory(int address, int count, std::uint8_t* buffer);
  bool WriteMemory(int address, int count, const std::uint8_t* buffer);
  // 0..3 by the board query's answer, 4 for any other answer; kBoardUnread when none came.
  int GetBoardVersion();
  bool WriteControllerEeprom(int boardVersion);

 private:
  bool SendRamPart(int request, const std::vector<std::uint8_t>& image, int first, int last);
  // The programmer reports the update file's version for the part.
  bool RunsFileVersion(std::span<const std::uint8_t> file, bool online);
  bool ReadPinTestStreams(std::vector<std::uint8_t>& up, std::vector<std::uint8_t>& down);
  bool ReadFpgaCrc(std::vector<std::uint8_t>& crc);
  bool WritePinTestStreams(const std::vector<std::uint8_t>& up, const std::vector<std::uint8_t>& down);
  bool WriteUpdateBlocks(std::span<const std::uint8_t> file);
  bool WriteFpgaCrc(const std::vector<std::uint8_t>& crc);
  // The quantity table the offline update lays out: the stored projects' entries as they are,
  // "no limit" for the others. False when the programmer's EEPROM could not be read.
  bool FreshQuantityTable(std::vector<std::uint8_t>& table);

  AppContext& app_;
  CLinkState& state_;
  CLinkTransport& transport_;
  linkvane::ILinkvane& usb_;  // the transport's, for raw pipe transfers and vendor requests
  bool offerMade_ = false;  // the update question was asked in this run
};

}  // namespace fb
