#pragma once
// Inside the engine: a parameter box decoded.

#include <cstdint>

#include "fusebay/operations/program_module.h"

namespace fb {

struct CProgramModule::Item {
  enum Kind { None, Zone1, Zone2, Config };
  int box = 0;  // 0..3
  bool ticked = false;
  Kind kind = None;
  int zone = -1;               // 1, 2, or 3 for an item
  std::uint32_t address = 0;   // byte address of an item in zone 3
  std::uint32_t length = 0;    // byte count of an item
  int phase = 0;               // 0 in the steps, 1 or 2 after the list
  int access = 0;              // 1 read and verify, 2 read only, 3 verify only, 0 none
  bool Verified() const { return access == 1 || access == 3; }
};

}  // namespace fb
