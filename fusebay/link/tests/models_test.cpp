// Model detection, the per-model set-up and opening, against simulated programmers.

#include <functional>
#include <optional>

#include "fusebay/link/tests/link_rig.h"
#include "sim/core/firmware_marks.h"

namespace fb {
namespace {

using testing::FakeApp;
using testing::Rig;
using testing::Units;

struct Detection {
  const char* answered;
  std::uint8_t code;  // expected ModelCode; kPrevious: left as it was
  const char* step;   // firmware step run during detection, or ""
  const char* modelName;
};
constexpr std::uint8_t kPrevious = 99;

// Notes the device link's model code when the firmware steps first reach the programmer: the
// controller program goes in by vendor requests, the firmware check reads the version block.
class ObservingLinkvane : public testing::CountingLinkvane {
 public:
  using CountingLinkvane::CountingLinkvane;
  const CBasicComm* comm = nullptr;
  std::optional<std::uint8_t> atFirstVendor, atFirstVersionBlock;

  int Vendor_Request(int d, int r, int v, int i, int dir, int l, std::uint8_t* b, int t) override {
    if (comm && !atFirstVendor) atFirstVendor = comm->ModelCode();
    return CountingLinkvane::Vendor_Request(d, r, v, i, dir, l, b, t);
  }
  int WriteDataToUsb(int d, int p, const std::uint8_t* b, int l, int t, int c1, int c2, int c3) override {
    if (comm && p == link::kPipeCommand && l > 2 && b[2] == link::kCmdVersionBlock && !atFirstVersionBlock)
      atFirstVersionBlock = comm->ModelCode();
    return CountingLinkvane::WriteDataToUsb(d, p, b, l, t, c1, c2, c3);
  }
};

// Which controller program the unit's RAM holds: "XE", "XF" or "".
std::string LoadedProgram(const sim::UnitState& s) {
  auto holds = [&](const char* running) {
    std::string text = sim::ControllerProgramText(running);
    return s.ram.size() >= text.size() && std::equal(text.begin(), text.end(), s.ram.begin());
  };
  return holds("Briskcut R8 CV") ? "XE" : holds("Briskcut R5 CV") ? "XF" : "";
}

TEST(Models, DetectionOfEveryModel) {
  const Detection rows[] = {
      {"Briskcut 3300U", kModel3300U, "check", "Briskcut 3300U"},
      {"BRISKCUT 3300U", kModel3300U, "check", "Briskcut 3300U"},
      {"Briskcut R8 BV", kModelR8, "XE", "Briskcut R8"},
      {"Briskcut R8 CV", kModelR8, "", "Briskcut R8"},
      {"BRISKCUT R8 CV", kModelR8, "", "Briskcut R8"},
      {"Briskcut R5 BV", kModelR5, "XF", "Briskcut R5"},
      {"Briskcut R5 CV", kModelR5, "", "Briskcut R5"},
      {"Briskcut V6600", kModelV6600, "", "Briskcut V6600:4"},
      {"Briskcut V6600 rev.B", kModelV6600, "", "Briskcut V6600:4"},
      {"Tinyvar", kModelTinyvar, "", "Tinyvar"},
      {"Tinyvar 2", kModelTinyvar, "", "Tinyvar"},
      {"briskcut R8 CV", kPrevious, "", "Unknown "},
      {"Briskcut R8", kPrevious, "", "Unknown "},
      {"", kPrevious, "", "Unknown "},
  };
  for (const Detection& r : rows) {
    SCOPED_TRACE(r.answered);
    VirtualClock clock;
    auto simulator = std::make_shared<sim::Simulator>(clock, Units({r.answered}));
    simulator->RecordTraffic();
    FakeApp app;
    app.ctx.clock = &clock;
    linkvane::SimLinkvane layer(simulator, linkvane::testing::FreshFolder("locks"));
    ObservingLinkvane link(layer);
    CBasicComm comm(app.ctx, link);
    link.comm = &comm;
    comm.SetModelCode(kPrevious);
    ASSERT_TRUE(comm.OpenProgrammer());
    EXPECT_EQ(comm.ModelCode(), r.code);
    const sim::UnitState unit = simulator->GetUnit(0).State();
    std::string step = LoadedProgram(unit);
    if (link.atFirstVersionBlock) step += "check";
    EXPECT_EQ(step, r.step);
    // The controller program goes in before the model is known; the firmware check after.
    if (step == "XE" || step == "XF") {
      EXPECT_EQ(link.atFirstVendor, kPrevious);
    }
    if (step == "check") {
      EXPECT_EQ(link.atFirstVersionBlock, kModel3300U);
      EXPECT_EQ(link.calls["Vendor"], 0);
    }
    EXPECT_EQ(app.state.Folders.ModelName, r.modelName);
    EXPECT_EQ(app.host.modelName, r.modelName);
    EXPECT_TRUE(app.prompt.asked.empty()) << "the default tree offers no update";
    std::string name;
    ASSERT_TRUE(comm.GetProgrammerName(name));
    if (r.code == kPrevious) {
      EXPECT_EQ(name, "") << "an unknown code leaves the name";
    }
  }
}

TEST(Models, SetUpPerModel) {
  struct Row {
    std::uint8_t code;
    const char *name, *bin, *lib;
    bool batch, overcurrent, paramBlock, powerPin, offline, textAlt;
  } rows[] = {
      {1, "Briskcut 3300U", "Bin\\B3K\\", "Lib\\B3K\\", 1, 1, 1, 1, 1, 0},
      {2, "Briskcut R8", "Bin\\B3K\\", "Lib\\R8\\", 1, 1, 1, 1, 0, 0},
      {3, "Briskcut R8", "Bin\\B3K\\", "Lib\\R8\\", 1, 1, 1, 1, 0, 0},
      {4, "Briskcut R5", "Bin\\B3K\\", "Lib\\R5\\", 1, 1, 1, 1, 0, 0},
      {5, "Briskcut R5", "Bin\\B3K\\", "Lib\\R5\\", 1, 1, 1, 1, 0, 0},
      {8, "Tinyvar", "Bin\\Tiny\\", "Lib\\Tiny\\", 0, 0, 0, 0, 0, 0},
      {16, "Briskcut V6600", "Bin\\B3K\\", "Lib\\B3K\\", 1, 1, 1, 1, 1, 0},
      {255, "Unknown ", "Bin\\B3K\\", "Lib\\B3K\\", 0, 0, 0, 0, 1, 1},
      {7, "Unknown ", "Bin\\B3K\\", "Lib\\B3K\\", 0, 0, 0, 0, 1, 1},
  };
  for (const auto& r : rows) {
    Rig rig;
    int pins = 0;
    rig.comm().OnSocketPins([&](int p) { pins = p; });
    rig.comm().SetModelCode(r.code);
    rig.first().app.state.ModelFlags.AutoProgramMenu = true;
    rig.comm().SetupModelFolders();
    const LinkOptions& s = rig.first().app.state;
    EXPECT_EQ(s.Folders.ModelName, r.name);
    EXPECT_EQ(s.Folders.BinFolder, r.bin);
    EXPECT_EQ(s.Folders.LibFolder, r.lib);
    EXPECT_EQ(s.ModelFlags.CanBatch, r.batch) << int(r.code);
    EXPECT_EQ(s.ModelFlags.CanOvercurrent, r.overcurrent);
    EXPECT_EQ(s.ModelFlags.CanParamBlock, r.paramBlock);
    EXPECT_EQ(s.ModelFlags.CanPowerPinBlock, r.powerPin);
    EXPECT_EQ(s.ModelFlags.CanOffline, r.offline);
    EXPECT_EQ(s.ModelFlags.OvercurrentTextAlt, r.textAlt);
    EXPECT_FALSE(s.ModelFlags.AutoProgramMenu);
    EXPECT_EQ(pins, 48);
    EXPECT_TRUE(rig.first().app.host.logicMenuVisible);
  }
}

TEST(Models, NoAnswerMeansNotOpen) {
  {
    // The name query is never answered.
    Rig rig;
    rig.unit().ArmFaults([](sim::Faults& f) { f.dropStatus = 1000; });
    EXPECT_FALSE(rig.comm().OpenProgrammer());
    EXPECT_EQ(rig.first().link.calls["Destroy"], 1);
    std::string name;
    EXPECT_FALSE(rig.comm().GetProgrammerName(name));
    EXPECT_EQ(name, "Unknown");
    EXPECT_EQ(rig.comm().ModelCode(), kModelNone);
  }
  {
    // The name query is refused, even with the transport's 0xAA (the serial number query
    // before it too).
    Rig rig;
    rig.unit().ArmFaults([](sim::Faults& f) { f.override = {0x27, 0xAA, 2}; });
    EXPECT_FALSE(rig.comm().OpenProgrammer());
    EXPECT_EQ(rig.first().link.calls["Destroy"], 1);
  }
  {
    Rig rig;
    rig.unit().Unplug();
    EXPECT_FALSE(rig.comm().OpenProgrammer());
    EXPECT_EQ(rig.first().link.calls["OpenDevice"], 0);
    EXPECT_EQ(rig.first().app.state.Folders.ModelName, "Unknown ") << "set up before the attempt";
  }
  {
    Rig rig;
    rig.unit().ArmFaults([](sim::Faults& f) { f.failOpen = true; });
    EXPECT_FALSE(rig.comm().OpenProgrammer());
  }
}

TEST(Models, ANameAnswerOfLengthOneIsEmpty) {
  Rig rig;
  rig.OpenRaw();
  // Byte 6 = 1 and a name behind it: the name is empty, the model unchanged.
  rig.unit().SetCommandHandler(0x27, [](sim::Exchange& ex) {
    sim::Packet p = ex.BuildStatus(0xA0, std::vector<std::uint8_t>{'T', 'i', 'n', 'y', 'v', 'a', 'r'}, 0);
    p[6] = 1;
    ex.AnswerPacket(p);
  });
  rig.comm().SetModelCode(kModelR5);
  EXPECT_EQ(rig.comm().DetectModel(), ec::Ok);
  EXPECT_EQ(rig.comm().ModelCode(), kModelR5);
  // A count beyond the packet reads no further than the packet.
  rig.unit().SetCommandHandler(0x27, [](sim::Exchange& ex) {
    sim::Packet p = ex.BuildStatus(0xA0, std::vector<std::uint8_t>(56, 'x'), 0);
    p[6] = 255;
    ex.AnswerPacket(p);
  });
  EXPECT_EQ(rig.comm().DetectModel(), ec::Ok);
  EXPECT_EQ(rig.comm().ModelCode(), kModelR5);
}

TEST(Models, TwoInstancesKeepTwoProgrammers) {
  Rig rig(Units({"Briskcut V6600", "Briskcut V6600"}));
  auto& a = rig.first();
  auto& b = rig.AddInstance();
  ASSERT_TRUE(a.comm.OpenProgrammer());
  ASSERT_TRUE(b.comm.OpenProgrammer());
  EXPECT_EQ(a.app.state.Folders.ModelName, "Briskcut V6600:4");
  EXPECT_EQ(b.app.state.Folders.ModelName, "Briskcut V6600:3");
  EXPECT_EQ(a.comm.DeviceIndex(), 0);
  EXPECT_EQ(b.comm.DeviceIndex(), 0);

  // Each talks to its own programmer only.
  rig.unit(0).ClearTraffic();
  rig.unit(1).ClearTraffic();
  tgStatusPacket reply{};
  ASSERT_EQ(a.comm.Query(1, reply), ec::Ok);
  ASSERT_EQ(b.comm.Query(2, reply), ec::Ok);
  EXPECT_EQ(rig.unit(0).State().led, 1);
  EXPECT_EQ(rig.unit(1).State().led, 2);
  EXPECT_EQ(rig.unit(0).Commands().size(), 1u);

  // Opening again keeps the device, also after the programmer was away.
  ASSERT_TRUE(a.comm.OpenProgrammer());
  EXPECT_EQ(a.app.state.Folders.ModelName, "Briskcut V6600:4");
  rig.unit(0).Unplug();
  EXPECT_EQ(a.comm.Resync(), ec::Communication) << "b's programmer is not taken instead";
  rig.unit(0).Replug();
  EXPECT_EQ(a.comm.Resync(), ec::Ok);
  ASSERT_EQ(a.comm.Query(0, reply), ec::Ok);
  EXPECT_EQ(rig.unit(0).State().led, 4);
  ASSERT_EQ(b.comm.Query(3, reply), ec::Ok);
  EXPECT_EQ(rig.unit(1).State().led, 0);
}

// One instance, two programmers, and the one it had is pulled out. A re-open (the next command's
// resync) takes it again only when it is back, at its place or another (its serial number tells);
// never the other one. A chip selection's open, the user choosing again, may take the other one.
TEST(Models, AReopenKeepsToTheProgrammerItHad) {
  constexpr int kNone = -1;
  struct Case {
    const char* what;
    std::function<void(Rig&)> meanwhile;  // after unit 0 was pulled out
    int kept, chosen;                     // the unit each open lands on
  } cases[] = {
      {"gone", [](Rig&) {}, kNone, 1},
      {"back", [](Rig& rig) { rig.unit(0).Replug(); }, 0, 0},
      {"another programmer in its place",
       [](Rig& rig) {
         rig.unit(0).UpdateState([](sim::UnitState& s) { s.unitText = "BCU-0000099"; });
         rig.unit(0).Replug();
       },
       kNone, 0},
      {"back at another place",
       [](Rig& rig) { rig.unit(1).UpdateState([&](sim::UnitState& s) { s.unitText = rig.unit(0).State().unitText; }); },
       1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(Units({"Briskcut 3300U", "Briskcut 3300U"}));
    CBasicComm& comm = rig.comm();
    ASSERT_TRUE(comm.OpenProgrammer());
    ASSERT_NE(rig.unit(0).State().unitText, rig.unit(1).State().unitText) << "each has its own serial number";
    rig.unit(0).Unplug();
    c.meanwhile(rig);
    // Which unit a light command reaches (the light is 0 after power-up).
    auto lit = [&](int state) {
      for (int u = 0; u < 2; ++u)
        if (rig.unit(u).State().led == state) return u;
      return kNone;
    };

    tgStatusPacket reply{};
    EXPECT_EQ(comm.Resync(), c.kept == kNone ? ec::Communication : ec::Ok);
    EXPECT_EQ(comm.ProgrammerGone(), c.kept == kNone);
    EXPECT_EQ(comm.Query(1, reply), c.kept == kNone ? ec::Communication : ec::Ok) << "the next command too";
    EXPECT_EQ(lit(1), c.kept);
    EXPECT_EQ(rig.first().app.host.linkOk, c.kept != kNone);

    ASSERT_TRUE(comm.OpenProgrammer(CBasicComm::ProgrammerChoice::Choose));
    EXPECT_FALSE(comm.ProgrammerGone());
    ASSERT_EQ(comm.Query(2, reply), ec::Ok);
    EXPECT_EQ(lit(2), c.chosen);
  }
}

TEST(Models, V6600InstancesTakeTheFreeDeviceNumbers) {
  Rig rig(Units({"Briskcut V6600", "Briskcut V6600", "Briskcut V6600", "Briskcut V6600"}));
  rig.AddInstance();
  rig.AddInstance();
  rig.AddInstance();
  const char* expected[] = {"Briskcut V6600:4", "Briskcut V6600:3", "Briskcut V6600:2",
                            "Briskcut V6600:1"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(rig.instances[i]->comm.OpenProgrammer());
    EXPECT_EQ(rig.instances[i]->app.state.Folders.ModelName, expected[i]);
  }
  // All four taken: a fifth instance gets none rather than sharing one.
  auto& fifth = rig.AddInstance();
  EXPECT_FALSE(fifth.comm.OpenProgrammer());
  // Instances on the numbers whose digits are 4, 3 and 1 remain: the newcomer takes digit 2.
  rig.instances[2]->link.Destroy();
  ASSERT_TRUE(fifth.comm.OpenProgrammer());
  EXPECT_EQ(fifth.app.state.Folders.ModelName, "Briskcut V6600:2");
}

TEST(Models, InstancesInTwoProcessesShareAStateFolder) {
  auto folder = linkvane::testing::FreshFolder("state");
  VirtualClock clock;
  auto locks = linkvane::testing::FreshFolder("locks");
  auto simA = std::make_shared<sim::Simulator>(clock, folder, Units({"Briskcut 3300U", "Briskcut R8 CV"}));
  auto simB = std::make_shared<sim::Simulator>(clock, folder);
  testing::Instance a(simA, locks), b(simB, locks);
  ASSERT_TRUE(a.comm.OpenProgrammer());
  ASSERT_TRUE(b.comm.OpenProgrammer());
  EXPECT_EQ(a.comm.ModelCode(), kModel3300U);
  EXPECT_EQ(b.comm.ModelCode(), kModelR8);
  tgStatusPacket reply{};
  ASSERT_EQ(b.comm.Query(2, reply), ec::Ok);
  EXPECT_EQ(simA->GetUnit(1).State().led, 2);
}

}  // namespace
}  // namespace fb
