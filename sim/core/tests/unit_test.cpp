// The simulated programmer on the wire, without the host's link code.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "sim/core/firmware_marks.h"
#include "sim/core/simulator.h"

namespace fb::sim {
namespace {

// The sequence number goes in byte 0 and rest starts at byte 1, so Cmd(7, {0x68, 0x27, 0, 0, 0, 1,
// 0, 0x04}) puts 0x27 in byte 2 and 0x04 in byte 8. Bytes not given stay zero through p{}. The
// copy checks no bound, so rest must fit behind the sequence byte.
Packet Cmd(std::uint8_t seq, std::vector<std::uint8_t> rest) {
  Packet p{};
  p[0] = seq;
  std::copy(rest.begin(), rest.end(), p.begin() + 1);
  return p;
}

// Members are initialised in the order declared, and each one uses those above it: the simulator
// needs the clock, the unit comes from the simulator, and the token from the unit. Reordering them
// would use a member before it exists.
struct Wire {
  VirtualClock clock;
  Simulator sim{clock};
  // The log has to be on before Commands() or Traffic() is called, as both throw std::logic_error
  // without it.
  Unit& unit = sim.GetUnit(0).RecordTraffic();
  std::uint64_t token = *unit.Open();

  int Send(const Packet& p) { return unit.Write(token, kCommandPipe, p.data(), 64, 1000); }
  // A result other than 64 becomes nullopt, so a time-out, a missing device and a short read look
  // the same here. A test that must tell them apart calls unit.Read itself.
  std::optional<Packet> Status(int timeout = 1000) {
    Packet p{};
    if (unit.Read(token, kStatusPipe, p.data(), 64, timeout) != 64) return std::nullopt;
    return p;
  }
};

TEST(SimUnit, AnswersEachCommandWithItsSequenceAndTheQueryData) {
  Wire w;
  ASSERT_EQ(w.Send(Cmd(7, {0x68, 0x27, 0, 0, 0, 1, 0, 0x04})), 64);
  auto s = w.Status();
  ASSERT_TRUE(s);
  EXPECT_EQ((*s)[0], 7);
  EXPECT_EQ((*s)[2], kStatusDone);
  std::string name = "Briskcut 3300U";
  // The length in byte 6 is one more than the characters of the name: 14 characters give 15. The
  // text itself starts at byte 8.
  EXPECT_EQ((*s)[6], name.size() + 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*s)[8]), name.size()), name);

  // Both commands are sent before a status is read, which shows that answers queue up and come out
  // in the order of the commands. Byte 6 holds the number of parameter bytes from byte 8 on: 2 for
  // the light (0x01, 0x02), 3 for the buzzer (0x02, 100, 50).
  w.Send(Cmd(8, {0x68, 0x21, 0, 0, 0, 2, 0, 0x01, 0x02}));
  w.Send(Cmd(9, {0x68, 0x21, 0, 0, 0, 3, 0, 0x02, 100, 50}));
  EXPECT_EQ((*w.Status())[0], 8);
  EXPECT_EQ((*w.Status())[0], 9);
  EXPECT_EQ(w.unit.State().led, 2);
  EXPECT_EQ(w.unit.State().buzzCount, 1);
  EXPECT_EQ(w.unit.State().lastBuzz, (std::array<int, 2>{100, 50}));

  // Nothing left: a poll fails at once, a read waits its time-out on the clock.
  std::uint64_t before = w.clock.NowMs();
  EXPECT_FALSE(w.Status(0));
  EXPECT_EQ(w.clock.NowMs(), before);
  EXPECT_FALSE(w.Status(1000));
  EXPECT_EQ(w.clock.NowMs(), before + 1000);
}

// The transfer log is a test aid: a simulator as the programs build it keeps none of the traffic,
// however long it runs, and says so rather than answering with an empty log; a test that turns
// the log on gets every unit's, those added later too.
TEST(SimUnit, KeepsNoTrafficUntilATestTurnsTheLogOn) {
  VirtualClock clock;
  Simulator sim{clock};
  Unit& unit = sim.GetUnit(0);
  const std::uint64_t token = *unit.Open();
  const Packet query = Cmd(1, {0x68, 0x27, 0, 0, 0, 1, 0, 0x04});
  for (int i = 0; i < 50; ++i) ASSERT_EQ(unit.Write(token, kCommandPipe, query.data(), 64, 1000), 64);
  EXPECT_THROW(unit.Traffic(kCommandPipe), std::logic_error);
  EXPECT_THROW(unit.Commands(), std::logic_error);
  EXPECT_THROW(unit.StorageWrites(), std::logic_error);

  sim.RecordTraffic();
  ASSERT_EQ(unit.Write(token, kCommandPipe, query.data(), 64, 1000), 64);
  EXPECT_EQ(unit.Commands().size(), 1u) << "only what came after the log was turned on";
  Unit* added = sim.AddUnit();
  ASSERT_TRUE(added);
  const std::uint64_t other = *added->Open();
  ASSERT_EQ(added->Write(other, kCommandPipe, query.data(), 64, 1000), 64);
  EXPECT_EQ(added->Commands().size(), 1u);
}

