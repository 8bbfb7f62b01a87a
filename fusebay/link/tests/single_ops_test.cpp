// The single chip operations on the simulated programmer: which wire form each takes, what
// power-on sends, the chip parameter block, the read at an address and the power steps of a run.

#include "fusebay/link/frame_builder.h"
#include "fusebay/link/tests/chip_rig.h"

namespace fb {
namespace {

using testing::ChipRig;
using testing::SimpleChip;

// The chip with its power opcodes moved (to the new protocol from 0x40 on).
sim::Descriptor WithPowerOpcodes(sim::Descriptor d, std::uint8_t on, std::uint8_t off) {
  for (auto& e : d.opcodes) {
    if (e.role == sim::Role::PowerOn) e.opcode = on;
    if (e.role == sim::Role::PowerOff) e.opcode = off;
  }
  return d;
}

// Old-protocol power opcodes of SimpleChip, and new-protocol ones.
struct PowerForm {
  const char* name;
  std::uint8_t on, off;
};
constexpr PowerForm kPowerForms[] = {{"frames", 0x10, 0x11}, {"commands", 0x40, 0x41}};

class SingleOps : public ::testing::Test {
 protected:
  void Hold(const sim::Descriptor& d) {
    rig.HoldAlgorithm(d, 64, 64);
    rig.link.Clear();
  }
  std::vector<std::uint8_t> PowerOnData() { return rig.unit().State().powerOnData; }

  ChipRig rig;
};

TEST_F(SingleOps, EachOperationTakesTheWireFormOfItsOwnOpcode) {
  Hold(SimpleChip(0x1000));
  std::array<std::uint8_t, 64> reply{};
  std::string id;
  struct Row {
    const char* name;
    int index;  // the opcode in the chip record that decides
    std::function<ErrorCode()> op;
  } rows[] = {
      {"power on", kOpPowerOn, [&] { return rig.comm.PowerOn(true, nullptr, 0); }},
      {"power off", kOpPowerOff, [&] { return rig.comm.PowerOff(true); }},
      {"protect", kOpProtect, [&] { return rig.comm.Protect(); }},
      {"unprotect", kOpUnprotect, [&] { return rig.comm.Unprotect(); }},
      {"erase", kOpErase, [&] { return rig.comm.EraseChip(); }},
      {"read ID", kOpReadId, [&] { return rig.comm.ReadId(&id); }},
      {"status block", kOpPowerOn, [&] { return rig.comm.ReadStatusBlock(reply); }},
  };
  for (const Row& r : rows) {
    for (int opcode : {0x3F, 0x40}) {
      SCOPED_TRACE(std::string(r.name) + " " + std::to_string(opcode));
      const int keep = rig.info.Opcode[static_cast<std::size_t>(r.index)];
      rig.info.Opcode[static_cast<std::size_t>(r.index)] = opcode;
      rig.comm.LoadChipParameters();
      rig.link.Clear();
      static_cast<void>(r.op());  // which form went out is looked at, not the chip's answer
      const bool frame = opcode < 64;
      EXPECT_EQ(rig.link.CountFrames(static_cast<std::uint8_t>(opcode)), frame ? 1 : 0);
      EXPECT_EQ(rig.link.CountCommands(static_cast<std::uint8_t>(opcode)), frame ? 0 : 1);
      rig.info.Opcode[static_cast<std::size_t>(r.index)] = keep;
      rig.comm.LoadChipParameters();
    }
  }
  // The bare opcode goes by the opcode given.
  for (int opcode : {0x3F, 0x40}) {
    rig.link.Clear();
    static_cast<void>(rig.comm.SendSimpleCommand(opcode, 1000, reply));  // the form is looked at
    EXPECT_EQ(rig.link.CountFrames(static_cast<std::uint8_t>(opcode)), opcode < 64 ? 1 : 0);
    EXPECT_EQ(rig.link.CountCommands(static_cast<std::uint8_t>(opcode)), opcode < 64 ? 0 : 1);
  }
}

TEST_F(SingleOps, ForcedPowerOffOfAChipPoweredOnceForTheRun) {
  rig.app.state.ChipOptions.PowerOnlyOneTime = true;
  for (const PowerForm& form : kPowerForms) {
    SCOPED_TRACE(form.name);
    Hold(WithPowerOpcodes(SimpleChip(0x1000), form.on, form.off));
    EXPECT_EQ(rig.comm.PowerOff(false), ec::Ok);
    EXPECT_TRUE(rig.link.transfers.empty());
    // Forcing reaches only the frame form: the chip stays powered on the new protocol.
    EXPECT_EQ(rig.comm.PowerOff(true), ec::Ok);
    EXPECT_EQ(rig.unit().State().chipPowered, form.on >= 0x40);
    EXPECT_EQ(rig.link.transfers.empty(), form.on >= 0x40);
  }
}

TEST_F(SingleOps, PowerOnSendsTheDataTheChipFamilyAsksFor) {
  rig.app.zones.DefineZone(3, 16);
  std::uint8_t options[2] = {0x5A, 0xC3};
  ASSERT_TRUE(rig.app.zones.SetData(3, 0, 2, options, false));
  // R5F: the seven bytes come from the zone that holds each address.
  rig.app.zones.DefineZone(1, 0x100);
  std::vector<std::uint8_t> high(0x100);
  for (std::size_t i = 0; i < high.size(); ++i) high[i] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE(rig.app.zones.SetData(1, 0, 0x100, high.data(), false));
  const std::uint8_t caller[3] = {9, 8, 7};

  struct Row {
    const char* key;
    std::vector<std::uint8_t> sent;
  } rows[] = {
      {"NoSpecial", {9, 8, 7}},
      {"INFINEON_MCU_XC8XX_SERIES", {0x02, 0x5A, 0xC3}},
      {"R5F_POWERON_PARAMETER", {0xDF, 0xE3, 0xEB, 0xEF, 0xF3, 0xF7, 0xFB}},
  };
  for (const PowerForm& form : kPowerForms) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(form.name) + " " + r.key);
      Hold(WithPowerOpcodes(SimpleChip(0x1000), form.on, form.off));
      rig.info.SpecialKey = r.key;
      rig.info.UpdateRules();
      rig.info.Zone[1].Present = true;
      rig.info.Zone[1].Begin = 0xFF00;
      rig.info.Zone[1].End = 0xFFFF;
      ASSERT_EQ(rig.comm.PowerOn(true, caller, 3), ec::Ok);
      EXPECT_EQ(PowerOnData(), r.sent);
    }
    // An R5F address no zone holds: nothing is made up and nothing is powered.
    rig.info.Zone[1].Present = false;
    rig.unit().UpdateState([](sim::UnitState& s) { s.chipPowered = false; });
    EXPECT_EQ(rig.comm.PowerOn(true, caller, 3), ec::BadRequest);
    EXPECT_FALSE(rig.unit().State().chipPowered);
  }
}

