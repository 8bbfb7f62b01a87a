// The Wirebus layer against the simulated programmer: every operation the offline manager uses,
// the per-call limits, and the storage faults the simulator arms.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <tuple>

#include "base/testing/test_folder.h"
#include "platform/wirebus/wirebus.h"
#include "platform/wirebus/wirebus_links.h"

namespace fb::wirebus {
namespace {

// A simulator with one bus already opened on its programmer 0. The member order matters: the
// simulator is built on the clock and the bus's factory on the simulator, and teardown runs in
// reverse, so the bus closes its link while both still exist.
struct Rig {
  VirtualClock clock;
  std::shared_ptr<sim::Simulator> sim;
  CWirebus bus;
  explicit Rig(std::vector<sim::UnitConfig> units = {})
      : sim(std::make_shared<sim::Simulator>(clock, std::move(units))), bus(SimLinkFactory(sim)) {
    // Recording starts before the open, so the traffic that LastCommand and the log checks look at
    // is captured from the first exchange on.
    sim->RecordTraffic();
    // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(bus.OpenUsb(0), 1);
  }
  sim::Unit& Unit() { return sim->GetUnit(0); }
};

// Test bytes that depend on position and seed. The i * 7 term repeats every 256 bytes, so i >> 9
// adds one per 512-byte sector to keep neighbouring sectors apart: with seed 1, byte 0 is 1 and
// byte 512 is 2. A swapped or shifted sector therefore shows up in a comparison.
std::vector<std::uint8_t> Pattern(std::size_t n, int seed = 1) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + seed + (i >> 9));
  return v;
}

TEST(Wirebus, QueriesAnswerModelUnitTextFlashIdAndCard) {
  sim::UnitConfig c = sim::UnitConfig::Named("Briskcut V6600");
  c.unitText = "GANG-A1";
  c.flashId = kFlashId1M;
  c.cfSectors = 4096;
  Rig rig({c});
  EXPECT_EQ(rig.bus.GetDeviceCount(), 1);
  std::uint8_t text[64] = {kQueryModel};
  ASSERT_EQ(rig.bus.SysCheck(text, 64), 1);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "Briskcut V6600");
  // The reply has overwritten the query in byte 0, so it has to be set again before the next call.
  text[0] = kQueryUnitText;
  ASSERT_EQ(rig.bus.SysCheck(text, 64), 1);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "GANG-A1");

  std::uint8_t id[4];
  int n = 0;
  ASSERT_EQ(rig.bus.ReadFlashID(id, &n), 1);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(id[1], kFlashId1M);

  _ATADEVICE ata;
  ASSERT_EQ(rig.bus.InitCf(&ata, 1), 1);
  EXPECT_TRUE(ata.Present());
  EXPECT_NE(ata.Status(), 0);
  EXPECT_EQ(ata.Sectors(), 4096u);
  // With the card out, both modes still return 1, because the call itself worked. Absence shows in
  // the record: mode 0 puts kCfNoCard in byte 0, mode 1 leaves it 0.
  rig.Unit().UpdateState([](sim::UnitState& s) { s.cfPresent = false; });
  ASSERT_EQ(rig.bus.InitCf(&ata, 0), 1);
  EXPECT_EQ(ata.Status(), kCfNoCard);
  EXPECT_FALSE(ata.Present());
  ASSERT_EQ(rig.bus.InitCf(&ata, 1), 1);
  EXPECT_EQ(ata.Status(), 0);

  // Byte 0 must be 1, the control CtrlLed accepts; byte 1 is the state that reaches the unit.
  const std::uint8_t led[2] = {1, 2};
  EXPECT_EQ(rig.bus.CtrlLed(led, 2), 1);
  EXPECT_EQ(rig.Unit().State().led, 2);
  EXPECT_EQ(rig.bus.SnSync(), 1);
  EXPECT_EQ(rig.bus.IsOpen(), 1);
  // IsOpen looks for the programmer's key among the attached devices, so it notices the unplugging
  // without any transfer having failed first.
  rig.Unit().Unplug();
  EXPECT_EQ(rig.bus.IsOpen(), 0);
}

