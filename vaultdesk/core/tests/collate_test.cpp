// Collate, delete and the open's own collate on media whose tables are sound but which our own
// stores never leave: a chain that runs down with no room to straighten it, stray map entries
// beside the chains in a state the firmware wrote. Every project stays listed and every block of
// every chain keeps its own bytes. A medium without projects is not collated at all.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/testing/laid_medium.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/core/testing/sim_units.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::vault {
namespace {

using testing::RecordingFeedback;

constexpr int kBlocks = 12;
constexpr std::uint32_t kCardSectors = 16000;
constexpr std::uint8_t kFirmwareState = 0x55;

enum class Command { Open, Collate, Delete };

struct Layout {
  const char* what;
  Medium medium;
  std::vector<std::vector<int>> chains;     // slot by slot
  std::vector<std::pair<int, int>> strays;  // a block no chain owns, and the entry it holds
  std::uint8_t state;
  Command command;
  int deleted = -1;  // the row Delete removes
};

// 12 blocks: 64 KiB on the FLASH, 272 KiB on the card (a CF image starts each zone on a 128 KiB
// boundary).
FsHeader HeaderOf(Medium m, std::uint64_t capacity) {
  FsHeader h = *MakeHeader(m, capacity);
  h.bytes[19] = kBlocks;
  if (m == Medium::Cf) {
    h.bytes[21] = 544 >> 8;
    h.bytes[22] = 544 & 0xFF;
  }
  return h;
}

// The projects laid into their chains, and the bytes each chain holds.
std::vector<std::vector<std::uint8_t>> Lay(sim::Unit& unit, const Layout& c, std::uint64_t capacity) {
  FsTables t;
  t.header = HeaderOf(c.medium, capacity);
  t.header.SetState(c.state);
  t.slots.bytes.fill(0xFF);
  t.quantity.bytes.assign(PlacesOf(c.medium).quantityBytes, 0xFF);
  std::vector<std::vector<std::uint8_t>> held;
  const std::uint64_t bs = t.header.BlockSize();
  for (std::size_t s = 0; s < c.chains.size(); ++s) {
    const std::vector<int>& chain = c.chains[s];
    t.slots.Set(static_cast<int>(s), chain.front(), static_cast<int>(chain.size()));
    for (std::size_t i = 0; i < chain.size(); ++i)
      t.header.SetMap(chain[i], i + 1 < chain.size() ? static_cast<std::uint8_t>(chain[i + 1]) : kChainEnd);
    CProjectImage p;
    EXPECT_EQ(ParseProject(p, testing::SampleImage("P" + std::to_string(s), 2000, static_cast<int>(s))), 1);
    const std::vector<std::uint8_t> image = BuildMediumImage(p, c.medium);
    EXPECT_LE(image.size(), bs * chain.size());
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      std::vector<std::uint8_t> block = testing::StampedBlock(bs, chain[i], static_cast<std::uint32_t>(s));
      const std::size_t from = std::min(image.size(), static_cast<std::size_t>(i * bs));
      const std::size_t n = std::min(image.size() - from, static_cast<std::size_t>(bs));
      std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(from), n, block.begin());
      testing::PutBlock(unit, c.medium, t.header, chain[i], block);
      bytes.insert(bytes.end(), block.begin(), block.end());
    }
    held.push_back(std::move(bytes));
  }
  for (auto [block, entry] : c.strays) t.header.SetMap(block, static_cast<std::uint8_t>(entry));
  int free = 0;
  for (int b = 0; b < kBlocks; ++b) free += t.header.Map(b) == kBlockFree;
  t.header.SetFreeBlocks(free);
  t.header.SetFiles(static_cast<int>(c.chains.size()));
  EXPECT_EQ(CheckTables(c.medium, t, capacity), "") << "the case's tables must be sound";
  testing::PutTables(unit, c.medium, t);
  return held;
}

