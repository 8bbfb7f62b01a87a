#pragma once
// The chip-family rules that change a data-file load, without Qt: the file layout of the old PIC
// chips (zones at offsets their option texts give) with its report limit, the LPC900
// configuration mode of the Intel HEX reader, the MICROCHIP configuration mask, the SUNPLUS
// configuration bytes, the MB95F security byte, the RENESAS protect-byte warning, the OTP lock bit
// of the A25L016, and POF files, which the buffer's readers do not read. Which rules apply comes
// from the chip's rules record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/load_plan.h"

namespace fb {

// Up to four hexadecimal offsets of a zone's option text, separated by ";" and doubled in a word
// zone; count grows by each one read. False, with the values read so far, when an item does not
// read as a hexadecimal number of 32 bits or its double does not fit.
bool ParseZoneOffsets(std::string_view text, int& count, std::uint32_t values[4], bool word);

// Where an old PIC's file puts its configuration word in the configuration zone: where the word's
// file offset lies from the ID words' (zone 3's second and first offsets), so that the zone holds
// the chip's words in their order and the word is the one the configuration form, a project and
// the chip take; a zone too short for that (one of just the ID bytes and the word) keeps it right
// after the eight ID bytes.
std::uint32_t OldPicConfigWordOffset(const tgZoneInfo& zone3);

// A NAND flash's spare area (64 bytes for each 2 KiB page of the main zone).
inline constexpr int kNandSpareZone = 1;

// Where a zone's data lie in a data file of the chip (binary, or one whose records carry their
// addresses), for the open command and the save command alike: where the zone order puts it, or
// where the chip's own tools put it: an old PIC's data EEPROM in the low bytes of the words from
// its option text's offset, its ID words and configuration word from theirs; an LPC900's
// configuration in the record at 0xFFF0, for which a binary file has no place; a NAND's spare
// area in a binary file after the main window, whatever their addresses.
ZoneLayout ZonePlaceInFile(const CBasicInfo& chip, int zone, bool binary);
// The zones the open command reads from a data file (bit k: zone k): zone 0; a zone the chip puts
// at a place of its own, or whose Begin lies above 0; and a zone at address 0 whose bytes meet no
// other zone's there (the configuration zone of a chip without a code zone).
std::uint32_t ZonesInDataFile(const CBasicInfo& chip);

// The OTP lock of an A25L016-class chip in a data file. The chip keeps it in bit 0 of its second
// status byte (zone 3, byte 1; cleared, the sector is locked for good); a file carries it where a
// locked chip reads it back, in bit 0 of the sector's last byte (zone 1, byte 63). Save writes the
// file's byte with the status byte's lock and a load whose reader stores that byte from the file
// takes the lock back, both through this, so that a file Fusebay saved opens to the lock it had
// (whatever the buffer's read-only state and the file's size): the byte the way writes
// (the file's sector byte from the buffer's, or the status byte) with the other one's lock bit;
// nullopt for another chip or a buffer without the two bytes.
enum class OtpLockWay { IntoFile, FromFile };
std::optional<std::uint8_t> OtpLockCarried(const CBasicInfo& chip, const CZoneBuffer& buffer, OtpLockWay way);
// The bytes a data file carries for a zone where they differ from the buffer's (empty where they
// do not): an A25L016's OTP sector with its lock as OtpLockCarried writes it.
std::vector<std::uint8_t> ZoneBytesInFile(const CBasicInfo& chip, const CZoneBuffer& buffer, int zone);

// The protect-byte values of an option text that begins with "RENESAS_POPUP": after the word and
// one separator, hexadecimal bytes separated by ","; at most 256 are read, items that do not read
// as a byte are passed over. Empty when the text does not begin with the word.
std::vector<std::uint8_t> RenesasProtectValues(std::string_view option);

class CChipLoadRules : public ILoadRules {
 public:
  // configDefaults: zone 3's defaults as the configuration form gave them (may be empty).
  CChipLoadRules(const CBasicInfo& chip, CZoneBuffer& buffer, const std::vector<std::uint8_t>& configDefaults,
                 IUserPrompt& prompt);

  ZoneLayout LayoutOf(int zone, bool binary) override;
  std::optional<std::uint32_t> ReportLimit() override;
  std::string AfterLoad() override;
  void DialogStarts() override { lpc900Last_ = false; }
  void LoadBegins() override;
  void FileStored(int zone, std::uint32_t offset, std::uint32_t length) override;
  bool Lpc900Mode(int zone) override;
  void AfterRange(int zone) override;
  void AfterZones() override;
  bool LoadPof(const LoadRequest& request, std::uint64_t& taken) override;

 private:
  std::string OtpLockBit();
  // A rule's write into the buffer, as the load's own: see Put in the source.
  bool Put(int zone, std::uint32_t offset, std::uint32_t length, const std::uint8_t* bytes);
  void MicrochipMask();
  void SunplusBytes();
  void Mb95fSecurityByte();
  void RenesasWarning();

  const CBasicInfo& chip_;
  CZoneBuffer& buffer_;
  const std::vector<std::uint8_t>& defaults_;
  IUserPrompt& prompt_;
  bool lpc900Last_ = false;  // the mode of the previous zone-3 range of the dialog
  bool otpLockStored_ = false;  // the load's reader stored the OTP sector's last byte from the file
  bool spareTrails_ = false;     // the load reads a NAND's spare zone from past its main window
  std::uint64_t spareBytes_ = 0;  // the file bytes it stored there
};

}  // namespace fb