// The first bytes of the last command the unit took (sequence byte left out).
std::vector<std::uint8_t> LastCommand(sim::Unit& unit, std::size_t n) {
  auto commands = unit.Commands();
  // Without a recorded command the result is empty, so the caller's comparison fails instead of
  // back() being called on an empty list. n has to stay below the packet size, since one byte is
  // skipped.
  if (commands.empty()) return {};
  return {commands.back().begin() + 1, commands.back().begin() + 1 + static_cast<std::ptrdiff_t>(n)};
}

TEST(Wirebus, SpeaksTheFirmwaresOwnFrames) {
  Rig rig;
  sim::Unit& u = rig.Unit();
  using V = std::vector<std::uint8_t>;
  std::uint8_t text[64] = {kQueryModel};
  ASSERT_EQ(rig.bus.SysCheck(text, 64), 1);
  // Packet bytes 1 to 8: the mark, the code, three zeros for no data phase, the parameter length 1
  // as a little-endian pair, and the query itself.
  EXPECT_EQ(LastCommand(u, 8), (V{0x68, 0x27, 0, 0, 0, 1, 0, 0x04}));
  ASSERT_EQ(rig.bus.EraseFlash(0x50000), 1);
  // Five parameter bytes: the erase sub-command 0x02, then address 0x50000 in little-endian order
  // as 00 00 05 00.
  EXPECT_EQ(LastCommand(u, 12), (V{0x68, 0x2C, 0, 0, 0, 5, 0, 0x02, 0x00, 0x00, 0x05, 0x00}));
  std::vector<std::uint8_t> data(300, 0x11);
  ASSERT_EQ(rig.bus.WriteFlash(data.data(), 300, 0x50000), 1);
  // The 1, 3 after the code announces a data phase on pipe 3; the read below differs only in
  // naming pipe 1. The eight parameter bytes are the length, 300 = 0x012C sent as 2C 01 00 00, and
  // the address.
  EXPECT_EQ(LastCommand(u, 15), (V{0x68, 0x2C, 1, 3, 0, 8, 0, 0x2C, 0x01, 0, 0, 0x00, 0x00, 0x05, 0x00}));
  ASSERT_EQ(rig.bus.ReadFlashData(data.data(), 300, 0x50000), 1);
  EXPECT_EQ(LastCommand(u, 15), (V{0x68, 0x2C, 1, 1, 0, 8, 0, 0x2C, 0x01, 0, 0, 0x00, 0x00, 0x05, 0x00}));
  _ATADEVICE ata;
  ASSERT_EQ(rig.bus.InitCf(&ata, 0), 1);
  EXPECT_EQ(LastCommand(u, 8), (V{0x68, 0x2B, 0, 0, 0, 1, 0, 0x01}));
  EXPECT_TRUE(ata.Present());
  const std::uint8_t led[2] = {1, 4};
  ASSERT_EQ(rig.bus.CtrlLed(led, 2), 1);
  EXPECT_EQ(LastCommand(u, 9), (V{0x68, 0x21, 0, 0, 0, 2, 0, 0x01, 0x04}));

  // The EEPROM goes by the controller's vendor request 0xA2, 1 KiB a piece at most.
  u.ClearTraffic();
  std::vector<std::uint8_t> eeprom(2500, 0x42), back(2500);
  ASSERT_EQ(rig.bus.WriteEeprom(eeprom.data(), 2500, 0x1000), 1);
  ASSERT_EQ(rig.bus.ReadEeprom(back.data(), 2500, 0x1000), 1);
  EXPECT_EQ(back, eeprom);
  // EEPROM transfers use no command packets, so the command log stays empty and the vendor log has
  // to be checked instead.
  EXPECT_TRUE(u.Commands().empty());
  std::vector<std::tuple<int, int, bool, int>> requests;
  for (const sim::TrafficEntry& e : u.Traffic(sim::kVendorLog)) requests.emplace_back(e.request, e.value, e.out, e.requested);
  using R = std::tuple<int, int, bool, int>;
  // 2500 bytes split into 1024 + 1024 + 452, and each request's value is the address of its piece,
  // 0x400 further on each time. The third field is true for the write and false for the read.
  EXPECT_EQ(requests, (std::vector<R>{{0xA2, 0x1000, true, 1024}, {0xA2, 0x1400, true, 1024}, {0xA2, 0x1800, true, 452},
                                       {0xA2, 0x1000, false, 1024}, {0xA2, 0x1400, false, 1024}, {0xA2, 0x1800, false, 452}}));
}

