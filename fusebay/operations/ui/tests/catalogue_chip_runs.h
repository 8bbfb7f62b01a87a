#pragma once
// A chip of the catalogue as a person takes it through the main window: the buffer filled (random
// data in every zone the chip has, the configuration zone through its configuration form's items
// or the LPC900 dialog, a PLD's fuses through the fuse map), Program with the dialog's default
// boxes, and the chip's own Verify. The tests that run the whole catalogue share these.

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fusebay/link/basic_info.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"

namespace fb::testing {

// A value a configuration control takes instead of a random one: the control's name and the
// values to choose from, in hexadecimal (a drop-down list's choice values, or a field's text).
struct Pick {
  const char* control;
  std::vector<const char*> values;
};

// Form values the catalogue's runs keep to: AT89S52's lock bits at values that leave the chip
// readable (a locked chip answers every read blank), FB8C05's calibration step at one its form
// takes (it refuses one above 3), DS2460's secret in use at one of its three (with none in use the
// secrets are not written).
inline const Pick kAt89s52Readable{"edItem0", {"FF", "87", "3F"}};
inline const Pick kFb8c05Calibration{"edField1_0", {"0", "1", "2", "3"}};
inline const Pick kDs2460SecretInUse{"cmbField1_0", {"1", "2", "3"}};

// One programmer whose socket takes a fresh chip of whatever type the run selects.
std::vector<sim::UnitConfig> MatchingSocket();

// A seed of the chip's own, the same in every run.
std::uint32_t ChipSeed(const char* chip);

// Zones larger than this get a random block in every stretch of this size and one at their end;
// the rest stays blank.
inline constexpr std::uint32_t kWholeZone = 256u << 10, kZoneBlock = 4u << 10;

// Random bytes for a stretch of a zone, as its cells can hold them (a word zone's words within
// its blank value's bits, high byte first). Inverted: each cell's bits the other way round, so
// that a second run with the same seed tries every bit at the value the first did not.
Bytes RandomCells(std::mt19937& random, const tgZoneInfo& z, std::uint32_t count, bool inverted = false);
// Zone k of the window's buffer filled with random cells (large zones by blocks, as above).
void FillZone(TfrmMain& w, std::mt19937& random, int k, bool inverted = false);
// A random fuse map in the fuse-map editor.
void FillFuseMap(TfrmMain& w, std::mt19937& random, bool inverted = false);
// The whole buffer as the person fills it: every zone, the configuration zone through the chip's
// form (picks keep controls to some values) or the LPC900 dialog, or the fuse map. Inverted: the
// data zones and the fuse map as above; a form offers only its own values.
void FillBuffer(TfrmMain& w, const std::vector<Pick>& picks, std::mt19937& random, bool inverted = false);
// The configuration zone alone, through the chip's form or the LPC900 dialog (none: nothing).
void FillConfiguration(TfrmMain& w, const std::vector<Pick>& picks, std::mt19937& random);

// What a program run offered and wrote: the zones whose boxes were ticked, and the zone-3 items.
struct Programmed {
  bool ran = false;
  bool passed = false;
  std::string line;  // the status line's last line
  std::set<int> zones;
  struct Item {
    std::uint32_t address, length;
    bool verified;
  };
  std::vector<Item> items;
};

// Program through the chip's program dialog (the PLD one for a PLD) with its default boxes. untick:
// the boxes of the program dialog's operation list a person unticks first, through its setup
// button (not used by the PLD dialog).
Programmed Program(ReadDialogRig& r, const std::vector<const char*>& untick = {});

// Bits of a zone set to a value (cleared, unless value says).
struct SetBits {
  int zone;
  std::uint32_t offset;
  std::uint8_t bits;
  std::uint8_t value = 0;
};

// Bytes the chip does not hold as they were written: a secret it keeps hidden (its bytes are in the
// socket's secret store), configuration bytes it keeps as its own (neither written nor compared),
// and bits it holds at a value of its own whatever the buffer holds there.
struct KeptBytes {
  std::uint32_t secretAt = 0, secretLength = 0;
  std::uint32_t ownAt = 0, ownLength = 0;
  std::vector<SetBits> fixed = {};
};

// A25L016 keeps its OTP sector's lock in its second status byte: the sector's last byte always
// gets its bit 0 (where a file carries the lock) set.
inline const SetBits kOtpSectorByteSet{1, 63, 0x01, 0x01};

// The chip's bytes of a zone, as far as the buffer's zone goes (a NAND chip's buffer is a window
// of the chip from the zone's begin).
Bytes ChipZone(ReadDialogRig& r, int k, std::uint32_t from, std::uint32_t count);
// The chip's bytes of a stretch of the configuration zone: its secret's from where the chip keeps
// them hidden.
Bytes ChipConfig(ReadDialogRig& r, const KeptBytes& kept, std::uint32_t from, std::uint32_t count);

// The chip holds what a program run wrote: each zone it ticked as the buffer holds it (a fuse
// map's design as its fuse rows, by the tests' own layout table), each configuration item as the
// buffer's bytes. zones false: the configuration items only (the chip holds its zones otherwise).
void ExpectChipHolds(ReadDialogRig& r, const Programmed& p, const KeptBytes& kept, bool zones, const std::string& step);

// The outcome of a verify: passed, or the text that tells where it failed.
struct Verified {
  bool ran = false;
  bool passed = false;
  std::string where;
};

// The window's Verify, through the dialog the chip's Verify opens.
Verified Verify(ReadDialogRig& r);

}  // namespace fb::testing