TEST_F(SingleOps, ChipParameterBlockGoesFirstInTheFormOfThePowerOnOpcode) {
  const std::vector<std::uint8_t> block{0x9F, 0x02, 0x01, 0x00};
  for (const PowerForm& form : kPowerForms) {
    SCOPED_TRACE(form.name);
    Hold(WithPowerOpcodes(SimpleChip(0x1000), form.on, form.off));
    rig.info.SendChipParams = true;
    rig.info.ChipParams = {};
    rig.info.ChipParams[0] = 4;
    std::copy(block.begin(), block.end(), rig.info.ChipParams.begin() + 2);
    ASSERT_EQ(rig.comm.PowerOn(true, nullptr, 0), ec::Ok);
    EXPECT_EQ(rig.unit().State().chipParams, block);
    if (form.on < 0x40) {
      // As stored: no check byte after the block.
      auto frames = rig.link.Frames();
      ASSERT_EQ(frames.size(), 2u);
      EXPECT_EQ(frames[0], (std::vector<std::uint8_t>{0x12, 0x3E, 0x04, 0x00, 0x9F, 0x02, 0x01, 0x00}));
      EXPECT_EQ(frames[1][1], form.on);
    } else {
      auto commands = rig.link.Commands();
      auto params = std::find_if(commands.begin(), commands.end(), [](auto& c) { return c[2] == 0x4E; });
      ASSERT_NE(params, commands.end());
      EXPECT_EQ(std::vector<std::uint8_t>(params->begin() + 1, params->begin() + 16),
                (std::vector<std::uint8_t>{0x68, 0x4E, 0x01, 0x03, 0x00, 0x08, 0x00, 4, 0, 0, 0, 0, 0, 0, 0}));
      EXPECT_EQ(params[1][2], form.on) << "power-on follows";
    }
    // Without the flag nothing goes.
    rig.info.SendChipParams = false;
    rig.link.Clear();
    ASSERT_EQ(rig.comm.SendChipParameters(), ec::Ok);
    EXPECT_TRUE(rig.link.transfers.empty());
  }
}