// A unit with a 4 MiB FLASH and a card of kCardSectors.
std::shared_ptr<sim::Simulator> LayingUnit(VirtualClock& clock) {
  auto sim = std::make_shared<sim::Simulator>(
      clock, std::vector<sim::UnitConfig>{testing::VaultUnit("Briskcut 3300U", "C-1", 0xF9, kCardSectors)});
  sim->RecordTraffic();
  return sim;
}

std::uint64_t LaidCapacity(Medium m) { return m == Medium::Flash ? 4u << 20 : kCardSectors * 512u; }

// Finds the programmer and lists its media, leaving the medium without a file system as it is.
bool FindMedia(VaultCore& core, RecordingFeedback& fb) {
  fb.answer = false;
  std::vector<std::string> rows;
  return core.SearchProgrammers() && core.ListMedia(rows);
}

std::vector<std::string> Names(const VaultCore& core) {
  std::vector<std::string> names;
  for (const auto& f : core.Files()) names.push_back(f.name);
  return names;
}

TEST(VaultCollate, SoundTablesStaySoundAndEveryChainKeepsItsBytes) {
  const Layout cases[] = {
      // A chain runs down, nothing else is free but block 0: the open collates.
      {"down chain, no room, block 0 free", Medium::Flash,
       {{11, 1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}}, {}, kStateConsistent, Command::Open},
      {"down chain, no room, block 0 free (card)", Medium::Cf,
       {{11, 1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}}, {}, kStateConsistent, Command::Open},
      {"three-block down chain, no room", Medium::Flash,
       {{9, 4, 1}, {2}, {3}, {5}, {6}, {7}, {8}, {10}, {11}}, {}, kStateConsistent, Command::Open},
      {"down chain first at 1, no room", Medium::Flash,
       {{1, 11, 2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}}, {}, kStateConsistent, Command::Open},
      // A stray entry in the firmware's state names a block of a chain before its predecessor does.
      {"stray before the predecessor, collate", Medium::Flash, {{2, 3}, {5}}, {{0, 3}}, kFirmwareState,
       Command::Collate},
      {"stray before the predecessor, collate (card)", Medium::Cf, {{2, 3}, {5}}, {{0, 3}}, kFirmwareState,
       Command::Collate},
      {"stray makes two projects share a block", Medium::Flash, {{2, 4}, {5}, {6}}, {{0, 4}}, kFirmwareState,
       Command::Collate},
      {"stray before the predecessor, delete", Medium::Flash, {{2, 3}, {4}, {6}}, {{0, 3}}, kFirmwareState,
       Command::Delete, 1},
      {"stray before the predecessor, delete (card)", Medium::Cf, {{2, 3}, {4}, {6}}, {{0, 3}}, kFirmwareState,
       Command::Delete, 1},
      {"stray in a consistent state, delete", Medium::Flash, {{2, 3}, {4}, {6}}, {{0, 3}, {1, 6}}, kStateConsistent,
       Command::Delete, 2},
  };
  for (const Layout& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualClock clock;
    auto sim = LayingUnit(clock);
    sim::Unit& unit = sim->GetUnit(0);
    const std::uint64_t capacity = LaidCapacity(c.medium);
    const auto held = Lay(unit, c, capacity);

    RecordingFeedback fb;
    VaultCore core(wirebus::SimLinkFactory(sim), clock, fb);
    ASSERT_TRUE(FindMedia(core, fb));
    fb.answer = true;
    switch (c.command) {
      case Command::Open: break;
      case Command::Collate: EXPECT_TRUE(core.CollateSelectedMedium(c.medium)); break;
      case Command::Delete:
        ASSERT_TRUE(core.ReadDirectory(c.medium));
        EXPECT_TRUE(core.DeleteSelectedProjects({c.deleted}));
        break;
    }
    EXPECT_TRUE(fb.texts.empty()) << fb.texts.front();

    std::vector<std::string> names;
    std::vector<std::size_t> kept;
    for (std::size_t s = 0; s < c.chains.size(); ++s)
      if (static_cast<int>(s) != c.deleted) {
        names.push_back("P" + std::to_string(s));
        kept.push_back(s);
      }
    EXPECT_TRUE(core.ReadDirectory(c.medium));
    EXPECT_EQ(Names(core), names);
    core.Programmers().Clear();

    const FsTables after = testing::GetTables(unit, c.medium);
    const std::string problem = CheckTables(c.medium, after, capacity);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(after.header.Files(), static_cast<int>(kept.size()));
    if (!problem.empty() || after.header.Files() != static_cast<int>(kept.size())) continue;
    for (std::size_t k = 0; k < kept.size(); ++k) {
      const std::vector<int> chain = ChainOf(after, static_cast<int>(k));
      EXPECT_TRUE(testing::BlocksBytes(unit, c.medium, after.header, chain) == held[kept[k]])
          << "project P" << kept[k] << " lost its bytes";
      // A chain that runs down and has no room to straighten stays where it is.
      const std::vector<int>& was = c.chains[kept[k]];
      if (!Ascends(was)) {
        EXPECT_EQ(chain, was) << "P" << kept[k];
      }
    }
    // No block is left to a chain that does not own it: the free count is the map's.
    int free = 0;
    for (int b = 0; b < after.header.Blocks(); ++b) free += after.header.Map(b) == kBlockFree;
    EXPECT_EQ(after.header.FreeBlocks(), free);
  }
}

