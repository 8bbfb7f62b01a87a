// The programmer's USB controller: its CPU, the program loaded into its RAM for models that start
// in boot mode, its boot EEPROM, and the board version.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/paths.h"
#include "fusebay/link/firmware_updater.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/firmware_file.h"

namespace fb {

namespace {

constexpr int kLoaderWrite = 0xA0;   // RAM through the controller's loader (CPU held)
constexpr int kProgramWrite = 0xA3;  // RAM through the running program
constexpr int kCpuControl = 0xE600;
constexpr int kVendorMs = 1000;
// Longest data stage of one request; SendRamPart cuts anything longer into pieces of this size.
constexpr int kRamPiece = 4080;
constexpr int kRamImageSize = 0xE000;
constexpr int kHighPartBegin = 0x6000;
// Image bytes from 0x4000 to 0x5FFF belong to neither part and are not sent.
constexpr int kLowPartEnd = 0x3FFF;
constexpr std::uint32_t kReConnectWaitMs = 2000;
constexpr int kEepromSize = 8192;
constexpr std::uint8_t kBootMark = 0xC2;
constexpr int kBoardQueryMs = 2000;
constexpr std::uint8_t kBoardSub = 0x05;

}  // namespace

// Writes 1 to the CPU control address through the loader, which still answers while the CPU is
// held. Only a transfer of exactly one byte counts as success.
bool CFirmwareUpdater::UsbCpuHold() {
  std::uint8_t hold = 1;
  return usb_.Vendor_Request(0, kLoaderWrite, kCpuControl, 0, linkvane::kDirectionOut, 1, &hold,
                             kVendorMs) == 1;
}

bool CFirmwareUpdater::UsbCpuRun() {
  std::uint8_t run = 0;
  return usb_.Vendor_Request(0, kLoaderWrite, kCpuControl, 0, linkvane::kDirectionOut, 1, &run,
                             kVendorMs) == 1;
}

// Both ends are inclusive, so 0x6000 to 0x7FFF (8192 bytes) goes out as pieces of 4080, 4080 and
// 32. A piece that is refused or cut short ends the transfer, and the pieces before it stay in
// RAM.
bool CFirmwareUpdater::SendRamPart(int request, const std::vector<std::uint8_t>& image, int first, int last) {
  for (int at = first; at <= last; at += kRamPiece) {
    int n = std::min(kRamPiece, last + 1 - at);
    auto* piece = const_cast<std::uint8_t*>(image.data() + at);
    if (usb_.Vendor_Request(0, request, at, 0, linkvane::kDirectionOut, n, piece, kVendorMs) != n)
      return false;
  }
  return true;
}

bool CFirmwareUpdater::LoadControllerImage(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  // The image of the controller's memory 0x0000..0xDFFF; what a short file lacks is unused.
  std::vector<std::uint8_t> image(kRamImageSize, 0xFF);
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    in.read(reinterpret_cast<char*>(image.data()), kRamImageSize);
    // A file shorter than the image sets the end and fail bits but not the bad bit, so it passes
    // here with its 0xFF filling; only a real read error is refused.
    if (in.bad()) return false;
  }
  // Held to the end, the wait included, so no other exchange can fall between holding the CPU and
  // letting it run.
  auto lock = transport_.LockLink();
  // The controller's running program takes the high part; the loader the low part, CPU held.
  if (!UsbCpuHold() || !UsbCpuRun()) return false;
  // The high part has to go first: it needs the running program, which stops answering once the
  // CPU is held for the low part. An image that ends below 0x6000 has no high part.
  int high = LastUsedByte(image, kRamImageSize - 1);
  if (high >= kHighPartBegin && !SendRamPart(kProgramWrite, image, kHighPartBegin, high)) return false;
  if (!UsbCpuHold()) return false;
  int low = LastUsedByte(image, kLowPartEnd);
  if (low >= 0 && !SendRamPart(kLoaderWrite, image, 0, low)) return false;
  if (!UsbCpuRun()) return false;
  usb_.ReConnect();
  app_.clock->SleepMs(kReConnectWaitMs);
  return true;
}

bool CFirmwareUpdater::LoadControllerImageXE() {
  auto path = ProgramPath("Data\\XE.bin");
  return path && LoadControllerImage(*path);
}

bool CFirmwareUpdater::LoadControllerImageXF() {
  auto path = ProgramPath("Data\\XF.bin");
  return path && LoadControllerImage(*path);
}

// WriteControllerEeprom and the firmware updates call this with the link already locked, so it
// relies on LockLink being re-entrant. A count of 0 may come with a null buffer.
bool CFirmwareUpdater::ReadMemory(int address, int count, std::uint8_t* buffer) {
  if (address < 0 || count < 0 || (count > 0 && !buffer)) return false;
  auto lock = transport_.LockLink();
  return frames::TransferEeprom(usb_, state_.DeviceIndex(), address, count, buffer, linkvane::kDirectionIn);
}

bool CFirmwareUpdater::WriteMemory(int address, int count, const std::uint8_t* buffer) {
  if (address < 0 || count < 0 || (count > 0 && !buffer)) return false;
  auto lock = transport_.LockLink();
  // An out request only reads the buffer.
  return frames::TransferEeprom(usb_, state_.DeviceIndex(), address, count, const_cast<std::uint8_t*>(buffer),
                                linkvane::kDirectionOut);
}

int CFirmwareUpdater::GetBoardVersion() {
  tgCommandPacket packet{};
  packet[1] = link::kCommandMark;
  packet[2] = link::kCmdQuery;
  packet[6] = 1;
  packet[8] = kBoardSub;
  tgStatusPacket reply{};
  const ErrorCode r = transport_.Transact(state_.DeviceIndex(), packet, reply, 9, kBoardQueryMs);
  // Runs before the result is tested, so the host hears of the outcome even when no version is
  // returned.
  MarkLinkLost(*app_.host, r);
  if (r != ec::Ok) return kBoardUnread;
  return BoardVersionOf(reply[9], reply[10]);
}

// Only the first three hex digits decide: bytes 0x02 and 0x35 print as "0235", match "023" and
// give 1, whatever the last digit is. Bytes that match no entry give 4.
int BoardVersionOf(std::uint8_t byte9, std::uint8_t byte10) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x", byte9, byte10);
  static constexpr const char* kBoards[] = {"022", "023", "020", "024"};
  for (int v = 0; v < 4; ++v)
    if (std::strncmp(text, kBoards[v], 3) == 0) return v;
  return 4;
}

bool CFirmwareUpdater::WriteControllerEeprom(int boardVersion) {
  // Only versions 0 and 1 have an image; for another version nothing is written.
  const char* name = boardVersion == 0 ? "Data\\XF.ioc" : boardVersion == 1 ? "Data\\XE.ioc" : nullptr;
  std::vector<std::uint8_t> image;
  if (!name || !firmware::ReadProgramFile(name, image, kEepromSize) || image.empty()) return false;
  const int n = static_cast<int>(image.size());
  auto lock = transport_.LockLink();
  std::vector<std::uint8_t> back(image.size());
  // The comparison has to come before the boot mark, which replaces byte 0 and so may make it
  // differ from the image.
  if (!WriteMemory(0, n, image.data()) || !ReadMemory(0, n, back.data()) || back != image)
    return false;
  // The boot mark goes in last, once the image is known to be whole.
  return WriteMemory(0, 1, &kBootMark);
}

}  // namespace fb