TEST(SimUnit, QueryAnswersFollowTheUnitState) {
  Wire w;
  w.unit.UpdateState([](UnitState& s) {
    s.overcurrent = 2;
    s.algorithmPresent = true;
    s.board = {0x02, 0x41};
  });
  struct Row {
    std::uint8_t sub;
    int byte;
    std::uint8_t expected;
  } rows[] = {{0x01, 9, 2}, {0x02, 8, 0xDE}, {0x02, 9, 0xC0}, {0x05, 9, 0x02}, {0x05, 10, 0x41}};
  std::uint8_t seq = 1;
  for (const Row& r : rows) {
    w.Send(Cmd(seq, {0x68, 0x27, 0, 0, 0, 1, 0, r.sub}));
    auto s = w.Status();
    ASSERT_TRUE(s);
    // The sub is cast to int because a std::uint8_t would be printed as a character.
    EXPECT_EQ((*s)[r.byte], r.expected) << "sub " << int(r.sub) << " byte " << r.byte;
    ++seq;
  }
  // A sub-query the unit does not know still gets a status packet, one that says refused. The five
  // rows have used sequences 1 to 5, so this one goes out as 6, and the loop below increments
  // before it sends.
  w.Send(Cmd(seq, {0x68, 0x27, 0, 0, 0, 1, 0, 0x33}));
  EXPECT_EQ((*w.Status())[2], kStatusRefused);
  // The storage card: byte 9 says whether the slot holds one; the state survives a save.
  for (bool card : {true, false}) {
    w.unit.UpdateState([&](UnitState& s) { s.cfPresent = card; });
    w.Send(Cmd(++seq, {0x68, 0x2B, 0, 0, 0, 1, 0, 0x01}));
    auto s = w.Status();
    ASSERT_TRUE(s);
    EXPECT_EQ((*s)[2], kStatusDone);
    EXPECT_EQ((*s)[9], card ? 0xA0 : 0xA1);
    EXPECT_EQ(LoadUnitState(SaveUnitState(w.unit.State()))->cfPresent, card);
  }
}

TEST(SimUnit, VersionBlockComesBetweenTwoStatusPackets) {
  Wire w;
  w.Send(Cmd(3, {0x68, 0x22, 1, 1, 0, 1, 0, 0}));
  auto first = w.Status();
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)[2], kStatusDone);
  EXPECT_FALSE(w.Status(0)) << "the closing status waits for the data to be read";
  std::uint8_t block[128];
  ASSERT_EQ(w.unit.Read(w.token, kBulkInPipe, block, 128, 1000), 128);
  // Two names of 14 characters, each with a space and a 5-character version, and one space between
  // them make 20 + 1 + 20 = 41. The rest of the 128 bytes is not compared.
  std::string text(reinterpret_cast<char*>(block), 41);
  EXPECT_EQ(text, "Briskcut 3300U CV1.2 Briskcut 3300U SV1.2");
  auto second = w.Status();
  ASSERT_TRUE(second);
  EXPECT_EQ((*second)[0], 3);
}

class EchoEngine : public IChipEngine {
 public:
  void HandleCommand(Exchange& ex) override { ex.Answer(0xA0, std::vector<std::uint8_t>{0x42}); }
  FrameReply HandleFrame(Exchange&, std::span<const std::uint8_t> frame) override {
    // The bytes are copied because a span owns nothing and the test looks at them after the call
    // has returned.
    frames.emplace_back(frame.begin(), frame.end());
    return {0xA0, {0xAB, 0xCD}};
  }
  bool FrameIsSecret(const UnitState&, std::uint8_t opcode) override { return opcode == 0x3C; }
  std::vector<std::vector<std::uint8_t>> frames;
};

