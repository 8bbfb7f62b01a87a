#pragma once
// What the benchmarks on the simulated programmer share: the set-up's failure, data no run
// compresses, the build's program folder, and a host that runs the status listener as the main
// window does.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/usb_status_listener.h"

namespace fb::bench {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "bench set-up failed: %s\n", what);
  std::abort();
}

// Bytes that no run compresses or finds blank.
inline std::vector<std::uint8_t> PseudoRandomBytes(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  unsigned x = 1;
  for (auto& b : data) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return data;
}

// The catalogue and algorithm files come from folder (the build's) unless FUSEBAY_HOME names
// others; true, to be called from a member initialiser before the link is built.
inline bool UseProgramFolder(const char* folder) {
  if (!std::getenv("FUSEBAY_HOME")) ::setenv("FUSEBAY_HOME", folder, 0);
  return true;
}

class ListenerHost : public testing::FakeLinkHost {
 public:
  CUsbStatusListener* listener = nullptr;
  void StartUsbListener() override { listener->Start(); }
  void StopUsbListener() override { listener->Stop(); }
};

}  // namespace fb::bench
