#pragma once
// A device link on the simulated programmer, on virtual time, with a count of the calls that
// reach the Linkvane layer.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_comm.h"
#include "platform/linkvane/sim_linkvane.h"
#include "platform/linkvane/tests/lock_folder.h"
#include "platform/linkvane/testing/null_linkvane.h"

namespace fb::testing {

// Passes every call on and counts them by operation name.
class CountingLinkvane : public linkvane::testing::ForwardingLinkvane {
 public:
  using ForwardingLinkvane::ForwardingLinkvane;
  std::map<std::string, int> calls;
  // Called before every read, write and vendor request, on the thread that makes it: what a test
  // does while the link is busy. Set and cleared while no transfer runs.
  std::function<void()> beforeTransfer;

  void Init(int v) override { ++calls["Init"], inner_.Init(v); }
  int DeviceCount() override { return ++calls["DeviceCount"], inner_.DeviceCount(); }
  int OpenDevice(int d) override { return ++calls["OpenDevice"], inner_.OpenDevice(d); }
  void CloseDevice(int d) override { ++calls["CloseDevice"], inner_.CloseDevice(d); }
  void Destroy() override { ++calls["Destroy"], inner_.Destroy(); }
  void ReConnect() override { ++calls["ReConnect"], inner_.ReConnect(); }
  int ReadDataFromUsb(int d, int p, std::uint8_t* b, int l, int t) override {
    return ++calls["Read"], Transfer(), inner_.ReadDataFromUsb(d, p, b, l, t);
  }
  int WriteDataToUsb(int d, int p, const std::uint8_t* b, int l, int t, int c1, int c2,
                     int c3) override {
    return ++calls["Write"], Transfer(), inner_.WriteDataToUsb(d, p, b, l, t, c1, c2, c3);
  }
  int Vendor_Request(int d, int r, int v, int i, int dir, int l, std::uint8_t* b,
                     int t) override {
    return ++calls["Vendor"], Transfer(), inner_.Vendor_Request(d, r, v, i, dir, l, b, t);
  }

 private:
  void Transfer() {
    if (beforeTransfer) beforeTransfer();
  }
};

// One program instance: its own main window fakes, link layer and device link.
struct Instance {
  FakeApp app;
  linkvane::SimLinkvane layer;
  CountingLinkvane link{layer};
  CBasicComm comm{app.ctx, link};

  // The link waits on the simulator's clock, so one clock tells all the time that passed.
  Instance(std::shared_ptr<sim::Simulator> sim, const std::filesystem::path& locks)
      : layer(sim, locks) {
    app.ctx.clock = &sim->Clock();
  }
};

inline std::vector<sim::UnitConfig> Units(std::initializer_list<const char*> names) {
  std::vector<sim::UnitConfig> units;
  for (const char* n : names) units.push_back(sim::UnitConfig::Named(n));
  return units;
}

// A simulator on the first instance's virtual clock and any number of instances sharing it.
struct Rig {
  VirtualClock clock;
  std::shared_ptr<sim::Simulator> sim;
  std::filesystem::path locks = linkvane::testing::FreshFolder("locks");
  std::vector<std::unique_ptr<Instance>> instances;

  explicit Rig(std::vector<sim::UnitConfig> units = {})
      : sim(std::make_shared<sim::Simulator>(clock, std::move(units))) {
    sim->RecordTraffic();
    AddInstance();
  }
  Instance& AddInstance() {
    instances.push_back(std::make_unique<Instance>(sim, locks));
    return *instances.back();
  }
  Instance& first() { return *instances.front(); }
  CBasicComm& comm() { return first().comm; }
  sim::Unit& unit(int i = 0) { return sim->GetUnit(i); }
  // Opened at the layer only, without the model detection's traffic.
  void OpenRaw() { ASSERT_EQ(first().link.OpenDevice(0) & 0xFF, 1); }
};

}  // namespace fb::testing
