// Two programmers attached, each with a chip of the selected type: the one in use is pulled out.
// The window never carries on with the other one behind the user's back: each command says the
// programmer in use is gone, the link light stays red, and nothing reaches the other programmer's
// chip, until the programmer comes back or the user selects the chip again.

#include <QPushButton>

#include "base/messages.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"

namespace fb {
namespace {

using testing::Bytes;
using testing::ReadDialogRig;
using testing::Succeeded;


Bytes ChipContents(std::size_t n, unsigned seed) {
  Bytes v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * seed + seed);
  return v;
}

// Only the link's resync and queries (its serial number, to tell the programmers apart) reached
// the unit since its traffic was cleared: no light, no buzzer, no power, no chip work.
bool OnlyAskedWhoItIs(sim::Unit& unit) {
  for (const sim::Packet& p : unit.Commands())
    if (p[2] != 0x20 && p[2] != 0x27) return false;
  const sim::UnitState s = unit.State();
  return s.led == 0 && s.buzzCount == 0 && !s.chipPowered && !s.algorithmPresent;
}

TEST(TwoProgrammers, AReopenNeverCarriesOnWithTheOtherProgrammer) {
  ReadDialogRig r({sim::UnitConfig{}, sim::UnitConfig{}});
  TfrmMain& w = r.Start("ATMEL", "AT89S52", 40);
  const Bytes first = ChipContents(0x2000, 3), second = ChipContents(0x2000, 7);
  r.SocketWrite(0, 0, first);
  // The other programmer holds a chip of the same type with other contents.
  r.unit(1).UpdateState([&](sim::UnitState& s) {
    s.socket = r.unit(0).State().socket;
    s.pins = r.unit(0).State().pins;
    s.socket.zones[0].memory.Write(0, second);
  });
  ASSERT_TRUE(Succeeded(r.ReadThroughTheWindow()));
  EXPECT_EQ(r.BufferZone(0), first);

  // Pulled out during the next read (fusebay-sim fault unplug): that read fails, and so does every
  // command after it, saying why, without going anywhere else.
  r.unit(0).ArmFaults([](sim::Faults& f) { f.unplugAtTransfer = 1; });
  r.unit(1).ClearTraffic();
  EXPECT_FALSE(Succeeded(r.ReadThroughTheWindow()));
  const std::string gone = CategoryLine(kCategoryError, " " + Txt(T_ProgrammerGone));
  for (int again = 0; again < 2; ++again) {
    const std::vector<std::string> lines = r.ReadThroughTheWindow();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), gone) << again;
    EXPECT_EQ(w.Links().LinkMark(), 'E') << again;
    EXPECT_NE(r.BufferZone(0), second) << again;
  }
  EXPECT_NE(w.SetProgrammerState(1), 0) << "the light of no other programmer";
  EXPECT_TRUE(OnlyAskedWhoItIs(r.unit(1)));
  Bytes kept(second.size());
  r.unit(1).State().socket.zones[0].memory.Read(0, kept);
  EXPECT_EQ(kept, second);

  // Back: the next command takes it again.
  r.unit(0).Replug();
  EXPECT_TRUE(Succeeded(r.ReadThroughTheWindow()));
  EXPECT_EQ(r.BufferZone(0), first);
  EXPECT_EQ(w.Links().LinkMark(), 'O');

  // Gone again, and the user selects the chip again: that is choosing the other programmer.
  r.unit(0).Unplug();
  ASSERT_EQ(w.SelectChip("ATMEL", "AT89S52"), 1);
  EXPECT_TRUE(Succeeded(r.ReadThroughTheWindow()));
  EXPECT_EQ(r.BufferZone(0), second);
}

}  // namespace
}  // namespace fb