TEST(SimUnit, FrameCarrierAnnouncesTheReplyLengthInBytes8And9) {
  Wire w;
  auto engine = std::make_shared<EchoEngine>();
  w.unit.SetChipEngine(engine);
  std::vector<std::uint8_t> frame{0x12, 0x05, 0x01, 0x00, 0x16};
  // Byte 8 of the carrier is the length of the frame that follows on the bulk pipe, here 5. The
  // status for sequence 4 is held back until that frame has arrived.
  w.Send(Cmd(4, {0x68, 0x05, 0, 0xFF, 0, 8, 0, 5, 0, 0, 0, 0x28}));
  EXPECT_FALSE(w.Status(0)) << "no status for the carrier itself";
  ASSERT_EQ(w.unit.Write(w.token, kBulkOutPipe, frame.data(), 5, 1000), 5);
  auto s = w.Status();
  ASSERT_TRUE(s);
  EXPECT_EQ((*s)[0], 4);
  // The length is low byte first: marker 1, opcode 1, length field 2, payload 2 and checksum 1
  // make 7.
  EXPECT_EQ((*s)[8] | (*s)[9] << 8, 7);
  std::uint8_t reply[7];
  ASSERT_EQ(w.unit.Read(w.token, kBulkInPipe, reply, 7, 1000), 7);
  // The length inside the frame is 3, not 2, since it counts the checksum along with the two
  // payload bytes. The frame sent above follows the same rule: no payload, length 1.
  EXPECT_EQ(std::vector<std::uint8_t>(reply, reply + 6),
            (std::vector<std::uint8_t>{0x12, 0xA0, 0x03, 0x00, 0xAB, 0xCD}));
  // The checksum is the XOR of the bytes before it, here 0xD7. The high length byte is zero and
  // would change nothing, so it is left out.
  EXPECT_EQ(reply[6], 0x12 ^ 0xA0 ^ 0x03 ^ 0xAB ^ 0xCD);
  ASSERT_EQ(engine->frames.size(), 1u);
  EXPECT_EQ(engine->frames[0], frame);

  // Chip opcodes reach the engine; a secret frame is masked in the log.
  w.Send(Cmd(5, {0x68, 0x41}));
  EXPECT_EQ((*w.Status())[8], 0x42);
  std::vector<std::uint8_t> secret{0x12, 0x3C, 0x02, 0x00, 0x99, 0x00};
  w.Send(Cmd(6, {0x68, 0x3C, 0, 0xFF, 0, 8, 0, 6}));
  w.unit.Write(w.token, kBulkOutPipe, secret.data(), 6, 1000);
  auto out = w.unit.Traffic(kBulkOutPipe);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_FALSE(out[0].masked);
  EXPECT_TRUE(out[1].masked);
  // Masking replaces each byte but keeps the length, so the log still shows that six bytes were
  // sent.
  EXPECT_EQ(out[1].bytes, std::vector<std::uint8_t>(6, kMaskByte));
}

TEST(SimUnit, WithoutAnEngineChipWorkIsRefused) {
  Wire w;
  w.Send(Cmd(1, {0x68, 0x41}));
  EXPECT_EQ((*w.Status())[2], kStatusRefused);
  std::vector<std::uint8_t> frame{0x12, 0x05, 0x01, 0x00, 0x16};
  w.Send(Cmd(2, {0x68, 0x05, 0, 0xFF, 0, 8, 0, 5}));
  w.unit.Write(w.token, kBulkOutPipe, frame.data(), 5, 1000);
  w.Status();
  std::uint8_t reply[5];
  // A refused frame is answered with a frame too: the refusal stands in its opcode byte, and with
  // no payload it is 1 + 1 + 2 + 1 = 5 bytes long.
  ASSERT_EQ(w.unit.Read(w.token, kBulkInPipe, reply, 5, 1000), 5);
  EXPECT_EQ(reply[1], kStatusRefused);
}

TEST(SimUnit, UnplugAtTheNthTransferKillsOldTokens) {
  Wire w;
  // Transfers in both directions count: the write below is the first and goes through, the status
  // read is the second and finds the unit gone.
  w.unit.ArmFaults([](Faults& f) { f.unplugAtTransfer = 2; });
  EXPECT_EQ(w.Send(Cmd(1, {0x68, 0x20})), 64);
  EXPECT_FALSE(w.Status());
  EXPECT_FALSE(w.unit.Plugged());
  EXPECT_EQ(w.sim.AttachedUnits().size(), 0u);
  EXPECT_FALSE(w.unit.Open());
  w.unit.Replug();
  EXPECT_EQ(w.Send(Cmd(2, {0x68, 0x20})), kSimNoDevice) << "a token from before the unplug";
  // Replugging does not revive the old token; the unit has to be opened again before it takes
  // commands.
  w.token = *w.unit.Open();
  EXPECT_EQ(w.Send(Cmd(2, {0x68, 0x20})), 64);
  EXPECT_EQ((*w.Status())[0], 2);
}

