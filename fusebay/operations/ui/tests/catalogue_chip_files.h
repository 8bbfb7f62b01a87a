#pragma once
// A chip's design saved and opened through the main window as a person does it, and what the
// buffer holds after a load: the tests that take the whole catalogue through its data files share
// these.

#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"

namespace fb::testing {

// A type of the save dialog and the zones a file of it leaves out.
struct SavedType {
  const char* extension;
  std::vector<int> notHeld = {};
};

inline const std::vector<SavedType> kHexBin = {{".hex"}, {".bin"}};
// The configuration zone of most microcontrollers lies at the same addresses as their code.
inline const std::vector<SavedType> kConfigApart = {{".hex", {3}}, {".bin", {3}}};
// An LPC900's configuration is the hex file's record at 0xFFF0; a binary file has no place for it.
inline const std::vector<SavedType> kLpc900 = {{".hex"}, {".bin", {3}}};

// Bits a load rule gives back otherwise than the buffer held them when it was saved: the bits of
// (zone, offset) come back as they stood at (from, fromOffset) when it was saved, whenever a load
// reads zone `via`, whose bytes in the file carry them.
struct RuleBits {
  int zone;
  std::uint32_t offset;
  std::uint8_t bits;
  int from;
  std::uint32_t fromOffset;
  int via;
  const char* reason;
};

// A25L016: a file carries the OTP sector's lock where a locked chip reads it back, in bit 0 of the
// sector's last byte, whatever the buffer holds there (the chip always gets that bit set); the chip
// keeps it in bit 0 of the second status byte, which a load that reaches the sector's last byte
// takes it into.
inline const std::vector<RuleBits> kOtpLock = {
    {1, 63, 0x01, 3, 1, 1, "the file's sector byte carries the status byte's lock"},
    {3, 1, 0x01, 3, 1, 1, "a load that reaches the sector's last byte takes the lock from it"},
};

// A25L016's status bit that locks the OTP sector for good: a locked chip's image has it cleared,
// an unlocked one's set.
inline const SetBits kOtpLocked{3, 1, 0x01, 0x00}, kOtpUnlocked{3, 1, 0x01, 0x01};

// What the window holds: every zone's bytes, and the fuse map.
struct Held {
  std::array<Bytes, kZoneCount> zones;
  Bytes fuses;
};

Held Contents(TfrmMain& w);
// Puts held contents back (a zone held empty is left as it is).
void Restore(TfrmMain& w, const Held& h);
// The bits set so in the window's buffer.
void SetBitsIn(TfrmMain& w, const std::vector<SetBits>& bits);

// Where two byte strings first differ ("" when they do not).
std::string FirstDifference(const Bytes& a, const Bytes& b);

// What a load that read the zones `read` (and the fuse map with design) leaves: those zones as
// saved, the others as they stood before it, and the rules' bits.
Held Expected(const std::vector<RuleBits>& rules, const Held& saved, const Held& before, const std::set<int>& read,
              bool design);
void ExpectHolds(TfrmMain& w, const Held& expected, const std::string& step);

// The zones a file of the type holds.
std::set<int> HeldZones(const SavedType& type);

// Save through the window: the type chosen in the save dialog, the name typed with its extension.
struct SaveSeen {
  std::vector<std::string> offered;  // the dialog's types (without all files): ".hex" ...
  std::vector<std::string> said;     // what the window told the user
};
SaveSeen SaveThroughTheWindow(MainWindowRig& rig, const SavedType& type, const std::filesystem::path& file);

// The chip selected again, its notices read and closed, the chip browser's request set to it.
void SelectAgain(TfrmMain& w, const char* maker, const char* chip);

// A large NAND's window not at 0, as a person sets it: 2 MiB from 1 MiB.
inline constexpr NandRangeGroup kNandWindow{0x100000, 0x2FFFFF};
// Chip > Program Range with the start typed and the size chosen, OK; the chip takes the window.
void ChooseNandWindow(TfrmMain& w);
// The binary file the window saved for the chip of such a window is its image as the view shows
// it: file offset 0 the window's first byte, the main window whole, then the spare area.
void ExpectNandImage(TfrmMain& w, const std::filesystem::path& file);

}  // namespace fb::testing
