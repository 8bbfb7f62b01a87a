// An external data source whose answers a test scripts: each zone is filled with its call index
// + 1. FIXTURE_WITHOUT_ENTRY builds a library without GetExternData.

#include <cstring>

#include "fusebay/operations/tests/plugins/fixture_script.h"

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
fb::fixtures::ExternScript script;
fb::fixtures::ExternRecord record;
}  // namespace

FIXTURE_EXPORT void Fixture_Configure(const fb::fixtures::ExternScript* s) {
  script = *s;
  record = {};
}
FIXTURE_EXPORT const fb::fixtures::ExternRecord* Fixture_Record() { return &record; }

#ifndef FIXTURE_WITHOUT_ENTRY
FIXTURE_EXPORT bool GetExternData(int index, int size, unsigned char* data) {
  if (record.calls < 8) {
    record.indexes[record.calls] = index;
    record.sizes[record.calls] = size;
  }
  ++record.calls;
  std::memset(data, index + 1, static_cast<std::size_t>(size));
  return index != script.failAtIndex;
}
#endif