TEST(SimUnit, StatusFaults) {
  Wire w;
  // Old packets ahead of the answer; a resync throws them away.
  w.unit.ArmFaults([](Faults& f) { f.staleBeforeNextStatus = 2; });
  w.Send(Cmd(10, {0x68, 0x21, 0, 0, 0, 2, 0, 1, 1}));
  // The two old packets stand ahead of the answer to 10, and the first one read carries 9. Command
  // 11 then discards the other old packet and the unread answer to 10, so its own status is the
  // next one out.
  EXPECT_EQ((*w.Status())[0], 9);
  w.Send(Cmd(11, {0x68, 0x20}));
  EXPECT_EQ((*w.Status())[0], 11);
  EXPECT_FALSE(w.Status(0));

  // A refusal does nothing; 0xAA still does the work.
  w.unit.ArmFaults([](Faults& f) { f.override = {0x21, 0xA5, 1}; });
  w.Send(Cmd(12, {0x68, 0x21, 0, 0, 0, 2, 0, 1, 4}));
  EXPECT_EQ((*w.Status())[2], 0xA5);
  // The light is still at 1 from command 10, although command 12 asked for 4.
  EXPECT_EQ(w.unit.State().led, 1);
  w.unit.ArmFaults([](Faults& f) { f.override = {-1, 0xAA, 1}; });
  // The override was armed with -1 in place of an opcode, and it applies to this 0x21 command
  // without naming it.
  w.Send(Cmd(13, {0x68, 0x21, 0, 0, 0, 2, 0, 1, 4}));
  EXPECT_EQ((*w.Status())[2], 0xAA);
  EXPECT_EQ(w.unit.State().led, 4);

  // A lost status, then a short read.
  w.unit.ArmFaults([](Faults& f) { f.dropStatus = 1; });
  w.Send(Cmd(14, {0x68, 0x20}));
  EXPECT_FALSE(w.Status(5));
  w.unit.ArmFaults([](Faults& f) { f.shortReadPipe = 0; });
  w.Send(Cmd(15, {0x68, 0x20}));
  Packet p{};
  // Read directly, since Status() would turn the 63 bytes into nullopt.
  EXPECT_EQ(w.unit.Read(w.token, kStatusPipe, p.data(), 64, 1000), 63);
}

// What the engineering console can throw at the wire by hand.
TEST(SimUnit, StrayTrafficIsDroppedAndAHeldControllerAnswersNothing) {
  Wire w;
  Packet ff;
  ff.fill(0xFF);
  // Pipe 2: a packet without the command mark, or a short one, is taken and dropped silently.
  EXPECT_EQ(w.unit.Write(w.token, kCommandPipe, ff.data(), 64, 1000), 64);
  Packet shortOne = Cmd(3, {0x68, 0x20});
  EXPECT_EQ(w.unit.Write(w.token, kCommandPipe, shortOne.data(), 8, 1000), 8);
  EXPECT_FALSE(w.Status(0));
  // Pipe 3 with no data phase waiting, and raw reads of empty pipes.
  EXPECT_EQ(w.unit.Write(w.token, kBulkOutPipe, ff.data(), 64, 1000), 64);
  std::uint8_t in[1024];
  std::uint64_t before = w.clock.NowMs();
  EXPECT_EQ(w.unit.Read(w.token, kBulkInPipe, in, 512, 1000), kSimTimeout);
  EXPECT_EQ(w.clock.NowMs(), before + 1000);
  w.Send(Cmd(4, {0x68, 0x20}));
  EXPECT_EQ((*w.Status())[0], 4) << "the next real command is answered";

  // Hold stops the firmware: the pipes time out while its own requests still work; Run and a
  // fresh command bring it back.
  std::uint8_t hold = 1, run = 0, state = 0;
  // The flag before the length gives the direction: true writes the byte to the controller, false
  // reads it back. Writing 1 to 0xE600 holds the firmware, writing 0 lets it run.
  EXPECT_EQ(w.unit.VendorRequest(w.token, 0xA0, 0xE600, 0, true, 1, &hold, 1000), 1);
  EXPECT_TRUE(w.unit.State().cpuHeld);
  EXPECT_EQ(w.Send(Cmd(5, {0x68, 0x20})), kSimTimeout);
  EXPECT_EQ(w.unit.VendorRequest(w.token, 0xA0, 0xE600, 0, false, 1, &state, 1000), 1);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(w.unit.VendorRequest(w.token, 0xA0, 0xE600, 0, true, 1, &run, 1000), 1);
  EXPECT_FALSE(w.unit.State().cpuHeld);
  w.Send(Cmd(6, {0x68, 0x20}));
  EXPECT_EQ((*w.Status())[0], 6);
}