// With no project on it, a medium is not collated at all: nothing is written, also where a map
// entry no chain owns is left on it. In the firmware's state the open leaves such an entry as it
// is, and so does the command; a consistent medium's entry is the open's to mend.
TEST(VaultCollate, AnEmptyMediumIsNotWritten) {
  const struct Case {
    const char* what;
    std::vector<std::pair<int, int>> strays;
    std::uint8_t state;
  } cases[] = {
      {"empty", {}, kStateConsistent},
      {"empty, the firmware's state", {}, kFirmwareState},
      {"a stray entry, the firmware's state", {{3, 4}, {4, 0}}, kFirmwareState},
      {"a stray entry", {{0, 0}}, kStateConsistent},
  };
  for (Medium m : {Medium::Flash, Medium::Cf}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(m == Medium::Cf ? "CF: " : "FLASH: ") + c.what);
      VirtualClock clock;
      auto sim = LayingUnit(clock);
      sim::Unit& unit = sim->GetUnit(0);
      const std::uint64_t capacity = LaidCapacity(m);
      (void)Lay(unit, {c.what, m, {}, c.strays, c.state, Command::Collate}, capacity);
      const FsTables laid = testing::GetTables(unit, m);

      // The collate itself, over the tables as they are on the medium.
      {
        CProgrammerInfo info;
        info.bus = std::make_unique<wirebus::CWirebus>(wirebus::SimLinkFactory(sim));
        ASSERT_TRUE(info.bus->OpenUsb(0));
        (m == Medium::Flash ? info.flashPresent : info.cfPresent) = true;
        info.InfoOf(m).capacity = capacity;
        MediumIo io(info, m, nullptr);
        FsTables t = laid;
        unit.ClearTraffic();
        EXPECT_TRUE(io.Collate(t));
        EXPECT_TRUE(unit.StorageWrites().empty());
        EXPECT_TRUE(t == laid);
        EXPECT_TRUE(testing::GetTables(unit, m) == laid);
      }
      // The command, after the media were listed.
      if (c.state != kFirmwareState) continue;
      RecordingFeedback fb;
      VaultCore core(wirebus::SimLinkFactory(sim), clock, fb);
      ASSERT_TRUE(FindMedia(core, fb));
      unit.ClearTraffic();
      EXPECT_TRUE(core.CollateSelectedMedium(m));
      EXPECT_TRUE(fb.Said(msg::kCollateDone));
      EXPECT_TRUE(unit.StorageWrites().empty());
      core.Programmers().Clear();
      EXPECT_TRUE(testing::GetTables(unit, m) == laid);
    }
  }
}

}  // namespace
}  // namespace fb::vault
