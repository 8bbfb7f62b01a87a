// The protocol choice: which protocol carries each chip operation, worked out from the chip
// record's opcodes, and when the device link takes it.

#include <gtest/gtest.h>

#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_comm.h"
#include "platform/linkvane/testing/null_linkvane.h"

namespace fb {
namespace {

constexpr WireProtocol O = WireProtocol::Old;
constexpr WireProtocol N = WireProtocol::New;

CBasicInfo ChipWith(std::initializer_list<std::pair<int, int>> opcodes) {
  CBasicInfo chip;
  for (auto [index, opcode] : opcodes) chip.Opcode[static_cast<std::size_t>(index)] = opcode;
  return chip;
}

TEST(ProtocolChoice, EachOperationGoesByItsOwnOpcode) {
  struct Row {
    const char* what;
    CBasicInfo chip;
    ProtocolChoice choice;
  };
  const Row rows[] = {
      {"no opcodes", CBasicInfo{}, ProtocolChoice{}},
      {"an old-protocol EPROM",
       ChipWith({{kOpPowerOn, 0x10}, {kOpPowerOff, 0x11}, {kOpRead0, 0x12}, {kOpProgram0, 0x13},
                 {kOpReadId, 0x1A}, {kOpErase, 0x3F}}),
       ProtocolChoice{}},
      {"a new-protocol flash",
       ChipWith({{kOpPowerOn, 0x40}, {kOpPowerOff, 0x41}, {kOpRead0, 0x42}, {kOpProgram0, 0x43},
                 {kOpRead1, 0x44}, {kOpProgram1, 0x45}, {kOpRead2, 0x46}, {kOpProgram2, 0x47},
                 {kOpRead3, 0x48}, {kOpProgram3, 0x49}, {kOpReadId, 0x4A}, {kOpErase, 0x4B},
                 {kOpProtect, 0x4C}, {kOpUnprotect, 0xFF}}),
       ProtocolChoice{N, N, N, N, N, N, {N, N, N, N}, {N, N, N, N}}},
      {"one chip, both protocols",
       ChipWith({{kOpPowerOn, 0x40}, {kOpRead2, 0x46}, {kOpProgram3, 0x80}, {kOpErase, 0x3F},
                 {kOpUnprotect, 0x64}}),
       ProtocolChoice{N, O, O, N, O, O, {O, O, N, O}, {O, O, O, N}}},
      // The extra reads and the spare slot carry no operation of their own.
      {"extra opcodes", ChipWith({{kOpExtraA, 0x50}, {kOpExtraB, 0x51}, {kOpSpare16, 0x52}}),
       ProtocolChoice{}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(ProtocolChoice::For(r.chip), r.choice);
  }
  EXPECT_EQ(ProtocolOf(0x3F), O);
  EXPECT_EQ(ProtocolOf(0x40), N);
  EXPECT_EQ(ProtocolOf(0), O);
}

// The link takes the choice when it is given a chip and when the chip's parameters are loaded
// again; an opcode changed in between does not switch an operation's protocol on its own.
TEST(ProtocolChoice, TheLinkChoosesWhenTheChipIsSet) {
  testing::FakeApp app;
  linkvane::testing::NullLinkvane usb;
  CBasicInfo chip = ChipWith({{kOpPowerOn, 0x40}});
  CBasicComm comm(app.ctx, usb, &chip);
  EXPECT_EQ(comm.Choice().PowerOn, N) << "at construction";

  chip.Opcode[kOpPowerOn] = 0x10;
  EXPECT_EQ(comm.Choice().PowerOn, N);
  comm.LoadChipParameters();
  EXPECT_EQ(comm.Choice().PowerOn, O);

  CBasicInfo other = ChipWith({{kOpRead3, 0x48}});
  comm.SetChipInfo(&other);
  EXPECT_EQ(comm.Choice(), ProtocolChoice::For(other));
  comm.SetChipInfo(nullptr);
  EXPECT_EQ(comm.Choice(), ProtocolChoice{}) << "the empty record stands in";
}

}  // namespace
}  // namespace fb