TEST(Wirebus, MediaRoundTripAtTheirLimits) {
  Rig rig;
  auto eeprom = Pattern(512);
  ASSERT_EQ(rig.bus.WriteEeprom(eeprom.data(), 512, 0x1C00), 1);
  std::vector<std::uint8_t> back(512);
  ASSERT_EQ(rig.bus.ReadEeprom(back.data(), 512, 0x1C00), 1);
  EXPECT_EQ(back, eeprom);

  auto flash = Pattern(kMaxFlashCall, 3);
  // One erase is enough: from 0x10000 up a sector is 64 KiB, which is exactly the length written
  // here.
  ASSERT_EQ(rig.bus.EraseFlash(0x40000), 1);
  ASSERT_EQ(rig.bus.WriteFlash(flash.data(), static_cast<int>(flash.size()), 0x40000), 1);
  back.assign(flash.size(), 0);
  ASSERT_EQ(rig.bus.ReadFlashData(back.data(), static_cast<int>(back.size()), 0x40000), 1);
  EXPECT_EQ(back, flash);

  auto card = Pattern(kMaxCfCall, 5);
  // The last argument is a sector number, not a byte offset: 128 KiB from sector 512 fills sectors
  // 512 to 767.
  ASSERT_EQ(rig.bus.WriteCf(card.data(), static_cast<int>(card.size()), 512), 1);
  back.assign(card.size(), 0);
  ASSERT_EQ(rig.bus.ReadCf(back.data(), static_cast<int>(back.size()), 512), 1);
  EXPECT_EQ(back, card);
}

TEST(Wirebus, OversizedOrOutsideRequestsFailUnsent) {
  Rig rig;
  // As large as the longest request below, so that a limit check that stopped working would show
  // as a failed expectation and not as a buffer overrun.
  std::vector<std::uint8_t> big(kMaxCfCall + 512);
  // Emptied here so that a command found after the loop can only have come from these cases.
  rig.Unit().ClearTraffic();
  struct Case {
    const char* what;
    std::function<int()> call;
  } cases[] = {
      {"flash read", [&] { return rig.bus.ReadFlashData(big.data(), kMaxFlashCall + 1, 0); }},
      {"flash write", [&] { return rig.bus.WriteFlash(big.data(), kMaxFlashCall + 1, 0); }},
      {"cf read", [&] { return rig.bus.ReadCf(big.data(), kMaxCfCall + 512, 0); }},
      {"cf write", [&] { return rig.bus.WriteCf(big.data(), kMaxCfCall + 512, 0); }},
      {"eeprom past the end", [&] { return rig.bus.ReadEeprom(big.data(), 2, 8191); }},
      {"eeprom write past the end", [&] { return rig.bus.WriteEeprom(big.data(), 8193, 0); }},
      {"negative", [&] { return rig.bus.ReadCf(big.data(), -1, 0); }},
  };
  for (auto& c : cases) EXPECT_EQ(c.call(), 0) << c.what;
  EXPECT_TRUE(rig.Unit().Commands().empty());
  // Inside one call's limit but off the medium: sent, and refused by the programmer.
  EXPECT_EQ(rig.bus.ReadCf(big.data(), 1024, sim::CfCard::kDefaultSectors - 1), 0);
}

TEST(Wirebus, FlashErasesSmallSectorsBelow64KiB) {
  Rig rig;
  auto data = Pattern(0x20000);
  // Two calls, because 128 KiB of flash is twice what one call may carry.
  for (std::uint32_t a = 0; a < 0x20000; a += 0x10000) {
    ASSERT_EQ(rig.bus.WriteFlash(data.data() + a, 0x10000, a), 1);
  }
  ASSERT_EQ(rig.bus.EraseFlash(0x2100), 1);   // the 8 KiB sector 0x2000..0x3FFF
  ASSERT_EQ(rig.bus.EraseFlash(0x10010), 1);  // the 64 KiB sector 0x10000..0x1FFFF
  std::vector<std::uint8_t> back(0x20000);
  for (std::uint32_t a = 0; a < 0x20000; a += 0x10000)
    ASSERT_EQ(rig.bus.ReadFlashData(back.data() + a, 0x10000, a), 1);
  for (std::uint32_t a = 0; a < 0x20000; ++a) {
    // Both erase addresses lie inside their sectors, not at the start, and the whole sector must
    // go. Bytes 0 to 0x1FFF and 0x4000 to 0xFFFF keep the pattern, which shows that neither erase
    // spilled over.
    bool erased = (a >= 0x2000 && a < 0x4000) || a >= 0x10000;
    ASSERT_EQ(back[a], erased ? 0xFF : data[a]) << std::hex << a;
  }
}

