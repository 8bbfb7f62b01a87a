#pragma once
// The simulated programmer as the program builds it, with the status listener, on virtual time,
// and a chip of the default catalogue loaded with its algorithm downloaded: what the benchmarks of
// the link's runs stand on. FB_PROGRAM_DIR names the build's program folder.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/catalog_reader.h"
#include "fusebay/link/usb_status_listener.h"
#include "platform/linkvane/sim_linkvane.h"
#include "sim/chip/chip_engine.h"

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

class ListenerHost : public testing::FakeLinkHost {
 public:
  CUsbStatusListener* listener = nullptr;
  void StartUsbListener() override { listener->Start(); }
  void StopUsbListener() override { listener->Stop(); }
};

struct SimChipRig {
  SimChipRig(const char* name, const char* maker)
      : ready(UseBuildProgramFolder()),
        simulator(std::make_shared<sim::Simulator>(clock)),
        layer(simulator, std::filesystem::temp_directory_path() / ("fusebay-bench-locks-" + std::to_string(::getpid()))),
        chip(app.ctx),
        comm(app.ctx, layer, &chip),
        listener(comm, app.state.UsbListenerState) {
    app.ctx.clock = &clock;
    app.ctx.host = &host;
    app.ctx.zones = &buffer;
    host.listener = &listener;
    sim::InstallChipEngine(Unit());
    if (!comm.OpenProgrammer() || !chip.LoadChip(name, maker)) Fail("the chip");
    comm.LoadChipParameters();
    app.state.Settings.PinsCheck = false;
    if (comm.EnsureAlgorithm()) Fail("the algorithm download");
  }

  sim::Unit& Unit() { return simulator->GetUnit(0); }

  // A blank chip of the algorithm's kind in the socket, holding data from address 0.
  void SeatChip(const std::vector<std::uint8_t>& data = {}) {
    std::string file, error;
    std::string_view code, params;
    sim::Descriptor d;
    if (ReadAlgorithmFileBytes(app.ctx, chip.AlgorithmFile, file) || ReadAlgorithmBlocks(file, code, params) ||
        !sim::ParseDescriptor(code, d, &error))
      Fail("the algorithm");
    Unit().UpdateState([&](sim::UnitState& s) {
      s.socket = sim::BlankChipFor(d);
      if (!data.empty()) s.socket.zones[0].memory.Write(0, data);
    });
  }

  // The buffer's zone 0 as the chip's, bytes blank.
  void AssignCodeZone() {
    TZoneOption zone;
    zone.ZoneEnable = true;
    zone.Size = static_cast<std::uint32_t>(chip.Zone[0].Size);
    zone.InitValue = 0xFF;
    zone.InitBits = 8;
    zone.Style = HEX_BYTE_Style;
    if (!buffer.AssignZone(0, &zone)) Fail("the buffer");
  }

  bool ready;
  VirtualClock clock;
  testing::FakeApp app;
  ListenerHost host;
  CZoneBuffer buffer;
  std::shared_ptr<sim::Simulator> simulator;
  linkvane::SimLinkvane layer;
  CBasicInfo chip;
  CBasicComm comm;
  CUsbStatusListener listener;

 private:
  static bool UseBuildProgramFolder() {
    if (!std::getenv("FUSEBAY_HOME")) ::setenv("FUSEBAY_HOME", FB_PROGRAM_DIR, 0);
    return true;
  }
};

}  // namespace fb::bench
