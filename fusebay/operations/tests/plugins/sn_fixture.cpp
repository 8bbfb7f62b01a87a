// A serial-number plug-in whose answers a test scripts. Built as several libraries: with every
// entry, and without one entry (FIXTURE_WITHOUT_RANGE).

#include <algorithm>
#include <cstring>

#include "fusebay/operations/tests/plugins/fixture_script.h"

// Answers come from one script and calls are logged in one record, both shared by all entries of
// the loaded library. Fixture_Configure replaces the script and zeroes the record, so it comes
// before the calls a test wants counted. Fixture_Record returns the live record, not a snapshot.
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
fb::fixtures::SnScript script;
fb::fixtures::SnRecord record;

// strncpy pads short text with NULs up to size - 1 bytes; the caller's last byte is never written.
void Put(char* out, const char* text, std::size_t size) { std::strncpy(out, text, size - 1); }
}  // namespace

FIXTURE_EXPORT void Fixture_Configure(const fb::fixtures::SnScript* s) {
  // Copies the string pointers, not their text, so the strings must outlive later calls.
  script = *s;
  record = {};
}
FIXTURE_EXPORT const fb::fixtures::SnRecord* Fixture_Record() { return &record; }

FIXTURE_EXPORT void SN_GetTitle(char* title) {
  if (script.fillTitleWithoutNul)
    std::memset(title, 'T', 1024);
  else
    Put(title, script.title, 1024);
}
FIXTURE_EXPORT void SN_GetDescription(char* text) { Put(text, script.description, 8192); }
FIXTURE_EXPORT int SN_GetMaxSNBytes() { return script.maxBytes; }
FIXTURE_EXPORT void SN_GetDeviceInfo(char* chip, char* maker) {
  Put(chip, script.chipName, 1024);
  Put(maker, script.maker, 8192);
}
FIXTURE_EXPORT bool SN_GetDataBeforeProgramming(int chip, int* zone, unsigned char* data, int* length, int* address) {
  ++record.beforeCalls;
  record.lastChip = chip;
  *zone = script.zone;
  *length = script.length;
  *address = script.address;
  // Writes only what fits the buffer the host promises (max + 1024).
  const int n = std::min(std::max(script.length, 0), std::max(script.maxBytes, 0) + 1024);
  // Fill 0xA5 and length 4 give A5 A6 A7 A8; values wrap after 0xFF.
  for (int i = 0; i < n; ++i) data[i] = static_cast<unsigned char>(script.fill + i);
  return script.beforeResult;
}
FIXTURE_EXPORT bool SN_DoAfterProgramming(int chip, char* message) {
  ++record.afterCalls;
  record.lastChip = chip;
  Put(message, script.afterMessage, 1024);
  return script.afterResult;
}
#ifndef FIXTURE_WITHOUT_RANGE
FIXTURE_EXPORT int SN_GetSNRange(int index, int* zone, unsigned* address, unsigned* length) {
  // Keeps the first 64 indexes as asked, before clamping; the count goes on.
  if (record.rangeCalls < 64) record.rangeIndexes[record.rangeCalls] = index;
  ++record.rangeCalls;
  // Index 40 gets the answer of 39, and -1 that of 0.
  const fb::fixtures::SnRangeAnswer& r = script.ranges[std::clamp(index, 0, 39)];
  *zone = r.zone;
  *address = r.address;
  *length = r.length;
  return script.rangeLast;
}
#endif
