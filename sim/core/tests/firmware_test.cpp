// The simulated programmer's firmware side on the wire: socket pin levels, its own flash, the USB
// controller's requests, and what the state file keeps of them.

#include <gtest/gtest.h>

#include <filesystem>

#include "protocol/wirebus_protocol.h"
#include "sim/core/firmware_marks.h"
#include "sim/core/simulator.h"

namespace fb::sim {
namespace {

struct Wire {
  VirtualClock clock;
  Simulator sim;
  Unit& unit;
  std::uint64_t token;
  std::uint8_t seq = 0;

  explicit Wire(std::vector<UnitConfig> units = {})
      : sim(clock, std::move(units)), unit(sim.GetUnit(0)), token(*unit.Open()) {}

  // One command; the first status packet's status byte (0 when none came).
  std::uint8_t Command(std::vector<std::uint8_t> rest) {
    Packet p{};
    p[0] = ++seq;
    std::copy(rest.begin(), rest.end(), p.begin() + 1);
    unit.Write(token, kCommandPipe, p.data(), 64, 1000);
    return Status() ? last[2] : 0;
  }
  bool Status() {
    return unit.Read(token, kStatusPipe, last.data(), 64, 1000) == 64;
  }
  int Vendor(int request, int value, bool out, std::vector<std::uint8_t>& data) {
    return unit.VendorRequest(token, request, value, 0, out, static_cast<int>(data.size()), data.data(), 1000);
  }
  Packet last{};
};

std::vector<std::uint8_t> U32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// The flash commands: 0x2C with its parameters.
std::vector<std::uint8_t> FlashCommand(int pipe, std::uint32_t length, std::uint32_t address) {
  std::vector<std::uint8_t> c{0x68, 0x2C, 1, static_cast<std::uint8_t>(pipe), 0, 8, 0};
  for (auto v : {U32(length), U32(address)}) c.insert(c.end(), v.begin(), v.end());
  return c;
}
std::vector<std::uint8_t> EraseCommand(std::uint32_t address) {
  std::vector<std::uint8_t> c{0x68, 0x2C, 0, 0, 0, 5, 0, 0x02};
  auto a = U32(address);
  c.insert(c.end(), a.begin(), a.end());
  return c;
}

bool WriteFlash(Wire& w, std::uint32_t address, const std::vector<std::uint8_t>& data) {
  if (w.Command(FlashCommand(3, static_cast<std::uint32_t>(data.size()), address)) != kStatusDone) return false;
  if (!data.empty()) w.unit.Write(w.token, kBulkOutPipe, data.data(), static_cast<int>(data.size()), 1000);
  return w.Status() && w.last[2] == kStatusDone;
}

std::vector<std::uint8_t> ReadFlash(Wire& w, std::uint32_t address, std::uint32_t length) {
  std::vector<std::uint8_t> data(length);
  EXPECT_EQ(w.Command(FlashCommand(1, length, address)), kStatusDone);
  if (length) {
    EXPECT_EQ(w.unit.Read(w.token, kBulkInPipe, data.data(), static_cast<int>(length), 1000),
              static_cast<int>(length));
  }
  EXPECT_TRUE(w.Status());
  return data;
}

// --- pin levels ---

std::vector<int> ContactPositions(const PinLevelBytes& levels) {
  std::vector<int> out;
  for (int p = 0; p < kSocketPositions; ++p)
    if (!((levels[static_cast<std::size_t>(p / 8)] >> (p % 8)) & 1)) out.push_back(p);
  return out;
}

TEST(SimPins, ASeatedChipTouchesItsRowsOfBothColumns) {
  SocketPins pins;
  pins.chipPins = 8;
  // Pin 1 top left (row 20), down to pin 4 (row 23), pin 5 bottom right (position 24), up to 8.
  EXPECT_EQ(ContactPositions(MeasurePins(pins, true)), (std::vector<int>{20, 21, 22, 23, 24, 25, 26, 27}));
  EXPECT_EQ(PositionOfChipPin(pins, 1), 20);
  EXPECT_EQ(PositionOfChipPin(pins, 5), 24);
  EXPECT_EQ(PositionOfChipPin(pins, 8), 27);
  pins.rowsUp = 2;
  pins.lifted = {2};
  pins.extraContacts = {1, 48};
  EXPECT_EQ(ContactPositions(MeasurePins(pins, false)), (std::vector<int>{0, 18, 20, 21, 26, 27, 28, 29, 47}));
  // A chip pushed past the top touches with the pins still in the socket.
  pins = SocketPins{};
  pins.chipPins = 8;
  pins.rowsUp = 22;
  EXPECT_EQ(ContactPositions(MeasurePins(pins, true)), (std::vector<int>{0, 1, 46, 47}));
  EXPECT_EQ(PositionOfChipPin(pins, 1), -1);
}

TEST(SimPins, TheCommandMeasuresWithTheLoadedStreamOnly) {
  Wire w;
  PinLevelBytes up{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, down{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  auto load = [&](std::string_view mark) {
    w.unit.UpdateState([&](UnitState& s) {
      s.blockLoad.assign(mark.begin(), mark.end());
      s.blockLoad.push_back(0x33);
      s.pins.pullUp = up;
      s.pins.pullDown = down;
    });
  };
  // No stream, or the other one: refused.
  EXPECT_EQ(w.Command({0x68, 0x28, 0, 0, 0, 1, 0, 0xFF}), kStatusRefused);
  load(kPullDownStreamMark);
  EXPECT_EQ(w.Command({0x68, 0x28, 0, 0, 0, 1, 0, 0xFF}), kStatusRefused);
  EXPECT_EQ(w.Command({0x68, 0x28, 0, 0, 0, 1, 0, 0x00}), kStatusDone);
  EXPECT_TRUE(std::equal(down.begin(), down.end(), w.last.begin() + 8));
  EXPECT_EQ(w.last[6], 6);
  load(kPullUpStreamMark);
  EXPECT_EQ(w.Command({0x68, 0x28, 0, 0, 0, 1, 0, 0xFF}), kStatusDone);
  EXPECT_TRUE(std::equal(up.begin(), up.end(), w.last.begin() + 8));
  EXPECT_EQ(w.Command({0x68, 0x28, 0, 0, 0, 1, 0, 0x55}), kStatusRefused);
}

// --- programmer flash ---

TEST(SimFlash, ProgrammingClearsBitsAndEraseWorksOn64KiBSectors) {
  Wire w;
  ASSERT_TRUE(WriteFlash(w, 0x32000, {0xF0, 0x0F, 0x55}));
  ASSERT_TRUE(WriteFlash(w, 0x32000, {0x3C, 0xFF, 0xFF}));
  EXPECT_EQ(ReadFlash(w, 0x31FFF, 5), (std::vector<std::uint8_t>{0xFF, 0x30, 0x0F, 0x55, 0xFF}));
  ASSERT_TRUE(WriteFlash(w, 0x40000, {0x00}));
  // Erasing 0x30000 clears its whole sector, not the next one.
  EXPECT_EQ(w.Command(EraseCommand(0x30000)), kStatusDone);
  EXPECT_EQ(ReadFlash(w, 0x32000, 2), (std::vector<std::uint8_t>{0xFF, 0xFF}));
  EXPECT_EQ(ReadFlash(w, 0x40000, 1), (std::vector<std::uint8_t>{0x00}));
  EXPECT_EQ(w.unit.State().flash.Sectors().size(), 1u);
  // Nothing to move is fine; a range past the flash is not.
  EXPECT_TRUE(WriteFlash(w, 0x10000, {}));
  EXPECT_TRUE(ReadFlash(w, 0x10000, 0).empty());
  EXPECT_EQ(w.Command(FlashCommand(3, 16, ProgrammerFlash::kSize - 8)), kStatusRefused);
  EXPECT_EQ(w.Command(EraseCommand(ProgrammerFlash::kSize)), kStatusRefused);
}

TEST(SimFlash, InjectedReadMismatchesAndFailures) {
  Wire w;
  ASSERT_TRUE(WriteFlash(w, 0x10000, {1, 2, 3, 4}));
  w.unit.ArmFaults([](Faults& f) { f.flashReadMismatch = 1; });
  EXPECT_NE(ReadFlash(w, 0x10000, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(ReadFlash(w, 0x10000, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));

  // A write over the armed address fails at its end and leaves the flash alone; others pass.
  w.unit.ArmFaults([](Faults& f) { f.flashFailure = {0x34010, 1, 0xE1}; });
  EXPECT_TRUE(WriteFlash(w, 0x33000, {0}));
  EXPECT_FALSE(WriteFlash(w, 0x34000, std::vector<std::uint8_t>(32, 0)));
  EXPECT_EQ(w.last[2], 0xE1);
  EXPECT_EQ(ReadFlash(w, 0x34010, 1), (std::vector<std::uint8_t>{0xFF}));
  EXPECT_TRUE(WriteFlash(w, 0x34000, std::vector<std::uint8_t>(32, 0)));
  w.unit.ArmFaults([](Faults& f) { f.flashFailure = {-1, 1, 0xE2}; });
  EXPECT_EQ(w.Command(EraseCommand(0x30000)), 0xE2);
  EXPECT_EQ(ReadFlash(w, 0x34000, 1), (std::vector<std::uint8_t>{0x00}));
}

// --- storage: only the documented frames and the Wirebus layer's table ---

TEST(SimStorage, CommandsOutsideTheFirmwaresSetAreRefused) {
  Wire w;
  // The storage codes Wirebus once had of its own, in every form they took.
  for (std::uint8_t code = 0x10; code <= 0x19; ++code) {
    EXPECT_EQ(w.Command({0x68, code, 0, 0, 0, 1, 0, 4}), kStatusRefused) << int(code);
    std::vector<std::uint8_t> in{0x68, code, 1, 1, 0, 8, 0}, out{0x68, code, 1, 3, 0, 8, 0};
    for (auto* c : {&in, &out})
      for (auto v : {U32(512), U32(0)}) c->insert(c->end(), v.begin(), v.end());
    EXPECT_EQ(w.Command(in), kStatusRefused) << int(code);
    EXPECT_EQ(w.Command(out), kStatusRefused) << int(code);
  }
  // Sub-codes and forms of the documented families that neither side gives a meaning.
  const std::vector<std::vector<std::uint8_t>> unknown = {
      {0x68, 0x27, 0, 0, 0, 1, 0, 0x07}, {0x68, 0x2B, 0, 0, 0, 1, 0, 0x03},
      {0x68, 0x2B, 0, 0, 0, 1, 0, 0x00}, {0x68, 0x2C, 0, 0, 0, 1, 0, 0x04},
      {0x68, 0x2C, 0, 0, 0, 1, 0, 0x02}, {0x68, 0x2B, 1, 1, 0, 4, 0, 0, 2, 0, 0},
      {0x68, 0x2C, 1, 2, 0, 8, 0, 16, 0, 0, 0, 0, 0, 4, 0}};
  for (const auto& c : unknown) EXPECT_EQ(w.Command(c), kStatusRefused) << int(c[1]) << " " << int(c[7]);
}

TEST(SimStorage, TheWirebusTableAndSmallFlashSectors) {
  Wire w;
  for (const wirebus::UndocumentedFrame& f : wirebus::kUndocumentedFrames) {
    std::vector<std::uint8_t> c{0x68, f.code, static_cast<std::uint8_t>(f.dataPipe ? 1 : 0), f.dataPipe, 0,
                                f.paramLength, 0};
    if (f.dataPipe) {
      for (auto v : {U32(512), U32(1)}) c.insert(c.end(), v.begin(), v.end());
    } else {
      c.push_back(f.sub);
    }
    EXPECT_EQ(w.Command(c), kStatusDone) << int(f.code) << " " << int(f.sub);
    // The data phase and its closing status.
    std::vector<std::uint8_t> data(512);
    if (f.dataPipe == 1) {
      EXPECT_EQ(w.unit.Read(w.token, kBulkInPipe, data.data(), 512, 1000), 512);
    } else if (f.dataPipe == 3) {
      EXPECT_EQ(w.unit.Write(w.token, kBulkOutPipe, data.data(), 512, 1000), 512);
    }
    if (f.dataPipe) {
      EXPECT_TRUE(w.Status() && w.last[2] == kStatusDone);
    }
  }
  // Below 0x10000 the flash erases in 8 KiB sectors.
  ASSERT_TRUE(WriteFlash(w, 0x1FFF, {0x00, 0x00}));
  EXPECT_EQ(w.Command(EraseCommand(0x2100)), kStatusDone);
  EXPECT_EQ(ReadFlash(w, 0x1FFF, 2), (std::vector<std::uint8_t>{0x00, 0xFF}));
}

// --- USB controller ---

TEST(SimController, RamWritesFollowTheCpuStateAndOnlyTheOwnProgramRuns) {
  Wire w({UnitConfig::Named("Briskcut R5 CV", "Briskcut R5 BV")});
  std::vector<std::uint8_t> hold{1}, run{0};
  auto image = MinimalControllerImage("Briskcut R5 CV");
  std::vector<std::uint8_t> low(image.begin(), image.begin() + 32);
  std::vector<std::uint8_t> high(image.begin() + 0x6000, image.begin() + 0x6020);
  // The running program takes the high part, the loader the low part with the CPU held.
  ASSERT_EQ(w.Vendor(0xA0, 0xE600, true, run), 1);
  EXPECT_LT(w.Vendor(0xA0, 0x0000, true, low), 0);
  EXPECT_EQ(w.Vendor(0xA3, 0x6000, true, high), 32);
  ASSERT_EQ(w.Vendor(0xA0, 0xE600, true, hold), 1);
  EXPECT_LT(w.Vendor(0xA3, 0x6000, true, high), 0);
  EXPECT_EQ(w.Vendor(0xA0, 0x0000, true, low), 32);
  std::vector<std::uint8_t> past(16, 0);
  EXPECT_LT(w.Vendor(0xA0, 0xDFF8, true, past), 0);
  // Held, the program does not run yet.
  w.unit.ReConnect(w.token);
  EXPECT_EQ(w.unit.State().AnsweredName(), "Briskcut R5 BV");
  ASSERT_EQ(w.Vendor(0xA0, 0xE600, true, run), 1);
  w.unit.ReConnect(w.token);
  EXPECT_EQ(w.unit.State().AnsweredName(), "Briskcut R5 CV");

  // Another model's program leaves the controller in its boot program.
  w.unit.Unplug();
  w.unit.Replug();
  w.token = *w.unit.Open();
  image = MinimalControllerImage("Briskcut R8 CV");
  std::vector<std::uint8_t> other(image.begin(), image.begin() + 32);
  ASSERT_EQ(w.Vendor(0xA0, 0xE600, true, hold), 1);
  ASSERT_EQ(w.Vendor(0xA0, 0x0000, true, other), 32);
  ASSERT_EQ(w.Vendor(0xA0, 0xE600, true, run), 1);
  w.unit.ReConnect(w.token);
  EXPECT_EQ(w.unit.State().AnsweredName(), "Briskcut R5 BV");
}

TEST(SimController, EepromRangeAndInjectedFailures) {
  Wire w;
  std::vector<std::uint8_t> two{0x12, 0x34}, back(2);
  EXPECT_EQ(w.Vendor(0xA2, 0x1FFE, true, two), 2);
  EXPECT_EQ(w.Vendor(0xA2, 0x1FFE, false, back), 2);
  EXPECT_EQ(back, two);
  EXPECT_LT(w.Vendor(0xA2, 0x1FFF, true, two), 0) << "past the 8 KiB EEPROM";
  EXPECT_EQ(w.unit.State().eeprom.size(), kEepromSize);

  // The second EEPROM request fails, once; the other requests pass.
  w.unit.ArmFaults([](Faults& f) { f.vendorFailure = {0xA2, -1, 1, 1}; });
  std::vector<std::uint8_t> one{0};
  EXPECT_EQ(w.Vendor(0xA0, 0xE600, true, one), 1);
  EXPECT_EQ(w.Vendor(0xA2, 0, false, one), 1);
  EXPECT_LT(w.Vendor(0xA2, 0, false, one), 0);
  EXPECT_EQ(w.Vendor(0xA2, 0, false, one), 1);
  // Requests nobody serves are accepted.
  EXPECT_EQ(w.Vendor(0xB4, 0x1234, true, one), 1);
}

TEST(SimFirmwareState, APowerUpRunsTheFlashedPartsMarkedValid) {
  UnitState s = UnitState::FromConfig(UnitConfig{});
  std::string title = "Briskcut 3300U CV1.4 online firmware";
  std::vector<std::uint8_t> header(128, 0);
  std::copy(title.begin(), title.end(), header.begin());
  header[127] = 0x10;  // stamped with its length
  s.flash.Program(0x10000, header);
  s.eeprom[0x1FE9] = 0xFE;  // the online part is not marked valid
  s.PowerCycle();
  EXPECT_EQ(s.onlineVersion, kCurrentOnlineVersion);
  s.eeprom[0x1FE9] = 0xFF;
  s.PowerCycle();
  EXPECT_EQ(s.onlineVersion, 14);
  EXPECT_EQ(s.offlineVersion, kCurrentOfflineVersion) << "nothing flashed there";
}

// An update marks its part valid last: from then on the programmer reports that part's version,
// without a restart; a part the update marked invalid keeps the version it had.
TEST(SimFirmwareState, APartMarkedValidIsReportedAtOnce) {
  Wire w;
  std::string title = "Briskcut 3300U SV1.5 offline firmware";
  std::vector<std::uint8_t> header(128, 0);
  std::copy(title.begin(), title.end(), header.begin());
  header[127] = 0x10;
  std::vector<std::uint8_t> flags{0xFD};
  ASSERT_EQ(w.Vendor(0xA2, 0x1FE9, true, flags), 1);
  w.unit.UpdateState([&](UnitState& s) { s.flash.Program(0x20000, header); });
  EXPECT_EQ(w.unit.State().offlineVersion, kCurrentOfflineVersion);
  flags = {0xFF};
  ASSERT_EQ(w.Vendor(0xA2, 0x1FE9, true, flags), 1);
  EXPECT_EQ(w.unit.State().offlineVersion, 15);
  EXPECT_EQ(w.unit.State().onlineVersion, kCurrentOnlineVersion) << "nothing flashed there";
  const std::vector<std::uint8_t> block = w.unit.State().VersionBlock();
  EXPECT_NE(std::string(block.begin(), block.end()).find("Briskcut 3300U SV1.5"), std::string::npos);
}

TEST(SimFirmwareState, FlashAndPinsSurviveTheStateFile) {
  auto folder = std::filesystem::path(std::getenv("FB_TEST_OUTPUT") ? std::getenv("FB_TEST_OUTPUT") : "/tmp") /
                "sim-firmware-state";
  std::filesystem::remove_all(folder);
  VirtualClock clock;
  Simulator first(clock, folder);
  first.GetUnit(0).UpdateState([](UnitState& s) {
    s.flash.Program(0x35FFF, std::vector<std::uint8_t>{0x00, 0x11});
    s.pins.chipPins = 40;
    s.pins.rowsUp = 1;
    s.pins.lifted = {3, 17};
    s.pins.extraContacts = {12};
    s.pins.pullDown = PinLevelBytes{1, 2, 3, 4, 5, 6};
  });
  Simulator second(clock, folder);
  UnitState s = second.GetUnit(0).State();
  EXPECT_EQ(s.flash, first.GetUnit(0).State().flash);
  EXPECT_EQ(s.pins, first.GetUnit(0).State().pins);
  // Power-up keeps both.
  second.GetUnit(0).Unplug();
  second.GetUnit(0).Replug();
  EXPECT_EQ(second.GetUnit(0).State().pins.lifted, (std::vector<int>{3, 17}));

  std::string text = SaveUnitState(s);
  ASSERT_TRUE(LoadUnitState(text));
  for (const char* bad : {"PinsLifted=3,x", "PinsPullUp=0102", "FlashSector.64=00", "FlashSector.1=0"}) {
    std::string broken = text + bad + "\n";
    EXPECT_FALSE(LoadUnitState(broken)) << bad;
  }
}

}  // namespace
}  // namespace fb::sim
