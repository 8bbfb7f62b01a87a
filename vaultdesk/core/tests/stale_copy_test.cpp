// A commit's copy of the tables left pending by a power cut goes back onto the medium only over
// what that commit could have left there: the tables it replaces, its own, or a mix of the two
// torn at one write. Tables the firmware changed since (a quantity it counted down offline) stand.

#include <gtest/gtest.h>

#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/testing/laid_medium.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/core/testing/sim_units.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::vault {
namespace {

using testing::RecordingFeedback;

constexpr std::uint64_t kFlashCapacity = 4u << 20;
constexpr std::uint64_t kCardCapacity = 8000u * 512u;

std::uint64_t CapacityOf(Medium m) { return m == Medium::Flash ? kFlashCapacity : kCardCapacity; }

// A medium with one project limited to 100 runs (old), and the same with a second project stored
// (new).
struct TwoTables {
  FsTables old, now;
};

TwoTables StoreSecond(Medium m) {
  TwoTables t;
  t.old.header = *MakeHeader(m, CapacityOf(m));
  t.old.slots.bytes.fill(0xFF);
  t.old.quantity.bytes.assign(PlacesOf(m).quantityBytes, 0xFF);
  MediumInfo info{CapacityOf(m), 0, 0, 0};
  ReadFsGeometry(t.old.header, info);
  int count = 0;
  std::vector<int> blocks;
  EXPECT_TRUE(AllocateBlocks(info, t.old, 3 * t.old.header.BlockSize(), count, blocks));
  t.old.quantity.Set(0, 100);
  t.now = t.old;
  EXPECT_TRUE(AllocateBlocks(info, t.now, 2 * t.now.header.BlockSize(), count, blocks));
  return t;
}

TablesCopy CopyOf(Medium m, const TwoTables& t, CommitKind kind, bool recordsReplaced) {
  auto c = DecodeTablesCopy(m, EncodeTablesCopy(m, t.now, kind, recordsReplaced ? &t.old : nullptr));
  EXPECT_TRUE(c && c->pending);
  EXPECT_EQ(c->replaces.has_value(), recordsReplaced);
  return *c;
}

// The commit's first write landed: the new header with a busy state.
void BusyHeader(const TwoTables& t, FsTables& on, std::uint8_t state) {
  on.header = t.now.header;
  on.header.SetState(state);
}

void Garble(std::span<std::uint8_t> bytes, std::size_t from) {
  for (std::size_t i = from; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
}

TEST(VaultTablesCopy, AppliesOnlyOverWhatItsCommitCouldLeave) {
  struct Case {
    const char* what;
    bool recordsReplaced;  // false: a copy of the earlier layout
    CommitKind kind;
    void (*medium)(const TwoTables&, FsTables&);  // from the old tables
    bool applies;
  } cases[] = {
      {"the tables it replaces", true, CommitKind::Tables, [](const TwoTables&, FsTables&) {}, true},
      {"its own tables", true, CommitKind::Tables, [](const TwoTables& t, FsTables& on) { on = t.now; }, true},
      {"header torn", true, CommitKind::Tables,
       [](const TwoTables&, FsTables& on) { Garble(on.header.bytes, 40); }, true},
      {"busy header, slot table torn", true, CommitKind::Tables,
       [](const TwoTables& t, FsTables& on) {
         BusyHeader(t, on, kStateStoring);
         Garble(on.slots.bytes, 2);
       },
       true},
      {"busy header, new slots, quantity torn", true, CommitKind::Tables,
       [](const TwoTables& t, FsTables& on) {
         BusyHeader(t, on, kStateCommitting);
         on.slots = t.now.slots;
         Garble(on.quantity.bytes, 1);
       },
       true},
      {"state byte write torn", true, CommitKind::Tables,
       [](const TwoTables& t, FsTables& on) {
         on = t.now;
         Garble(on.header.bytes, 31);
       },
       true},
      {"its own tables, then a quantity counted down", true, CommitKind::Tables,
       [](const TwoTables& t, FsTables& on) {
         on = t.now;
         on.quantity.Set(0, 40);
       },
       false},
      {"the tables it replaces, then a quantity counted down", true, CommitKind::Tables,
       [](const TwoTables&, FsTables& on) { on.quantity.Set(0, 40); }, false},
      {"another project's tables", true, CommitKind::Tables,
       [](const TwoTables& t, FsTables& on) {
         on = t.now;
         on.slots.Set(1, t.now.slots.First(1), 1);
       },
       false},
      // The earlier layout: it goes over what cannot stand and what says a commit is under way.
      {"earlier layout: its own tables", false, CommitKind::Tables,
       [](const TwoTables& t, FsTables& on) { on = t.now; }, true},
      {"earlier layout: the tables it replaces", false, CommitKind::Tables, [](const TwoTables&, FsTables&) {},
       false},
      {"earlier layout: its own tables, a quantity counted down", false, CommitKind::Tables,
       [](const TwoTables& t, FsTables& on) {
         on = t.now;
         on.quantity.Set(0, 40);
       },
       false},
      {"earlier layout: busy header, slot table torn", false, CommitKind::Tables,
       [](const TwoTables& t, FsTables& on) {
         BusyHeader(t, on, kStateStoring);
         Garble(on.slots.bytes, 2);
       },
       true},
      {"earlier layout: header torn", false, CommitKind::Tables,
       [](const TwoTables&, FsTables& on) { Garble(on.header.bytes, 3); }, true},
      {"earlier layout: a format over sound tables", false, CommitKind::Format, [](const TwoTables&, FsTables&) {},
       false},
      {"earlier layout: a format over a busy header", false, CommitKind::Format,
       [](const TwoTables&, FsTables& on) { on.header.SetState(kStateCommitting); }, true},
      {"earlier layout: a format over a broken chain", false, CommitKind::Format,
       [](const TwoTables&, FsTables& on) { on.header.SetMap(on.slots.First(0), kBlockFree); }, true},
  };
  for (Medium m : {Medium::Flash, Medium::Cf}) {
    const TwoTables t = StoreSecond(m);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(m == Medium::Cf ? "CF: " : "FLASH: ") + c.what);
      FsTables on = t.old;
      c.medium(t, on);
      EXPECT_EQ(CopyApplies(m, CopyOf(m, t, c.kind, c.recordsReplaced), on, CapacityOf(m)), c.applies);
    }
    // A copy whose own tables are not sound applies over nothing, its own tables included.
    TwoTables broken = t;
    broken.now.header.SetMap(broken.now.slots.First(1), kChainEnd);
    for (bool records : {true, false}) {
      const TablesCopy c = CopyOf(m, broken, CommitKind::Tables, records);
      EXPECT_FALSE(CopyApplies(m, c, t.old, CapacityOf(m)));
      EXPECT_FALSE(CopyApplies(m, c, broken.now, CapacityOf(m)));
    }
  }
}

