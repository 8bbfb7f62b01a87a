#pragma once
// What an offline project takes from subsystems that live elsewhere: the chip's configuration
// items (the configuration form) and the fuse map of a PLD chip (the fuse-map editor). Each is a
// small interface so that the builder can be fed from tests and from the main window alike.

#include <cstdint>
#include <string>
#include <vector>

namespace fb {

// One configuration item of zone 3, decoded from the chip's configuration file.
struct ConfigItem {
  std::string name;
  int address = 0;  // byte offset in zone 3
  int length = 0;   // bytes
  int phase = 0;    // 0 programmed inside the program operation, 1 or 2 after the list
  int access = 0;   // 0 neither, 1 read and verified, 2 read only, 3 verified only
  bool shown = false;  // offered (and programmed) by the program dialogs

  bool Verified() const { return access == 1 || access == 3; }
  bool InProgram() const { return phase == 0 && shown; }
  bool InVerify() const { return phase == 0 && Verified(); }
  bool AfterList() const { return phase == 1 || phase == 2; }
};

class IConfigItems {
 public:
  virtual ~IConfigItems() = default;
  // The items in the configuration file's order; empty when the chip has no configuration file.
  virtual std::vector<ConfigItem> ConfigItems() const = 0;
};

// The fuse map of a PLD chip, one byte (0 or 1) per fuse.
class IFuseMap {
 public:
  virtual ~IFuseMap() = default;
  // count fuses in fuse order from first; false outside the map.
  virtual bool GetBinData(int first, int count, std::uint8_t* out) = 0;
  // count fuses of one column, row after row from firstRow; false outside the map.
  virtual bool GetBinColData(int column, int firstRow, int count, std::uint8_t* out) = 0;
};

}  // namespace fb
