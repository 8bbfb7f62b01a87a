#pragma once
// What the test libraries answer, set by a test through their Fixture_Configure export (the
// test opens the same library file, so it shares the library's state with the host).

#include <cstdint>

namespace fb::fixtures {

struct SnRangeAnswer {
  int zone;
  unsigned address, length;
};

struct SnScript {
  const char* title = "Fixture";
  const char* description = "A plug-in for tests";
  const char* chipName = "";
  const char* maker = "";
  bool fillTitleWithoutNul = false;  // the title fills its whole buffer, no NUL
  int maxBytes = 16;
  bool beforeResult = true;
  int zone = 0, length = 4, address = 0;
  std::uint8_t fill = 0xA5;  // data bytes: fill, fill+1, ...
  bool afterResult = true;
  const char* afterMessage = "";
  int rangeLast = 0;  // SN_GetSNRange's result
  SnRangeAnswer ranges[40] = {};
};

struct SnRecord {
  int beforeCalls = 0, afterCalls = 0, rangeCalls = 0;
  int lastChip = -1;
  int rangeIndexes[64] = {};
};

struct ExternScript {
  int failAtIndex = -1;  // this call answers false (after writing its pattern)
};

struct ExternRecord {
  int calls = 0;
  int indexes[8] = {};
  int sizes[8] = {};
};

}  // namespace fb::fixtures

extern "C" {
using SnFixtureConfigureFn = void (*)(const fb::fixtures::SnScript*);
using SnFixtureRecordFn = const fb::fixtures::SnRecord* (*)();
using ExternFixtureConfigureFn = void (*)(const fb::fixtures::ExternScript*);
using ExternFixtureRecordFn = const fb::fixtures::ExternRecord* (*)();
}
