#pragma once
// The chip-family rules of a chip record, worked out once from the catalogue's key texts (family,
// chip type, maker, the two special keys, a few chip names) when the chip is loaded. Code that behaves differently
// for a family reads these, never the texts: the texts are mapped in one table (chip_rules.cpp),
// and a new family or key is one line there. Texts the table does not know set no rule.

#include <bitset>
#include <cstdint>
#include <string_view>

namespace fb {

// From the record's family text.
enum class ChipFamily : std::uint8_t { Other, Lpc900, P89v5, Spmc65 };
// From the record's chip-type text.
enum class ChipKind : std::uint8_t { Other, Mcu, PldGal, Sram, Logic };
// From the record's maker text, where a maker's chips share a rule.
enum class ChipMaker : std::uint8_t { Other, Motorola, Holtek, Microchip, Sunplus, Fujitsu };
// The fuse-row layout of a PLD chip, from its special key.
enum class FuseMap : std::uint8_t { None, Gal16v8, Atf16lv8c, Gal20v8, Gal22v10 };

// Yes/no rules, mostly from the special keys.
enum class ChipRule : std::uint8_t {
  NoRead,               // the chip cannot be read back: no read, blank check or verify
  Xc8xx,                // the XC8xx MCUs: protection is their own command
  Xc8xxIcp,             // ... programmed in circuit: no blank check, no read
  ProgramUnchecked,     // the program dialog's configuration boxes start unticked
  At91sam7,             // a protected answer at power-on is no failure
  Cypsoc,               // zone 1 is left alone; configuration verified with the code
  Ds2460,               // authentication chip with a SHA engine and zone 3 secret
  Ds28e01Mac,           // authentication chip: zone 3 is its MAC
  Hcs301,               // code-hopping encoder: no code zone, serial number in zone 3
  M30626,               // zone 2's second-last byte is the chip's own; its note is found by name
  OtpSector,            // a one-time-programmable sector in zone 1
  SsNoVerify,           // addresses listed in the record are not compared
  Hr6p67Config,         // configuration states 4 and 5 are not compared
  Pic24,                // every fourth byte does not exist
  MaxII,                // address 0 is never compared; saved as MAX II files
  Epm3032a,             // a PLD without a fuse map
  NoCheckPin,           // no pin-contact check
  AvrCalibration,       // calibration bytes read before a run
  PicCalibration,       // calibration word read before a run
  R5fPowerOn,           // the power-on carries the ID-code bytes
  Mb95fSecret,          // the security byte takes zone 3's locked value
  RenesasNoBin,         // data files are never opened as binary
  AdapterPowerSn,       // the adapter's own contacts do not count as a chip
  AdapterPowerPin,      // the adapter's supply pins are shown in the pin picture
  Pic16f716,            // the first parameter box is verified masked
  MotoNrbvBlock,        // the second key lists ranges the buffer supplies
  EraseBeforeId,        // option words: the chip options of the same names
  IapLock,
  PowerOnlyOneTime,
  NoPowerOnInProcedure,
  OldPicStyle,
  NandFlash,
  Hispeed,              // the speed notice of a fast chip
  Lowspeed,             // ... of a slow chip
  Lpc954,               // the LPC954 parts: their own configuration items
  Lpc952Config,         // the LPC952/954 parts: their own configuration dialog
  Calibration,          // configuration byte L-5 is a calibration step, 0 to 3
  Atf16v8Checksum,      // the fuse checksum weighs each fuse by its place in a byte
  FuseRowsX,            // the X and ATF 16V8/20V8 parts: their own order of the extra fuses
  Lpc902Card,           // the LPC902 FD/FN parts: stored on a CF card with 1024-byte blocks
  Pic16f62xaConfig,     // a loaded configuration word keeps its bits 0x1E set
  Count
};

struct ChipRules {
  ChipFamily family = ChipFamily::Other;
  ChipKind kind = ChipKind::Other;
  ChipMaker maker = ChipMaker::Other;
  FuseMap fuseMap = FuseMap::None;
  // The LPC900 sub-family by the numbers in the chip name (2, 4, 5, 6 or 7; 0 when none matched),
  // which picks the configuration dialog.
  int lpcFamily = 0;
  std::bitset<static_cast<std::size_t>(ChipRule::Count)> rules{};

  bool Has(ChipRule r) const { return rules.test(static_cast<std::size_t>(r)); }
  void Set(ChipRule r) { rules.set(static_cast<std::size_t>(r)); }
  bool Mcu() const { return kind == ChipKind::Mcu; }
  bool Pld() const { return kind == ChipKind::PldGal; }
  // SRAM and logic chips are tested, not programmed.
  bool TestOnly() const { return kind == ChipKind::Sram || kind == ChipKind::Logic; }
  bool MotorolaMcu() const { return maker == ChipMaker::Motorola && kind == ChipKind::Mcu; }
  bool operator==(const ChipRules&) const = default;
};

// The key texts of a record, UTF-8 as the record holds them.
struct ChipKeyTexts {
  std::string_view family{}, chipType{}, maker{}, specialKey{}, specialKey2{}, chipName{}, configFile{};
};

ChipRules RulesFor(const ChipKeyTexts& texts);

// The LPC900 sub-family of a chip name: the number tables are tried in the order 2, 4, 5, 6, 7;
// an entry matches at its first occurrence in the name when nothing or a non-digit follows it.
int LpcSubFamily(std::string_view chipName);

}  // namespace fb