TEST_F(SingleOps, ReadAtAddressByAddressWidth) {
  for (int width : {2, 3}) {
    SCOPED_TRACE(width);
    Hold(SimpleChip(0x20000, sim::ProgramStyle::Overwrite, width));
    const std::uint32_t address = width == 2 ? 0x1234 : 0x1F0F0;
    for (std::uint32_t i = 0; i < 5; ++i) rig.SetSocketByte(0, address + i, static_cast<std::uint8_t>(0xB0 + i));
    {
      tgRangeType slot = rig.comm.ZoneRange(3);
      slot.ReadOpcode = 0x12;  // the engine step reads the end of zone 3
      slot.ReadTimeout = 1000;
      rig.comm.SetZoneRange(3, slot);
    }
    std::array<std::uint8_t, 16> reply{};
    ASSERT_EQ(rig.comm.ReadAtAddress(static_cast<int>(address), 5, reply), ec::Ok);
    EXPECT_EQ(std::vector<std::uint8_t>(reply.begin(), reply.begin() + 5),
              (std::vector<std::uint8_t>{0xB0, 0xB1, 0xB2, 0xB3, 0xB4}));
    std::vector<std::uint8_t> expected{0x12, 0x12, static_cast<std::uint8_t>(width == 2 ? 6 : 7), 0x00,
                                       static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8)};
    if (width == 3) expected.push_back(static_cast<std::uint8_t>(address >> 16));
    expected.insert(expected.end(), {0x01, 0x00, 0x05});
    expected.push_back(link::FrameCheck(expected));
    ASSERT_EQ(rig.link.Frames().size(), 1u);
    EXPECT_EQ(rig.link.Frames()[0], expected);
    EXPECT_EQ(expected.size(), width == 2 ? 10u : 11u);
  }
  // One count byte; a refusal is a read error.
  rig.link.Clear();
  std::array<std::uint8_t, 300> reply{};
  EXPECT_EQ(rig.comm.ReadAtAddress(0, 0, reply), ec::BadRequest);
  EXPECT_EQ(rig.comm.ReadAtAddress(0, 256, reply), ec::BadRequest);
  EXPECT_TRUE(rig.link.transfers.empty());
  EXPECT_EQ(rig.comm.ReadAtAddress(0x7FFFFF, 4, reply), ec::Read);
  rig.link.failWrite = [](int, std::span<const std::uint8_t>) { return true; };
  EXPECT_EQ(rig.comm.ReadAtAddress(0, 4, reply), ec::Communication);
}

TEST_F(SingleOps, PowerStepsOfARunOnlyForChipsPoweredThroughout) {
  for (const PowerForm& form : kPowerForms) {
    SCOPED_TRACE(form.name);
    Hold(WithPowerOpcodes(SimpleChip(0x1000), form.on, form.off));
    rig.app.state.ChipOptions.NoPowerOnInProcedure = false;
    rig.unit().UpdateState([](sim::UnitState& s) { s.chipPowered = false; });
    EXPECT_EQ(rig.comm.PowerOnIfNeeded(), ec::Ok);
    EXPECT_EQ(rig.comm.PowerOffIfNeeded(), ec::Ok);
    EXPECT_TRUE(rig.link.transfers.empty());

    // Such a chip skips the power of each step and gets it once around the run.
    rig.app.state.ChipOptions.NoPowerOnInProcedure = true;
    EXPECT_EQ(rig.comm.PowerOn(false, nullptr, 0), ec::Ok);
    EXPECT_FALSE(rig.unit().State().chipPowered);
    EXPECT_EQ(rig.comm.PowerOnIfNeeded(), ec::Ok);
    EXPECT_TRUE(rig.unit().State().chipPowered);
    EXPECT_EQ(rig.comm.PowerOff(true), ec::Ok);
    EXPECT_TRUE(rig.unit().State().chipPowered);
    EXPECT_EQ(rig.comm.PowerOffIfNeeded(), ec::Ok);
    EXPECT_FALSE(rig.unit().State().chipPowered);
    rig.app.state.ChipOptions.NoPowerOnInProcedure = false;
  }
}

}  // namespace
}  // namespace fb
