#pragma once
// The logic of the main window's small dialogs without Qt: the NAND programming window, the
// protect and unprotect sequences, the firmware-upgrade rows by board version, and the dates the
// about box shows.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/error_codes.h"
#include "fusebay/common/main_state.h"
#include "fusebay/common/nand_window.h"
#include "fusebay/common/sinks.h"

namespace fb {

// --- NAND window: cmbSizes item k is k + 1 MB (nand_window.h) ---
// The item that shows a stored window: the one of its size, else the nearest (a reversed or
// empty window gives the first, one past 16 MB the last).
int NandSizeIndex(const NandRangeGroup& range);
// The window from a start and an item; nullopt when its end would pass 4 GiB (whether it lies
// within the chip is NandWindowWithin's question).
std::optional<NandRangeGroup> NandRangeFor(std::uint32_t bgnAdr, int sizeIndex);

// --- protect and unprotect ---
// What the sequences do on the device link.
class IProtectSteps {
 public:
  virtual ~IProtectSteps() = default;
  virtual ErrorCode CheckPinContact() = 0;
  virtual ErrorCode PowerOn() = 0;
  virtual ErrorCode Protect() = 0;
  virtual ErrorCode Unprotect() = 0;
  virtual ErrorCode PowerOff() = 0;
};
// Pin check, power on, protect (or unprotect), power off, with the progress after each step. A
// failed power-on, protect or unprotect powers the chip off again and is returned; the pin check's
// failure is returned as it is (the check has told the user).
ErrorCode RunProtectSequence(IProtectSteps& steps, IProgress& bar, bool protect);
// The password text as a byte: hexadecimal, one or two digits; nullopt otherwise.
std::optional<std::uint8_t> ParsePasswordByte(const std::string& text);

// --- firmware upgrade ---
struct UpgradeRows {
  bool onOffered = false, onTicked = false, onLabels = false;  // the online row's versions (its result always shows)
  bool offOffered = false, offTicked = false;
  bool offLabels = false;  // the offline row's versions and result
};
// Boards 0/1, and a board that could not be read (negative), offer nothing and show no versions;
// 2 offers both rows; 3/4 update the offline firmware unseen with the online one. The boot loader
// is never offered.
UpgradeRows UpgradeRowsFor(int boardVersion);
// A version read as major and minor, counted major x 10 + minor (1.2 is 12); 0 when not read.
int FirmwareVersion(bool read, int major, int minor);
// A version (major x 10 + minor) as "1.2"; 0 is "unknown".
std::string FirmwareVersionText(int version);

// --- about box ---
// The programmer's firmware as the box shows it, online then offline version ("1.2/1.2"); empty
// when the programmer gave neither.
std::string FirmwareVersionsText(int online, int offline);
// The newest last-write time of the "*.bl" files in the folder, or when it has none of the "*.ov"
// files, as a UTC date "yyyy.mm.dd"; nullopt when it has neither.
std::optional<std::string> AlgorithmLibraryDate(const std::filesystem::path& folder);

}  // namespace fb