TEST(VaultTablesCopy, FitsTheMediumsPlaceAndReadsBackAsWritten) {
  EXPECT_LE(TablesCopySize(Medium::Flash), kSlotTableSize - PlacesOf(Medium::Flash).slotBytes);
  EXPECT_LE(TablesCopySize(Medium::Cf), 3u * 512u);  // sectors 3..5
  for (Medium m : {Medium::Flash, Medium::Cf}) {
    const TwoTables t = StoreSecond(m);
    std::vector<std::uint8_t> bytes = EncodeTablesCopy(m, t.now, CommitKind::Collating, &t.old);
    ASSERT_EQ(bytes.size(), TablesCopySize(m));
    auto c = DecodeTablesCopy(m, bytes);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->tables, t.now);
    EXPECT_EQ(c->replaces, ChecksOf(m, t.old));
    // A trailer that is not this copy's (cut while the copy was written) makes no copy; nor does a
    // layout not known.
    std::vector<std::uint8_t> torn = bytes;
    torn[torn.size() - 9] ^= 1;
    EXPECT_FALSE(DecodeTablesCopy(m, torn));
    std::vector<std::uint8_t> unknown = bytes;
    unknown[6] = 7;
    EXPECT_FALSE(DecodeTablesCopy(m, unknown));
    // The earlier layout, as media written before carry it, with whatever follows it.
    std::vector<std::uint8_t> earlier = EncodeTablesCopy(m, t.now, CommitKind::Tables, nullptr);
    earlier.resize(TablesCopySize(m), 0xFF);
    c = DecodeTablesCopy(m, earlier);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->tables, t.now);
    EXPECT_FALSE(c->replaces);
  }
}

// Finds the programmer, lists its media and the projects on m.
bool List(VaultCore& core, Medium m) {
  std::vector<std::string> rows;
  return core.SearchProgrammers() && core.ListMedia(rows) && core.ReadDirectory(m);
}

// A simulated unit with these projects stored on medium m.
std::shared_ptr<sim::Simulator> UnitWith(VirtualClock& clock, Medium m,
                                         const std::vector<std::vector<std::uint8_t>>& images) {
  auto sim = std::make_shared<sim::Simulator>(
      clock, std::vector<sim::UnitConfig>{testing::VaultUnit("Briskcut 3300U", "Q-1")});
  sim->RecordTraffic();
  RecordingFeedback fb;
  VaultCore core(wirebus::SimLinkFactory(sim), clock, fb);
  EXPECT_TRUE(List(core, m));
  for (const auto& image : images) EXPECT_EQ(core.AddProject(image), 1);
  return sim;
}