TEST(Wirebus, OneMegabyteFlashEndsAtItsSize) {
  sim::UnitConfig c;
  c.flashId = kFlashId1M;
  Rig rig({c});
  std::vector<std::uint8_t> b(16);
  // The last 16 bytes of the part, 0xFFFF0 to 0xFFFFF. The two calls after it start one byte
  // further on; CWirebus checks only the length of a flash call, so their refusal comes from the
  // programmer.
  EXPECT_EQ(rig.bus.ReadFlashData(b.data(), 16, (1u << 20) - 16), 1);
  EXPECT_EQ(rig.bus.ReadFlashData(b.data(), 16, 1u << 20), 0);
  EXPECT_EQ(rig.bus.EraseFlash(1u << 20), 0);
}

TEST(Wirebus, StorageFaults) {
  struct Case {
    const char* what;
    int cutAfter;  // bytes of the 1024-byte write that land
  } cases[] = {{"before the first byte", 0}, {"after the first", 1}, {"in the middle", 512}, {"after the last", 1024}};
  for (const Case& c : cases) {
    // A new rig for each case gives a card that still reads as zeros, which is what the bytes
    // after the cut are compared with.
    Rig rig;
    // The cut position doubles as the seed: for the cut after one byte the first byte is 1, which
    // can be told from the card's zeros.
    auto data = Pattern(1024, c.cutAfter);
    rig.Unit().ArmFaults([&](sim::Faults& f) { f.storage.cutAfterByte = c.cutAfter; });
    // Even with all 1024 bytes landed the call returns 0, because the unit is gone before the
    // closing status. A failed write may thus have changed nothing, a part or everything.
    EXPECT_EQ(rig.bus.WriteCf(data.data(), 1024, 3), 0) << c.what;
    EXPECT_FALSE(rig.Unit().Plugged()) << c.what;
    EXPECT_EQ(rig.bus.SnSync(), 0);
    rig.Unit().Replug();
    // Replugging alone does not bring the device back into use; OpenUsb finds the same key and
    // opens it again on the link it kept.
    ASSERT_EQ(rig.bus.OpenUsb(0), 1);
    std::vector<std::uint8_t> back(1024);
    ASSERT_EQ(rig.bus.ReadCf(back.data(), 1024, 3), 1);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(back[i], i < c.cutAfter ? data[i] : 0) << c.what << " " << i;
  }

  Rig rig;
  std::vector<std::uint8_t> b(64);
  // One read is armed to fail, so the first call returns 0 and the repeat after SnSync succeeds.
  rig.Unit().ArmFaults([](sim::Faults& f) { f.storage.readErrors = 1; });
  EXPECT_EQ(rig.bus.ReadEeprom(b.data(), 64, 0x1A00), 0);
  rig.bus.SnSync();
  EXPECT_EQ(rig.bus.ReadEeprom(b.data(), 64, 0x1A00), 1);
  // This read reports success but delivers wrong bytes, so only comparing it with another read
  // reveals the fault.
  rig.Unit().ArmFaults([](sim::Faults& f) { f.storage.readMismatch = 1; });
  std::vector<std::uint8_t> first(64);
  ASSERT_EQ(rig.bus.ReadEeprom(first.data(), 64, 0x1A00), 1);
  EXPECT_NE(first, b);
  // A card pulled mid-way refuses reads and writes.
  rig.Unit().UpdateState([](sim::UnitState& s) { s.cfPresent = false; });
  EXPECT_EQ(rig.bus.ReadCf(b.data(), 512, 0), 0);
}

