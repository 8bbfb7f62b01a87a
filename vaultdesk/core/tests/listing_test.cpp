// Reading a medium: what listing it may write, which unit's slot a gang reads a project from, and
// the sizes the information panel shows.

#include <gtest/gtest.h>

#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/core/testing/sim_units.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::vault {
namespace {

using testing::RecordingFeedback;
using testing::SampleImage;

struct ListRig {
  VirtualClock clock;
  std::shared_ptr<sim::Simulator> sim;
  RecordingFeedback feedback;
  std::unique_ptr<VaultCore> core;

  explicit ListRig(std::vector<sim::UnitConfig> units)
      : sim(std::make_shared<sim::Simulator>(clock, std::move(units))) {
    Restart();
  }
  // A fresh Vaultdesk on the same programmers, down to the projects of m.
  void Restart(Medium m = Medium::Flash) {
    if (core) core->Programmers().Clear();
    core = std::make_unique<VaultCore>(wirebus::SimLinkFactory(sim), clock, feedback);
    ASSERT_TRUE(core->SearchProgrammers());
    std::vector<std::string> rows;
    ASSERT_TRUE(core->ListMedia(rows));
    ASSERT_TRUE(core->ReadDirectory(m));
  }
  std::vector<std::uint8_t> Laid(const std::string& name, Medium m) {
    CProjectImage p;
    EXPECT_EQ(ParseProject(p, SampleImage(name, 3000)), 1);
    return BuildMediumImage(p, m);
  }
};

// The state byte at header byte 31, on the FLASH (EEPROM) or the card (sector 0).
void SetState(sim::UnitState& s, Medium m, std::uint8_t state) {
  if (m == Medium::Flash) {
    s.eeprom[0x1A00 + 31] = state;
  } else {
    const std::uint8_t b[1] = {state};
    s.cf.Write(31, b);
  }
}

std::uint8_t StateOf(const sim::UnitState& s, Medium m) {
  if (m == Medium::Flash) return s.eeprom[0x1A00 + 31];
  std::uint8_t b[1] = {};
  s.cf.Read(31, b);
  return b[0];
}

TEST(VaultListing, AStateByteOfTheFirmwaresIsLeftAlone) {
  for (Medium m : {Medium::Flash, Medium::Cf}) {
    SCOPED_TRACE(m == Medium::Cf ? "CF" : "FLASH");
    ListRig rig({testing::VaultUnit("Briskcut 3300U", "U-1")});
    rig.Restart(m);
    ASSERT_TRUE(rig.core->AddProject(SampleImage("Kept", 3000)));
    // The firmware marks the medium with a state of its own; Vaultdesk lists without writing.
    for (std::uint8_t foreign : {0x00, 0x03, 0x55, 0xFF}) {
      rig.sim->GetUnit(0).UpdateState([&](sim::UnitState& s) { SetState(s, m, foreign); });
      const sim::UnitState before = rig.sim->GetUnit(0).State();
      rig.Restart(m);
      ASSERT_EQ(rig.core->Files().size(), 1u) << int(foreign);
      const sim::UnitState after = rig.sim->GetUnit(0).State();
      EXPECT_EQ(StateOf(after, m), foreign);
      EXPECT_TRUE(after.eeprom == before.eeprom && after.flash == before.flash && after.cf == before.cf)
          << "state " << int(foreign) << " was written over";
    }
    // Its own interrupted store is finished as before.
    rig.sim->GetUnit(0).UpdateState([&](sim::UnitState& s) { SetState(s, m, kStateStoring); });
    rig.Restart(m);
    EXPECT_EQ(StateOf(rig.sim->GetUnit(0).State(), m), kStateConsistent);
  }
}

TEST(VaultListing, AGangReadsEachProjectFromItsOwnSlot) {
  ListRig rig({testing::VaultUnit("Briskcut V6600", "GANG-1A"), testing::VaultUnit("Briskcut V6600", "GANG-1B")});
  auto ring = rig.core->Programmers().RingOfCurrent();
  ASSERT_EQ(ring.size(), 2u);
  // The first unit holds a project the second lacks, so "Both" sits in slot 1 there, 0 on the other.
  ring[0]->next = ring[0];
  ASSERT_TRUE(rig.core->StoreOnMedium(Medium::Flash, rig.Laid("First only", Medium::Flash), kNoQuantityLimit));
  ring[0]->next = ring[1];
  ASSERT_TRUE(rig.core->StoreOnMedium(Medium::Flash, rig.Laid("Both", Medium::Flash), kNoQuantityLimit));
  ASSERT_TRUE(rig.core->ReadDirectory(Medium::Flash));
  ASSERT_EQ(rig.core->Files().size(), 1u);
  ASSERT_EQ(rig.core->Files()[0].name, "Both");

  std::vector<std::uint8_t> image;
  std::uint16_t quantity = 0;
  ASSERT_TRUE(rig.core->ReadProject(0, image, quantity));
  CProjectImage read;
  ASSERT_EQ(ParseProject(read, image), 1);
  EXPECT_EQ(read.Name(), "Both");
}

TEST(VaultListing, UsedIsTheCapacityLessTheFreeBytes) {
  struct Case {
    Medium medium;
    std::uint64_t capacity;
  } cases[] = {{Medium::Cf, 128450560}, {Medium::Cf, 4096000}, {Medium::Flash, 1u << 22}, {Medium::Flash, 1u << 20}};
  for (const Case& c : cases) {
    MediumInfo info;
    info.capacity = c.capacity;
    std::optional<FsHeader> h = MakeHeader(c.medium, c.capacity);
    ASSERT_TRUE(h);
    ReadFsGeometry(*h, info);
    EXPECT_EQ(info.free, std::uint64_t(h->Blocks()) * h->BlockSize());
    EXPECT_EQ(info.used, c.capacity - info.free) << c.capacity;
  }
}

}  // namespace
}  // namespace fb::vault
