#pragma once
// The simulated programmer as the program builds it, with the status listener, on virtual time,
// and a chip of the default catalogue loaded with its algorithm downloaded: what the benchmarks of
// the link's runs stand on. FB_PROGRAM_DIR names the build's program folder.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_support.h"
#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/catalog_reader.h"
#include "fusebay/link/usb_status_listener.h"
#include "platform/linkvane/sim_linkvane.h"
#include "sim/chip/chip_engine.h"

namespace fb::bench {

struct SimChipRig {
  SimChipRig(const char* name, const char* maker)
      : ready(UseProgramFolder(FB_PROGRAM_DIR)),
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
};

}  // namespace fb::bench