// A programmer that went away keeps its claim on the object that had it: while it is back and not
// opened again, no other object can open it, and the one that had it opens it again.
TEST(Wirebus, AProgrammerBackIsOpenedAgainByTheObjectThatHadIt) {
  Rig rig({sim::UnitConfig{}, sim::UnitConfig{}});
  EXPECT_TRUE(rig.bus.IsProgrammer(0));
  EXPECT_FALSE(rig.bus.IsProgrammer(1));
  // The bus is not closed here: it keeps its link and key, and the rest of the test depends on
  // that.
  rig.Unit().Unplug();
  EXPECT_EQ(rig.bus.IsOpen(), 0);
  // Away, it has no number: the other programmer is number 0 now.
  EXPECT_FALSE(rig.bus.IsProgrammer(0));
  CWirebus other(SimLinkFactory(rig.sim));
  ASSERT_EQ(other.OpenUsb(0), 1);
  EXPECT_EQ(other.SnSync(), 1);
  rig.Unit().Replug();
  ASSERT_TRUE(rig.bus.IsProgrammer(0));
  // The returned programmer takes number 0 again and the other one moves up. Keys stay with their
  // programmers while numbers shift, so this object no longer matches number 0.
  EXPECT_FALSE(other.IsProgrammer(0));
  CWirebus third(SimLinkFactory(rig.sim));
  EXPECT_EQ(third.OpenUsb(0), 0) << "taken while it was claimed";
  EXPECT_TRUE(third.HeldBy().has_value());
  ASSERT_EQ(rig.bus.OpenUsb(0), 1);
  EXPECT_EQ(rig.bus.IsOpen(), 1);
  EXPECT_EQ(rig.bus.SnSync(), 1);
  std::uint8_t text[64] = {kQueryModel};
  EXPECT_EQ(rig.bus.SysCheck(text, 64), 1);
  EXPECT_EQ(third.OpenUsb(0), 0);
  // Another number is another programmer: opened afresh, the claim on the first let go.
  ASSERT_EQ(rig.bus.OpenUsb(1), 0) << "the other object has it";
  // The failed open had already closed the old link, so rig.bus now holds neither programmer and
  // the first is free to take.
  EXPECT_EQ(third.OpenUsb(0), 1);
}

