// The programmer's firmware: the versions it and the update file carry, the update offer when the
// main model connects, and the online and offline updates.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/messages.h"
#include "fusebay/link/firmware_updater.h"
#include "fusebay/link/firmware_file.h"
#include "libs/briskfs/fs_tables.h"

namespace fb {

namespace {

constexpr std::string_view kOnlineText = firmware::kOnlineTitle;
constexpr std::string_view kOfflineText = firmware::kOfflineTitle;

constexpr std::uint32_t kOnlineFlash = 0x10000;
constexpr std::uint32_t kOfflineFlash = 0x20000;
// Of the writes from here to 0x36000 only this first one asks for an erase. The later ones send
// none, so they have to follow it.
constexpr std::uint32_t kPullUpFlash = 0x30000;
constexpr std::uint32_t kPullDownFlash = 0x32000;
constexpr std::uint32_t kBlock34000Flash = 0x34000;
constexpr std::uint32_t kBlock35000Flash = 0x35000;
constexpr std::uint32_t kFpgaCrcFlash = 0x36000;

// Controller EEPROM: the part flags and the offline firmware's settings area.
constexpr int kPartFlags = 0x1FE9;
// Both bits share one byte, so an update of one part must carry the other part's bit along.
constexpr std::uint8_t kOnlineValid = 0x01, kOfflineValid = 0x02;
constexpr int kOfflineArea = 0x1E00;
constexpr int kOfflineMark = 0x1E84;
constexpr int kFreshSettingsBelow = 12;  // versions before 1.2 kept another settings layout

// Takes the combined form, so version 1.2 shows as "12"; 0 or less shows as "unknown".
std::string VersionText(int version) { return version > 0 ? std::to_string(version) : "unknown"; }

}  // namespace

// Fetches one block that holds both versions; the callers pick theirs out by its title. The packet
// bytes after the nine of the head stay 0.
ErrorCode CFirmwareUpdater::ReadVersionBlock(std::array<std::uint8_t, link::kVersionBlockSize>& block) {
  tgCommandPacket packet{};
  const std::uint8_t head[] = {0x00, link::kCommandMark, link::kCmdVersionBlock, 0x01, 0x01,
                               0x00, 0x01, 0x00, 0x00};
  std::copy(std::begin(head), std::end(head), packet.begin());
  tgStatusPacket status{};
  auto lock = transport_.LockLink();
  return transport_.TransactRead(state_.DeviceIndex(), packet, block, status, 9, 1000);
}

bool CFirmwareUpdater::GetOnlineFirmwareVersion(int& major, int& minor) {
  std::array<std::uint8_t, link::kVersionBlockSize> block{};
  return ReadVersionBlock(block) == ec::Ok && firmware::VersionInBlock(block, kOnlineText, major, minor);
}

bool CFirmwareUpdater::GetOfflineFirmwareVersion(int& major, int& minor) {
  std::array<std::uint8_t, link::kVersionBlockSize> block{};
  return ReadVersionBlock(block) == ec::Ok && firmware::VersionInBlock(block, kOfflineText, major, minor);
}

bool CFirmwareUpdater::GetFileOnlineFirmwareVersion(int& major, int& minor) {
  std::vector<std::uint8_t> file;
  return firmware::ReadUpdateFile(file) && firmware::FileVersion(file, true, major, minor);
}

bool CFirmwareUpdater::GetFileOfflineFirmwareVersion(int& major, int& minor) {
  std::vector<std::uint8_t> file;
  return firmware::ReadUpdateFile(file) && firmware::FileVersion(file, false, major, minor);
}

// True when no update is due, when the user declines or when the update succeeds; false when a
// version cannot be read or the update fails. With the device at 12 and 11 and the file at 12 and
// 13, the sums 23 and 25 bring the offer, and then only the offline part is written.
bool CFirmwareUpdater::CheckFirmwareVersion() {
  int a = 0, b = 0;
  if (!GetOnlineFirmwareVersion(a, b)) return false;
  // Version 1.2 becomes 12. The order of versions holds while the minor number stays below 10.
  const int deviceOnline = a * 10 + b;
  if (!GetFileOnlineFirmwareVersion(a, b)) return false;
  const int fileOnline = a * 10 + b;
  if (!GetOfflineFirmwareVersion(a, b)) return false;
  const int deviceOffline = a * 10 + b;
  if (!GetFileOfflineFirmwareVersion(a, b)) return false;
  const int fileOffline = a * 10 + b;
  if (deviceOnline + deviceOffline >= fileOnline + fileOffline || offerMade_) return true;

  // Asked once per run, whatever the answer or the outcome.
  offerMade_ = true;
  std::string text = Msg(S_IFUPDATE_FIRMWARE) + "\n\r" + "\n\r    Old: " + VersionText(deviceOnline) +
                     "C. " + VersionText(deviceOffline) + "S \n\r\n\r" + "    New: " +
                     VersionText(fileOnline) + "C. " + VersionText(fileOffline) + "S\n\r";
  if (app_.prompt->Ask(Msg(S_Hint), text, PromptButtons::YesNo, PromptIcon::Information) !=
      PromptAnswer::Yes)
    return true;

  app_.host->ShowWaitWindow();
  app_.Pump();
  // Must come before UpdateOfflineFirmware, which takes this value to decide whether the settings
  // area is laid out afresh.
  state_.SetOfflineFirmwareVersion(deviceOffline);
  // Starts as true so that a part already up to date counts as done. A failed offline update keeps
  // the online one from starting.
  bool ok = true;
  if (deviceOffline < fileOffline) ok = UpdateOfflineFirmware();
  if (ok && deviceOnline < fileOnline) ok = UpdateOnlineFirmware();
  app_.host->HideWaitWindow();
  app_.prompt->Ask(Msg(S_Hint), Msg(ok ? S_UPDATE_SUCCESSFUL : S_UPDATE_FAILED), PromptButtons::Ok,
                   PromptIcon::Warning);
  return ok;
}

bool CFirmwareUpdater::UpdateOnlineFirmware() {
  auto lock = transport_.LockLink();
  // The part is read, stamped and found to be this programmer's before anything is written: a
  // file that cannot serve leaves the programmer as it was.
  std::vector<std::uint8_t> file, part(firmware::kPartSize);
  if (!firmware::ReadUpdateFile(file) || !firmware::PartForThisProgrammer(file, true) ||
      !firmware::PreparePart(file, firmware::kOnlinePartAt, part))
    return false;
  std::uint8_t flags = 0;
  // The whole byte is read to keep the other part's bit: flags of 0x03 become 0x02 during the
  // write and 0x03 again at the end.
  if (!ReadMemory(kPartFlags, 1, &flags)) return false;
  // The part is marked invalid until it is written whole.
  std::uint8_t cleared = flags & static_cast<std::uint8_t>(~kOnlineValid);
  if (!WriteMemory(kPartFlags, 1, &cleared)) return false;
  // Leaving here on failure keeps the valid bit cleared, so a half-written part is not marked as
  // usable.
  if (!WriteFlashRegion(kOnlineFlash, firmware::kPartFlashLength, true, part.data())) return false;
  std::uint8_t valid = flags | kOnlineValid;
  // The version is asked for only after the valid bit is set, because the programmer reports the
  // part that is marked valid.
  return WriteMemory(kPartFlags, 1, &valid) && RunsFileVersion(file, true);
}

// Goes beyond the online update: besides the part it writes the settings mark, for old versions
// the whole settings area, and the flash data from 0x30000 up. The valid bit is set only after all
// of it is written.
bool CFirmwareUpdater::UpdateOfflineFirmware() {
  auto lock = transport_.LockLink();
  // Everything the update writes is read and checked first, as for the online part.
  std::vector<std::uint8_t> file, part(firmware::kPartSize), up, down, crc;
  if (!firmware::ReadUpdateFile(file) || !firmware::PartForThisProgrammer(file, false) ||
      !firmware::PreparePart(file, firmware::kOfflinePartAt, part) || !ReadPinTestStreams(up, down) ||
      !ReadFpgaCrc(crc))
    return false;
  // Written whether or not the settings are laid out afresh; the fresh head below holds the same
  // two bytes at the same address, 0x1E80 + 4.
  const std::uint8_t mark[2] = {0x1F, 0x80};
  if (!WriteMemory(kOfflineMark, 2, mark)) return false;
  // Version 11 gets a fresh area, while 12 and later keep their settings.
  if (state_.OfflineFirmwareVersion() < kFreshSettingsBelow) {
    std::vector<std::uint8_t> quantities;
    // The table must be built before the writes below, since it takes the remaining runs from the
    // area they overwrite.
    if (!FreshQuantityTable(quantities)) return false;
    const std::uint8_t head[8] = {0x00, 0x00, 0x00, 0x00, 0x1F, 0x80, 0x00, 0x00};
    std::vector<std::uint8_t> zeros(120, 0x00);
    // Three adjoining writes: the quantity table from 0x1E00, eight head bytes from 0x1E80 and 120
    // zeros from 0x1E88, which end at 0x1EFF.
    if (!WriteMemory(kOfflineArea, static_cast<int>(quantities.size()), quantities.data()) ||
        !WriteMemory(kOfflineArea + 0x80, 8, head) || !WriteMemory(kOfflineArea + 0x88, 120, zeros.data()))
      return false;
  }
  std::uint8_t flags = 0;
  if (!ReadMemory(kPartFlags, 1, &flags)) return false;
  std::uint8_t cleared = flags & static_cast<std::uint8_t>(~kOfflineValid);
  if (!WriteMemory(kPartFlags, 1, &cleared)) return false;
  // The order matters: WritePinTestStreams sends the erase at 0x30000, and the update blocks and
  // the CRC data that follow go out without one. Placed earlier, they would be at the mercy of
  // that erase.
  if (!WriteFlashRegion(kOfflineFlash, firmware::kPartFlashLength, true, part.data()) ||
      !WritePinTestStreams(up, down) || !WriteUpdateBlocks(file) || !WriteFpgaCrc(crc))
    return false;
  std::uint8_t valid = flags | kOfflineValid;
  return WriteMemory(kPartFlags, 1, &valid) && RunsFileVersion(file, false);
}

// Compares major and minor for equality, so a newer version in the programmer fails as well as an
// older one. An unreadable version on either side also gives false.
bool CFirmwareUpdater::RunsFileVersion(std::span<const std::uint8_t> file, bool online) {
  // The programmer reports the part it marked valid at once: an update it did not take (a part it
  // does not run) keeps the version it had.
  int major = 0, minor = 0, fileMajor = 0, fileMinor = 0;
  const bool read = online ? GetOnlineFirmwareVersion(major, minor) : GetOfflineFirmwareVersion(major, minor);
  return read && firmware::FileVersion(file, online, fileMajor, fileMinor) && major == fileMajor && minor == fileMinor;
}

bool CFirmwareUpdater::FreshQuantityTable(std::vector<std::uint8_t>& table) {
  // The first 128 bytes of the area are the FLASH file system's quantity table: the projects
  // stored there keep the runs they have left, every other entry is "no limit".
  const vault::MediumPlaces& flash = vault::PlacesOf(vault::Medium::Flash);
  // Each entry takes two bytes, so the filling makes every entry 0xFFFF until stored values
  // replace it.
  table.assign(flash.quantityBytes, 0xFF);
  vault::FsHeader header;
  if (!ReadMemory(static_cast<int>(flash.header), static_cast<int>(header.bytes.size()), header.bytes.data()))
    return false;
  // Without a signature there are no projects whose counts need keeping, so the table of "no
  // limit" entries is a valid result, not a failure.
  if (!header.HasSignature()) return true;
  // The cap keeps a large file count in the header from reading past the table. With 3 files, the
  // first 6 bytes come from the EEPROM and the rest stay 0xFF.
  const int stored = std::min(header.Files(), vault::kMaxFlashFiles);
  return ReadMemory(static_cast<int>(flash.quantity), 2 * stored, table.data());
}

bool CFirmwareUpdater::PrepareOnlinePart(std::span<std::uint8_t> buffer) {
  std::vector<std::uint8_t> file;
  return firmware::ReadUpdateFile(file) && firmware::PreparePart(file, firmware::kOnlinePartAt, buffer);
}

bool CFirmwareUpdater::PrepareOfflinePart(std::span<std::uint8_t> buffer) {
  std::vector<std::uint8_t> file;
  return firmware::ReadUpdateFile(file) && firmware::PreparePart(file, firmware::kOfflinePartAt, buffer);
}

bool CFirmwareUpdater::ReadPinTestStreams(std::vector<std::uint8_t>& up, std::vector<std::uint8_t>& down) {
  // A stream too long for its slot is refused rather than cut.
  return firmware::ReadProgramFile("Data\\PINs_PullUp.bit", up, firmware::kSlotLength) &&
         firmware::ReadProgramFile("Data\\PINs_PullDown.bit", down, firmware::kSlotLength);
}

bool CFirmwareUpdater::ReadFpgaCrc(std::vector<std::uint8_t>& crc) {
  return firmware::ReadProgramFile("Data\\FPGA_CRC.bit", crc, firmware::kSlotLength);
}

// Both streams are loaded before the first write, so a missing file leaves the flash untouched.
bool CFirmwareUpdater::WritePinTestData() {
  std::vector<std::uint8_t> up, down;
  return ReadPinTestStreams(up, down) && WritePinTestStreams(up, down);
}

// The pull-up write erases and the pull-down write does not, so swapping them would put the second
// stream at risk from the erase.
bool CFirmwareUpdater::WritePinTestStreams(const std::vector<std::uint8_t>& up, const std::vector<std::uint8_t>& down) {
  return WriteFlashRegion(kPullUpFlash, static_cast<int>(up.size()), true, up.data()) &&
         WriteFlashRegion(kPullDownFlash, static_cast<int>(down.size()), false, down.data());
}

bool CFirmwareUpdater::WriteUpdateBlocks() {
  std::vector<std::uint8_t> file;
  return firmware::ReadUpdateFile(file) && WriteUpdateBlocks(file);
}

// Sends no erase, so the target must already be erased. The file must reach past the end of both
// blocks, as no length is tested here.
bool CFirmwareUpdater::WriteUpdateBlocks(std::span<const std::uint8_t> file) {
  const int n = static_cast<int>(firmware::kBlockSize);
  return WriteFlashRegion(kBlock34000Flash, n, false, file.data() + firmware::kBlock34000At) &&
         WriteFlashRegion(kBlock35000Flash, n, false, file.data() + firmware::kBlock35000At);
}

bool CFirmwareUpdater::WriteFpgaCrc() {
  std::vector<std::uint8_t> crc;
  return ReadFpgaCrc(crc) && WriteFpgaCrc(crc);
}

// Like the update blocks, this relies on an erase done earlier, which in the offline update comes
// from WritePinTestStreams.
bool CFirmwareUpdater::WriteFpgaCrc(const std::vector<std::uint8_t>& crc) {
  return WriteFlashRegion(kFpgaCrcFlash, static_cast<int>(crc.size()), false, crc.data());
}

}  // namespace fb
