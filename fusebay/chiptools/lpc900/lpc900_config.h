#pragma once
// The LPC900 configuration zone (buffer zone 3: UCFG1, UCFG2, boot vector, status byte, one
// security byte per sector) as the five configuration dialogs show it. Each dialog is a table of
// radio groups and check boxes bound to bits; the same table reads the zone into control states
// and writes the states back, so reading and writing can never disagree.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fusebay/link/basic_info.h"

namespace fb {

// The five dialogs, in the order the main window's chooser names them.
enum class Lpc900Form { Config900, Lpc98x, Lpc952, Lpc9151, Lpc9102 };

// Bits of one zone byte that a control sets: (byte & mask) == value.
struct Lpc900Bits {
  int byte = 0;
  std::uint8_t mask = 0;
  std::uint8_t value = 0;
};

// A radio button: checked when all its bit fields match.
struct Lpc900Choice {
  const char* name;     // objectName
  const char* caption;  // form caption
  std::vector<Lpc900Bits> bits;
};

struct Lpc900RadioGroup {
  const char* name;
  const char* caption;
  std::vector<Lpc900Choice> choices;
  int defaultChoice = 0;  // checked when the zone's value has no button
};

struct Lpc900Box {
  const char* name;
  const char* caption;
  int byte;
  std::uint8_t mask;
};

// Security byte flags, bits 0, 1, 2 of every security byte.
inline constexpr std::uint8_t kSecMovc = 0x01, kSecProgram = 0x02, kSecIsp = 0x04;

struct Lpc900DialogTable {
  const char* objectName;  // TfrmConfig900 ...
  const char* caption;
  std::vector<Lpc900RadioGroup> groups;
  std::vector<Lpc900Box> boxes;
  int securityRows = 0;  // per-family rows; 0: the sector selector of the general dialog
  // Bits cleared in bytes 0 and 3 before the controls set theirs (the general dialog writes
  // whole bytes); the per-family dialogs keep every bit they do not show.
  std::uint8_t clearByte0 = 0, clearByte3 = 0;
  bool generalDialog = false;
  // Rows beyond the chip's sectors are hidden (else every row shows).
  bool rowsFollowSectors = false;
};

// The table of a dialog; subFamily picks the high-frequency caption and the oscillator buttons
// where the dialog depends on it. The LPC954 chips get sixteen rows in the LPC952/954 dialog.
Lpc900DialogTable Lpc900Table(Lpc900Form dialog, int subFamily, bool lpc954);

// The control states of one dialog.
struct Lpc900ConfigState {
  std::vector<int> choice;          // per group: the checked button
  std::vector<bool> boxes;          // per box
  std::string bootVector;           // two upper-case hex digits
  std::vector<std::uint8_t> flags;  // per sector: security flags (bits 0-2)
};

// The zone in the dialog's storage: sized from the zone (at least the bytes the table examines),
// missing bytes as 0.
Lpc900ConfigState DecodeLpc900Config(const Lpc900DialogTable& t, std::span<const std::uint8_t> zone, int sectors);

// The zone bytes after "set": zone is the current zone 3 (its size is what gets written). Empty
// optional when the boot-vector text is not a hexadecimal number (the per-family dialogs also
// refuse an empty text; the general one writes 0 then). Flags are written for the first
// `shownRows` sectors; the general dialog writes every security byte from flags.
std::optional<std::vector<std::uint8_t>> EncodeLpc900Config(const Lpc900DialogTable& t, const Lpc900ConfigState& s,
                                                            std::span<const std::uint8_t> zone, int shownRows);

// Rows a per-family dialog shows for a chip of n sectors; -1 when the chip has more sectors than
// the dialog has rows (it must refuse the chip rather than drop settings).
int Lpc900ShownRows(const Lpc900DialogTable& t, int sectors);

// The general dialog's sector selector: entries 0 .. n-1 for the sectors and n for "All Sectors".
class CLpc900SectorFlags {
 public:
  // From zone bytes 4 ..; the store is sized for the sectors and every security byte the zone has.
  void Load(std::span<const std::uint8_t> zone, int sectors);
  // The item to open on: "All Sectors" (n) when every sector's flags agree, else 0.
  int InitialItem() const;
  std::uint8_t Flags(int item) const;
  // "All Sectors" stores into every sector too.
  void Store(int item, std::uint8_t flags);
  const std::vector<std::uint8_t>& Entries() const { return entries_; }
  int Sectors() const { return sectors_; }

 private:
  std::vector<std::uint8_t> entries_;
  int sectors_ = 0;
};

}  // namespace fb