// A torn write: the bytes before the cut land, the rest of the write unit the cut falls in holds
// garbage (even past the write's own end), and what follows that unit keeps its old bytes. Every
// write that reaches a medium is in the unit's log.
TEST(Wirebus, TornWritesLeaveGarbageToTheEndOfTheirUnit) {
  // In the first case the cut at 612 falls 100 bytes into the second 512-byte sector, so garbage
  // may run up to 1024 and the old bytes must follow. In the second, a 288-byte write cut at 100
  // spoils its sector up to 512, well past its own end.
  struct Case {
    const char* what;
    sim::StorageArea area;
    std::uint32_t at;      // byte address (card: sector 3)
    int length, cutAfter;  // the write, and the bytes of it that land
    int garbageTo;         // the unit's end, from the write's first byte
  } cases[] = {{"card, second sector", sim::StorageArea::Cf, 3 * 512, 1024, 612, 1024},
               {"card, a header's 288 bytes", sim::StorageArea::Cf, 0, 288, 100, 512},
               {"EEPROM page", sim::StorageArea::Eeprom, 0x1200, 288, 40, 64},
               {"flash page", sim::StorageArea::Flash, 0x40000, 1024, 300, 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    const int span = 2048;
    auto old = Pattern(span, 3);
    // Seeds 3 and 9 make old and new bytes differ by 6 at every position, so a byte that kept its
    // old value cannot pass for a written one.
    auto data = Pattern(c.length, 9);
    auto write = [&](const std::uint8_t* bytes, int n) {
      switch (c.area) {
        // The card is addressed by sector, so byte address 1536 becomes sector 3.
        case sim::StorageArea::Cf: return rig.bus.WriteCf(bytes, n, c.at / 512);
        case sim::StorageArea::Eeprom: return rig.bus.WriteEeprom(bytes, n, static_cast<std::uint16_t>(c.at));
        case sim::StorageArea::Flash: return rig.bus.WriteFlash(bytes, n, c.at);
      }
      return 0;
    };
    auto read = [&](std::uint8_t* bytes, int n) {
      switch (c.area) {
        case sim::StorageArea::Cf: return rig.bus.ReadCf(bytes, n, c.at / 512);
        case sim::StorageArea::Eeprom: return rig.bus.ReadEeprom(bytes, n, static_cast<std::uint16_t>(c.at));
        case sim::StorageArea::Flash: return rig.bus.ReadFlashData(bytes, n, c.at);
      }
      return 0;
    };
    if (c.area == sim::StorageArea::Flash) std::fill(old.begin(), old.end(), 0xFF);  // erased
    ASSERT_EQ(write(old.data(), span), 1);
    // The set-up write must not count: the log is later expected to hold exactly one entry.
    rig.Unit().ClearTraffic();
    rig.Unit().ArmFaults([&](sim::Faults& f) {
      f.storage.cutAfterByte = c.cutAfter;
      f.storage.torn = true;
    });
    EXPECT_EQ(write(data.data(), c.length), 0);
    ASSERT_FALSE(rig.Unit().Plugged());
    rig.Unit().Replug();
    ASSERT_EQ(rig.bus.OpenUsb(0), 1);
    std::vector<std::uint8_t> back(span);
    ASSERT_EQ(read(back.data(), span), 1);
    int garbage = 0;
    for (int i = 0; i < span; ++i) {
      if (i < c.cutAfter) ASSERT_EQ(back[i], data[i]) << i;
      else if (i >= c.garbageTo) ASSERT_EQ(back[i], old[i]) << i;
      else garbage += back[i] != (i < c.length ? data[i] : old[i]);
    }
    // A garbage byte can match the expected one by chance, so more than half must differ and not
    // all: over 206 of 412 in the first case.
    EXPECT_GT(garbage, (c.garbageTo - c.cutAfter) / 2);
    auto log = rig.Unit().StorageWrites();
    ASSERT_EQ(log.size(), 1u);
    // The log keeps the length that was asked for, not what landed: 288 for the write cut at 100.
    // The last field is true for an erase.
    EXPECT_EQ(log[0], (sim::StorageWrite{c.area, c.at, static_cast<std::uint64_t>(c.length), false}));
  }

  // An erase torn part-way: the start of its sector is erased, the rest garbage.
  Rig rig;
  auto data = Pattern(0x10000, 5);
  ASSERT_EQ(rig.bus.WriteFlash(data.data(), 0x10000, 0x50000), 1);
  rig.Unit().ClearTraffic();
  rig.Unit().ArmFaults([](sim::Faults& f) {
    // 0x4000 bytes of the 64 KiB sector get erased before the cut.
    f.storage.cutAfterByte = 0x4000;
    f.storage.torn = true;
  });
  EXPECT_EQ(rig.bus.EraseFlash(0x50000), 0);
  rig.Unit().Replug();
  ASSERT_EQ(rig.bus.OpenUsb(0), 1);
  std::vector<std::uint8_t> back(0x10000);
  ASSERT_EQ(rig.bus.ReadFlashData(back.data(), 0x10000, 0x50000), 1);
  EXPECT_TRUE(std::all_of(back.begin(), back.begin() + 0x4000, [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_NE(std::vector<std::uint8_t>(back.begin() + 0x4000, back.end()),
            std::vector<std::uint8_t>(data.begin() + 0x4000, data.end()));
  EXPECT_EQ(rig.Unit().StorageWrites(), (std::vector<sim::StorageWrite>{{sim::StorageArea::Flash, 0x50000, 0x10000, true}}));
}

TEST(Wirebus, StateFolderKeepsTheCardSparse) {
  const std::filesystem::path root = testing::FreshTestFolder("wirebus");
  auto data = Pattern(2048);
  {
    // The scope ends the first bus and simulator before the second pair opens the same folders, so
    // the data must come back from disk and the lock must have been let go.
    VirtualClock clock;
    auto sim = std::make_shared<sim::Simulator>(clock, root / "state");
    CWirebus bus(SimLinkFactory(sim, root / "locks"));
    ASSERT_EQ(bus.OpenUsb(0), 1);
    ASSERT_EQ(bus.WriteCf(data.data(), 2048, 200000), 1);
  }
  VirtualClock clock;
  auto sim = std::make_shared<sim::Simulator>(clock, root / "state");
  CWirebus bus(SimLinkFactory(sim, root / "locks"));
  ASSERT_EQ(bus.OpenUsb(0), 1);
  std::vector<std::uint8_t> back(2048);
  ASSERT_EQ(bus.ReadCf(back.data(), 2048, 200000), 1);
  EXPECT_EQ(back, data);
  // Sector 200000 lies 102,400,000 bytes into the card, yet the files must stay below 1 MiB in
  // total. file_size gives a file's logical length, so a full-length file with holes would not
  // pass either.
  std::uintmax_t size = 0;
  for (auto& e : std::filesystem::directory_iterator(root / "state")) size += e.is_regular_file() ? e.file_size() : 0;
  EXPECT_LT(size, 1u << 20);
}

}  // namespace
}  // namespace fb::wirebus