TEST(SimUnit, BootModeEndsWhenTheControllerRunsALoadedImage) {
  VirtualClock clock;
  Simulator sim(clock, {UnitConfig::Named("Briskcut R8 CV", "Briskcut R8 BV")});
  Unit& unit = sim.GetUnit(0);
  auto token = *unit.Open();
  EXPECT_EQ(unit.State().AnsweredName(), "Briskcut R8 BV");
  // The program for the model: high part by the running program, low part by the loader.
  std::vector<std::uint8_t> image = MinimalControllerImage("Briskcut R8 CV");
  std::uint8_t hold = 1, run = 0;
  // The high part must go first: request 0xA3 is served by the running program, which stops at the
  // hold. The low part follows through 0xA0, which still works while the controller is held, and
  // the run comes last.
  unit.VendorRequest(token, 0xA3, 0x6000, 0, true, 64, image.data() + 0x6000, 1000);
  unit.VendorRequest(token, 0xA0, 0xE600, 0, true, 1, &hold, 1000);
  unit.VendorRequest(token, 0xA0, 0x0000, 0, true, 64, image.data(), 1000);
  unit.VendorRequest(token, 0xA0, 0xE600, 0, true, 1, &run, 1000);
  unit.ReConnect(token);
  EXPECT_EQ(unit.State().AnsweredName(), "Briskcut R8 CV");
  EXPECT_EQ(unit.State().ram[2], 'u');
  // EEPROM round trip.
  std::uint8_t flags = 0x03, back = 0;
  unit.VendorRequest(token, 0xA2, 0x1FE9, 0, true, 1, &flags, 1000);
  // back starts at 0, so the 0x03 checked below can come from nowhere but this read.
  unit.VendorRequest(token, 0xA2, 0x1FE9, 0, false, 1, &back, 1000);
  EXPECT_EQ(back, 0x03);
  // A power cycle brings the boot program back.
  unit.Unplug();
  unit.Replug();
  EXPECT_EQ(unit.State().AnsweredName(), "Briskcut R8 BV");
}

TEST(SimUnit, StateFolderIsSharedBetweenSimulators) {
  auto folder = std::filesystem::path(std::getenv("FB_TEST_OUTPUT") ? std::getenv("FB_TEST_OUTPUT")
                                                                    : "/tmp") /
                "sim-state-shared";
  // State left by an earlier run would otherwise be picked up and upset the unit count and the
  // values expected below.
  std::filesystem::remove_all(folder);
  VirtualClock clock;
  Simulator first(clock, folder, {UnitConfig{}, UnitConfig::Named("Briskcut V6600")});
  // No unit list is given here: the count and the model name come from what the first simulator
  // put in the folder.
  Simulator second(clock, folder);
  ASSERT_EQ(second.UnitCount(), 2);
  EXPECT_EQ(second.GetUnit(1).State().modelName, "Briskcut V6600");
  EXPECT_EQ(first.KeyOf(first.GetUnit(1)), second.KeyOf(second.GetUnit(1)));

  auto token = *first.GetUnit(0).Open();
  Packet p = Cmd(1, {0x68, 0x21, 0, 0, 0, 2, 0, 1, 2});
  first.GetUnit(0).Write(token, kCommandPipe, p.data(), 64, 1000);
  // The command went through the first simulator, yet the second sees the new light without being
  // rebuilt; the update below goes the other way.
  EXPECT_EQ(second.GetUnit(0).State().led, 2);
  second.GetUnit(0).UpdateState([](UnitState& s) { s.overcurrent = 1; });
  EXPECT_EQ(first.GetUnit(0).State().overcurrent, 1);
}

TEST(SimUnit, StatusPipeCanBeReadWhileAnotherThreadSendsCommands) {
  Wire w;
  constexpr int kCommands = 500;
  std::atomic<int> seen{0};
  std::thread listener([&] {
    Packet p{};
    // A time-out of 0 polls without moving the virtual clock. The loop ends once 500 packets have
    // been counted, so the join below returns only if no status is lost.
    while (seen < kCommands)
      if (w.unit.Read(w.token, kStatusPipe, p.data(), 64, 0) == 64) ++seen;
  });
  for (int i = 0; i < kCommands; ++i)
    w.Send(Cmd(static_cast<std::uint8_t>(i), {0x68, 0x21, 0, 0, 0, 2, 0, 1, 1}));
  listener.join();
  EXPECT_EQ(seen, kCommands);
}

}  // namespace
}  // namespace fb::sim
