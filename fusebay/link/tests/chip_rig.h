#pragma once
// A device link with a chip record on the simulated programmer whose chip engine runs the
// algorithm, on virtual time. Every transfer is recorded (pipe, time-out, bytes) and writes can
// be made to fail by a test's predicate.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/paths.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/catalog_reader.h"
#include "platform/linkvane/sim_linkvane.h"
#include "platform/linkvane/testing/null_linkvane.h"
#include "platform/linkvane/tests/lock_folder.h"
#include "sim/chip/chip_engine.h"
#include "sim/descriptor/descriptor.h"

namespace fb::testing {

struct Transfer {
  int pipe = 0;
  bool out = false;
  int timeoutMs = 0;
  int result = 0;
  std::vector<std::uint8_t> bytes;  // what moved
};

class RecordingLinkvane : public linkvane::testing::ForwardingLinkvane {
 public:
  using ForwardingLinkvane::ForwardingLinkvane;
  // Filled from every thread that moves data (the status listener among them); read it while
  // none runs.
  std::vector<Transfer> transfers;
  // A write for which this returns true fails without reaching the programmer.
  std::function<bool(int pipe, std::span<const std::uint8_t> bytes)> failWrite;

  int ReadDataFromUsb(int d, int p, std::uint8_t* b, int l, int t) override {
    int n = inner_.ReadDataFromUsb(d, p, b, l, t);
    std::lock_guard lock(mutex_);
    transfers.push_back({p, false, t, n, n > 0 ? std::vector<std::uint8_t>(b, b + n) : std::vector<std::uint8_t>{}});
    return n;
  }
  int ReadAvailableFromUsb(int d, int p, std::uint8_t* b, int l, int t) override {
    int n = inner_.ReadAvailableFromUsb(d, p, b, l, t);
    std::lock_guard lock(mutex_);
    transfers.push_back({p, false, t, n, n > 0 ? std::vector<std::uint8_t>(b, b + n) : std::vector<std::uint8_t>{}});
    return n;
  }
  int WriteDataToUsb(int d, int p, const std::uint8_t* b, int l, int t, int c1, int c2,
                     int c3) override {
    std::vector<std::uint8_t> bytes(b, b + l);
    int n = failWrite && failWrite(p, bytes) ? linkvane::kFailed
                                              : inner_.WriteDataToUsb(d, p, b, l, t, c1, c2, c3);
    std::lock_guard lock(mutex_);
    transfers.push_back({p, true, t, n, std::move(bytes)});
    return n;
  }
  int Vendor_Request(int d, int r, int v, int i, int dir, int l, std::uint8_t* b, int t) override {
    {
      std::lock_guard lock(mutex_);
      vendorRequests.push_back({r, v, i, dir, l > 0 && b ? std::vector<std::uint8_t>(b, b + l) : std::vector<std::uint8_t>{}});
    }
    return inner_.Vendor_Request(d, r, v, i, dir, l, b, t);
  }
  struct VendorCall {
    int request, value, index, direction;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<VendorCall> vendorRequests;

  // Command packets sent (pipe 2), and frames sent (pipe 3 writes that follow a carrier).
  std::vector<std::vector<std::uint8_t>> Commands() const {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& t : transfers)
      if (t.pipe == 2 && t.out && t.result > 0) out.push_back(t.bytes);
    return out;
  }
  std::vector<std::vector<std::uint8_t>> Frames() const {
    std::vector<std::vector<std::uint8_t>> out;
    bool carrier = false;
    for (const auto& t : transfers) {
      if (t.pipe == 2 && t.out) carrier = t.bytes.size() > 4 && t.bytes[4] == 0xFF;
      if (t.pipe == 3 && t.out && carrier && t.result > 0) {
        out.push_back(t.bytes);
        carrier = false;
      }
    }
    return out;
  }
  int CountCommands(std::uint8_t code) const {
    int n = 0;
    for (const auto& c : Commands())
      if (c[2] == code && c[4] != 0xFF) ++n;
    return n;
  }
  int CountFrames(std::uint8_t opcode) const {
    int n = 0;
    for (const auto& f : Frames())
      if (f[1] == opcode) ++n;
    return n;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    transfers.clear();
    vendorRequests.clear();
  }

 private:
  std::mutex mutex_;
};

// Bytes that look like data: a fixed pseudo-random sequence for each seed.
inline std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed = 7) {
  std::vector<std::uint8_t> v(n);
  unsigned x = seed;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return v;
}

// The algorithm file's code block parsed as the simulator does.
inline sim::Descriptor DescriptorOf(const AppContext& ctx, const std::string& algorithmFile) {
  sim::Descriptor d;
  std::string file, error;
  std::string_view code, params;
  EXPECT_EQ(ReadAlgorithmFileBytes(ctx, algorithmFile, file), ec::Ok) << algorithmFile;
  EXPECT_EQ(ReadAlgorithmBlocks(file, code, params), ec::Ok);
  EXPECT_TRUE(sim::ParseDescriptor(code, d, &error)) << error;
  return d;
}

// One program instance on one simulated programmer with a chip engine.
class ChipRig {
 public:
  explicit ChipRig(std::vector<sim::UnitConfig> units = {})
      : sim_(std::make_shared<sim::Simulator>(clock_, std::move(units))),
        layer_(sim_, linkvane::testing::FreshFolder("locks")),
        link(layer_),
        comm(app.ctx, link, &info) {
    app.ctx.clock = &clock_;
    sim_->RecordTraffic();
    engine = sim::InstallChipEngine(unit());
  }