// The projects an explorer opening the medium afresh lists, asking nothing; the copy is then
// applied or retired, so a second open writes nothing.
std::vector<std::string> OpenTwice(const std::shared_ptr<sim::Simulator>& sim, VirtualClock& clock, Medium m) {
  std::vector<std::string> names;
  {
    RecordingFeedback fb;
    fb.answer = false;
    VaultCore core(wirebus::SimLinkFactory(sim), clock, fb);
    EXPECT_TRUE(List(core, m));
    EXPECT_TRUE(fb.questions.empty());
    for (const auto& f : core.Files()) names.push_back(f.name);
    core.Programmers().Clear();
  }
  RecordingFeedback again;
  VaultCore second(wirebus::SimLinkFactory(sim), clock, again);
  sim->GetUnit(0).ClearTraffic();
  EXPECT_TRUE(List(second, m));
  second.Programmers().Clear();
  EXPECT_TRUE(sim->GetUnit(0).StorageWrites().empty()) << "the second open wrote";
  return names;
}

// A format's copy in the earlier layout, left pending by a version before this one, does not
// format away the projects stored since: it goes over tables only where a commit of ours is under
// way or the tables cannot stand, as every copy of that layout does.
TEST(VaultTablesCopy, AnEarlierFormatCopyLeavesSoundTablesStanding) {
  const struct Case {
    const char* what;
    void (*medium)(FsTables&);
    bool formatted;
  } cases[] = {
      {"sound tables", [](FsTables&) {}, false},
      {"a commit under way", [](FsTables& t) { t.header.SetState(kStateCommitting); }, true},
      {"a store under way", [](FsTables& t) { t.header.SetState(kStateStoring); }, true},
      {"a broken chain", [](FsTables& t) { t.header.SetMap(t.slots.First(1), kBlockFree); }, true},
  };
  for (Medium m : {Medium::Flash, Medium::Cf}) {
    VirtualClock clock;
    auto sim = UnitWith(clock, m, {testing::SampleImage("First", 3000, 1), testing::SampleImage("Second", 3000, 2, 100)});
    sim::Unit& unit = sim->GetUnit(0);
    const sim::UnitState stored = unit.State();
    const FsTables projects = testing::GetTables(unit, m);
    // The format the copy was written for: a fresh header, no slots, the quantity table kept.
    FsTables format = projects;
    format.header = *MakeHeader(m, CapacityOf(m));
    format.slots.bytes.fill(0xFF);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(m == Medium::Cf ? "CF: " : "FLASH: ") + c.what);
      unit.Replug();
      unit.UpdateState([&](sim::UnitState& s) { s = stored; });
      FsTables on = projects;
      c.medium(on);
      testing::PutTables(unit, m, on);
      std::vector<std::uint8_t> copy = EncodeTablesCopy(m, format, CommitKind::Format, nullptr);
      copy.resize(TablesCopySize(m), 0xFF);
      testing::PutCopy(unit, m, copy);

      const std::vector<std::string> kept{"First", "Second"};
      EXPECT_EQ(OpenTwice(sim, clock, m), c.formatted ? std::vector<std::string>() : kept);
      const FsTables after = testing::GetTables(unit, m);
      EXPECT_EQ(after.header.State(), kStateConsistent);
      if (!c.formatted) {
        EXPECT_TRUE(after == projects);
      }
    }
  }
}