  sim::Unit& unit() { return sim_->GetUnit(0); }
  VirtualClock& clock() { return clock_; }

  void Open() {
    ASSERT_TRUE(comm.OpenProgrammer());
    opened_ = true;
  }
  // A chip of the default catalogue (the program folder of the build).
  void LoadChip(const std::string& chip, const std::string& maker) {
    ASSERT_TRUE(info.LoadChip(chip, maker)) << chip << " " << std::hex << CatalogError;
    comm.LoadChipParameters();
  }
  sim::Descriptor Descriptor() { return DescriptorOf(app.ctx, info.AlgorithmFile); }
  // A blank chip of the kind the current algorithm expects, in the socket.
  void InsertBlankChip() {
    sim::SocketState chip = sim::BlankChipFor(Descriptor());
    unit().UpdateState([&](sim::UnitState& s) { s.socket = chip; });
  }
  // The programmer, opened, holds the algorithm d and has powered the chip, without any chip
  // traffic; the chip record gets d's opcodes for every zone, the given block sizes and no ID.
  void HoldAlgorithm(const sim::Descriptor& d, int readBlock, int writeBlock, bool insertBlank = true) {
    if (!opened_) Open();
    opened_ = true;
    std::string code = sim::WriteDescriptor(d);
    unit().UpdateState([&](sim::UnitState& s) {
      s.algorithmCode.assign(code.begin(), code.end());
      s.algorithmPresent = true;
      s.chipPowered = true;
      if (insertBlank) s.socket = sim::BlankChipFor(d);
    });
    info.AddressWidth = d.addressWidth;
    info.ReadBlockSize = readBlock;
    info.WriteBlockSize = writeBlock;
    for (const auto& e : d.opcodes) {
      int index = -1;
      switch (e.role) {
        case sim::Role::PowerOn: index = kOpPowerOn; break;
        case sim::Role::PowerOff: index = kOpPowerOff; break;
        case sim::Role::Read: index = kOpRead0 + 2 * e.zone; break;
        case sim::Role::Program: index = kOpProgram0 + 2 * e.zone; break;
        case sim::Role::ReadId: index = kOpReadId; break;
        case sim::Role::Erase: index = kOpErase; break;
        case sim::Role::Protect: index = kOpProtect; break;
        case sim::Role::Unprotect: index = kOpUnprotect; break;
        case sim::Role::ExtraA: index = kOpExtraA; break;
        case sim::Role::ExtraB: index = kOpExtraB; break;
        default: break;
      }
      if (index < 0) continue;
      info.Opcode[static_cast<std::size_t>(index)] = e.opcode;
      info.Timeout[static_cast<std::size_t>(index)] = 1000;
    }
    for (int k = 0; k < kZoneCount; ++k) {
      const sim::ZoneBehaviour& z = d.zones[static_cast<std::size_t>(k)];
      tgZoneInfo& zone = info.Zone[static_cast<std::size_t>(k)];
      zone.Present = z.present;
      zone.Begin = static_cast<int>(z.begin);
      zone.End = static_cast<int>(z.end);
      zone.WordMode = z.wordMode;
      zone.WordCount = z.wordCount;
      zone.InitMaskValue = z.blank;
      zone.Size = z.present ? (zone.End - zone.Begin + 1) * (z.wordMode ? 2 : 1) : 0;
      zone.Base = zone.Begin;
      comm.SetZoneRange(static_cast<std::size_t>(k), MakeZoneRange(info, k, 0, zone.Size));
    }
    comm.LoadChipParameters();
  }
  // The socket's zone memory (a copy).
  std::vector<std::uint8_t> SocketBytes(int zone, std::uint32_t offset, std::uint32_t length) {
    std::vector<std::uint8_t> out(length);
    unit().State().socket.zones[static_cast<std::size_t>(zone)].memory.Read(offset, out);
    return out;
  }
  void SetSocketByte(int zone, std::uint32_t offset, std::uint8_t value) {
    unit().UpdateState([&](sim::UnitState& s) {
      s.socket.zones[static_cast<std::size_t>(zone)].memory.Set(offset, value);
    });
  }

 private:
  VirtualClock clock_;
  bool opened_ = false;
  std::shared_ptr<sim::Simulator> sim_;
  linkvane::SimLinkvane layer_;

 public:
  FakeApp app;
  CBasicInfo info{app.ctx};
  RecordingLinkvane link;
  CBasicComm comm;
  std::shared_ptr<sim::ChipEngine> engine;
};

// A simple chip of our own: old-protocol opcodes, one byte zone 0 of size bytes.
inline sim::Descriptor SimpleChip(std::uint32_t size, sim::ProgramStyle style = sim::ProgramStyle::Overwrite,
                                  int addressWidth = 2) {
  sim::Descriptor d;
  d.family = sim::Family::Generic;
  d.addressWidth = addressWidth;
  d.id = {0x12, 0x34};
  d.opcodes = {{0x10, sim::Role::PowerOn, -1},  {0x11, sim::Role::PowerOff, -1},
               {0x12, sim::Role::Read, 0},      {0x13, sim::Role::Program, 0},
               {0x1A, sim::Role::ReadId, -1},   {0x1B, sim::Role::Erase, -1},
               {0x1D, sim::Role::Protect, -1},  {0x1E, sim::Role::Unprotect, -1}};
  d.zones[0].present = true;
  d.zones[0].begin = 0;
  d.zones[0].end = size - 1;
  d.zones[0].program = style;
  d.erase.style = sim::EraseStyle::Chip;
  d.protect.supported = true;
  return d;
}

}  // namespace fb::testing