// The fault as the programmer sees it: a project limited to 100 runs; a second project's store
// is cut by a power failure somewhere after its copy of the tables; the programmer runs the first
// project offline 60 times; then Vaultdesk opens the medium.
TEST(VaultTablesCopy, AQuantityTheFirmwareCountedDownStands) {
  enum class Cut { BeforeHeader, SlotTableTorn, BeforeAppliedMark };
  struct Case {
    const char* what;
    Cut cut;
    bool earlierLayout;  // the copy rewritten as a version before this one wrote it
    bool countedDown;
    std::uint16_t quantity;  // of the first project after the open
    bool second;             // the second project is listed
  } cases[] = {
      {"cut before the applied mark, counted down", Cut::BeforeAppliedMark, false, true, 40, true},
      {"cut before the header, counted down", Cut::BeforeHeader, false, true, 40, false},
      {"cut before the applied mark", Cut::BeforeAppliedMark, false, false, 100, true},
      {"cut before the header", Cut::BeforeHeader, false, false, 100, true},
      {"slot table torn", Cut::SlotTableTorn, false, false, 100, true},
      {"earlier layout: cut before the applied mark, counted down", Cut::BeforeAppliedMark, true, true, 40, true},
      {"earlier layout: cut before the header, counted down", Cut::BeforeHeader, true, true, 40, false},
      {"earlier layout: slot table torn", Cut::SlotTableTorn, true, false, 100, true},
  };
  for (Medium m : {Medium::Flash, Medium::Cf}) {
    const bool flash = m == Medium::Flash;
    VirtualClock clock;
    auto sim = UnitWith(clock, m, {testing::SampleImage("Counted", 3000, 1, 100)});
    sim::Unit& unit = sim->GetUnit(0);
    const sim::UnitState prepared = unit.State();
    // Stores the second project from the prepared state, cut after that many bytes (-1: not).
    auto store = [&](std::int64_t cut, bool torn) {
      unit.Replug();
      unit.UpdateState([&](sim::UnitState& s) { s = prepared; });
      RecordingFeedback fb;
      VaultCore core(wirebus::SimLinkFactory(sim), clock, fb);
      EXPECT_TRUE(List(core, m));
      unit.ClearTraffic();
      unit.ArmFaults([&](sim::Faults& f) {
        f = sim::Faults{};
        f.storage.cutAfterByte = cut;
        f.storage.torn = torn;
      });
      (void)core.AddProject(testing::SampleImage("Second", 3000, 2));
      core.Programmers().Clear();
      return unit.StorageWrites();
    };
    const std::vector<sim::StorageWrite> writes = store(-1, false);
    // Where each write of the commit starts: the copy, then header, slot table, quantity table,
    // state byte, and the mark on the copy.
    const std::uint64_t copyAt = flash ? kFlashShadowAddress : kCfShadowSector * 512u;
    const MediumPlaces& places = PlacesOf(m);
    const std::uint64_t headerAt = flash ? places.header : places.header * 512u;
    const std::uint64_t slotsAt = flash ? places.slots : places.slots * 512u;
    auto startOf = [&](std::uint64_t address, bool last) {
      std::int64_t at = 0, found = -1;
      bool copied = false;
      for (const sim::StorageWrite& w : writes) {
        const bool table = w.area == (flash ? sim::StorageArea::Eeprom : sim::StorageArea::Cf);
        if (table && w.address == copyAt && w.length == TablesCopySize(m)) copied = true;
        if (table && copied && w.address == address && (last || found < 0)) found = at;
        at += static_cast<std::int64_t>(w.length);
      }
      EXPECT_GE(found, 0);
      return found;
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(flash ? "FLASH: " : "CF: ") + c.what);
      switch (c.cut) {
        case Cut::BeforeHeader: (void)store(startOf(headerAt, false), false); break;
        case Cut::SlotTableTorn: (void)store(startOf(slotsAt, false) + 20, true); break;
        case Cut::BeforeAppliedMark: (void)store(startOf(copyAt + (flash ? 5 : 0), true), false); break;
      }
      EXPECT_FALSE(unit.Plugged());
      unit.Replug();
      if (c.earlierLayout) {
        std::vector<std::uint8_t> bytes(TablesCopySize(m));
        unit.UpdateState([&](sim::UnitState& s) {
          if (flash) std::copy_n(s.eeprom.begin() + kFlashShadowAddress, bytes.size(), bytes.begin());
          else s.cf.Read(copyAt, bytes);
        });
        auto copy = DecodeTablesCopy(m, bytes);
        ASSERT_TRUE(copy && copy->pending);
        std::vector<std::uint8_t> earlier = EncodeTablesCopy(m, copy->tables, copy->kind, nullptr);
        earlier.resize(bytes.size(), 0xFF);
        testing::PutCopy(unit, m, earlier);
      }
      if (c.countedDown) {
        // The firmware runs the first project 60 times.
        FsTables t = testing::GetTables(unit, m);
        ASSERT_EQ(t.quantity.Get(0), 100);
        t.quantity.Set(0, 40);
        testing::PutTables(unit, m, t);
      }
      const std::vector<std::string> expected =
          c.second ? std::vector<std::string>{"Counted", "Second"} : std::vector<std::string>{"Counted"};
      EXPECT_EQ(OpenTwice(sim, clock, m), expected);
      const FsTables after = testing::GetTables(unit, m);
      EXPECT_EQ(after.quantity.Get(0), c.quantity);
      EXPECT_EQ(after.header.State(), kStateConsistent);
    }
  }
}

}  // namespace
}  // namespace fb::vault
