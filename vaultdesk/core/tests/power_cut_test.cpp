// Power cuts inside every storage write of the file system commands, on both media, single and
// gang, with the write cut short or torn (garbage to the end of the sector or page it fell in):
// after a replug the medium lists without a question and holds what it held before the command
// or what the command leaves, with sound tables, chains that run up, whole pin files, and no write
// outside the file system's own space.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "base/paths.h"
#include "base/testing/test_folder.h"
#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::vault {
namespace {

using testing::RecordingFeedback;

enum class Op { Store, DeleteAndCollate, Collate, Format };
constexpr const char* kOpNames[] = {"store", "delete+collate", "collate", "format"};

// How much of the write that the power cut falls in lands.
struct CutKind {
  const char* name;
  bool torn;
  bool onData;  // also tried on the writes of project data (a block's size or more)
  std::uint64_t (*kept)(std::uint64_t n);
};
constexpr CutKind kCuts[] = {
    {"nothing", false, true, [](std::uint64_t) -> std::uint64_t { return 0; }},
    {"one byte", false, false, [](std::uint64_t) -> std::uint64_t { return 1; }},
    {"half", false, true, [](std::uint64_t n) -> std::uint64_t { return n / 2; }},
    {"all but one byte", false, false, [](std::uint64_t n) -> std::uint64_t { return n - 1; }},
    {"torn after one byte", true, false, [](std::uint64_t) -> std::uint64_t { return 1; }},
    {"torn half", true, true, [](std::uint64_t n) -> std::uint64_t { return n / 2; }},
};

// One project as read back: its image (the bytes its information block counts: their length and
// a digest), its quantity entry and (when asked) its blocks. Where the blocks lie tells a
// collate's states apart; what every project holds is compared after every cut.
struct Project {
  std::size_t length = 0, digest = 0;
  std::uint16_t quantity = 0;
  std::vector<int> blocks;
  bool SameContent(const Project& o) const {
    return length == o.length && digest == o.digest && quantity == o.quantity;
  }
  bool operator==(const Project&) const = default;
};
using Medium_ = std::optional<std::vector<Project>>;  // nullopt: no file system

sim::UnitConfig UnitOf(bool gang, int i) {
  sim::UnitConfig c = sim::UnitConfig::Named(gang ? "Briskcut V6600" : "Briskcut 3300U");
  c.unitText = std::string("CUT-") + static_cast<char>('A' + i);
  c.cfSectors = 8000;
  return c;
}

// Finds the programmers, lists their media and the projects of medium m, as the explorer does.
bool ListMedium(VaultCore& core, Medium m) {
  std::vector<std::string> rows;
  return core.SearchProgrammers() && core.ListMedia(rows) && core.ReadDirectory(m);
}

// What is wrong with tables that opened: anything but a consistent state, a free count the map
// does not give, used entries past the block count, a chain that runs down.
std::string TableProblems(const FsTables& t) {
  const FsHeader& h = t.header;
  if (h.State() != kStateConsistent) return "state byte " + std::to_string(h.State());
  int free = 0;
  for (int b = 0; b < h.Blocks(); ++b) free += h.Map(b) == kBlockFree;
  if (free != h.FreeBlocks()) return "free count " + std::to_string(h.FreeBlocks()) + ", map " + std::to_string(free);
  for (int b = h.Blocks(); b < static_cast<int>(kMapEntries); ++b)
    if (h.Map(b) != kBlockFree) return "map entry " + std::to_string(b) + " past the blocks";
  for (int s = 0; s < h.Files(); ++s) {
    std::vector<int> chain = ChainOf(t, s);
    for (std::size_t i = 1; i < chain.size(); ++i)
      if (chain[i] <= chain[i - 1]) return "chain of slot " + std::to_string(s) + " runs down";
  }
  return {};
}

// What a card's pin files must hold (the installation's files), and whether they do.
struct PinCheck {
  std::vector<std::vector<std::uint8_t>> files;
  bool whole = true;
};

// What a unit's medium holds, read through a link of its own; *problems collects what is wrong
// with its tables.
Medium_ Snapshot(const std::shared_ptr<sim::Simulator>& sim, int unit, Medium m, bool blocks,
                 std::string* problems = nullptr, PinCheck* pins = nullptr) {
  CProgrammerInfo info;
  info.bus = std::make_unique<wirebus::CWirebus>(wirebus::SimLinkFactory(sim));
  // The unit's link number among the attached units.
  auto attached = sim->AttachedUnits();
  int number = static_cast<int>(std::find(attached.begin(), attached.end(), &sim->GetUnit(unit)) - attached.begin());
  if (!info.bus->OpenUsb(number)) {
    ADD_FAILURE() << "unit " << unit << " cannot be opened";
    return std::vector<Project>{};
  }
  MediumIo io(info, m, nullptr);
  FsTables t;
  auto r = io.Open(t);
  if (r == MediumIo::OpenResult::NoFileSystem) return std::nullopt;
  EXPECT_EQ(r, MediumIo::OpenResult::Ok);
  if (problems) *problems += TableProblems(t);
  for (std::size_t k = 0; pins && k < pins->files.size(); ++k) {
    std::vector<std::uint8_t> on(pins->files[k].size());
    EXPECT_TRUE(io.ReadCfSectors(on.data(), on.size(), k ? kCfPullDownSector : kCfPullUpSector));
    pins->whole = pins->whole && on == pins->files[k];
  }
  std::vector<Project> projects;
  for (int s = 0; s < t.header.Files(); ++s) {
    std::vector<int> chain = ChainOf(t, s);
    auto read = [&](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
      return io.ReadChainBytes(t.header, chain, offset, out, n);
    };
    // The image ends with its information block, which the head names.
    const std::uint64_t size = chain.size() * t.header.BlockSize();
    // One buffer for every read: a fresh one each time costs more than the check.
    static std::vector<std::uint8_t> bytes;
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeadRead)));
    EXPECT_TRUE(read(0, bytes.data(), bytes.size()));
    CProjectFileInfo entry;
    entry.size = size;
    std::uint64_t info = 0;
    EXPECT_EQ(ParseHead(bytes, m, entry, [&](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
                info = offset;
                return read(offset, out, n);
              }),
              HeadResult::Ok);
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(info + kInfoBlock, size)));
    EXPECT_TRUE(read(0, bytes.data(), bytes.size()));
    CProjectImage p;
    EXPECT_EQ(ParseProject(p, bytes, m == Medium::Cf ? OffsetUnit::Sectors : OffsetUnit::Bytes), 1);
    const std::string_view image(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    projects.push_back({bytes.size(), std::hash<std::string_view>{}(image), t.quantity.Get(s),
                        blocks ? chain : std::vector<int>{}});
  }
  return projects;
}

std::vector<std::uint8_t> FileBytes(const char* name) {
  auto path = ExistingProgramPath(name);
  EXPECT_TRUE(path) << name;
  std::ifstream in(path ? *path : std::filesystem::path(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A write outside the file system's own space: on a FLASH medium the EEPROM tables (header,
// slot table, quantity table) and the flash from 0x40000; on a card the card.
std::string StrayWrite(Medium m, const std::vector<sim::StorageWrite>& writes) {
  for (const auto& w : writes) {
    const std::uint64_t end = w.address + w.length;
    bool own = false;
    switch (w.area) {
      case sim::StorageArea::Cf: own = m == Medium::Cf; break;
      case sim::StorageArea::Flash: own = m == Medium::Flash && w.address >= kDataStart; break;
      case sim::StorageArea::Eeprom: {
        const MediumPlaces& p = PlacesOf(Medium::Flash);
        auto inside = [&](std::uint64_t at, std::uint64_t size) { return w.address >= at && end <= at + size; };
        own = m == Medium::Flash && (inside(p.header, kHeaderSize) || inside(p.slots, kSlotTableSize) ||
                                     inside(p.quantity, p.quantityBytes));
        break;
      }
    }
    if (!own) {
      std::ostringstream why;
      why << (w.area == sim::StorageArea::Cf ? "card" : w.area == sim::StorageArea::Flash ? "flash" : "EEPROM")
          << (w.erase ? " erase at 0x" : " write at 0x") << std::hex << w.address << ", 0x" << w.length << " bytes";
      return why.str();
    }
  }
  return {};
}

// What the runs of one cut kind came to; before, after, part-way and reset count units.
struct Tally {
  int runs = 0, before = 0, after = 0, partWay = 0, reset = 0;
  int lost = 0, wrongTables = 0, refused = 0, runsDown = 0, badPins = 0, stray = 0;
};

// The same projects, wherever their blocks lie.
bool SameContent(const Medium_& a, const Medium_& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  if (a->size() != b->size()) return false;
  for (std::size_t i = 0; i < a->size(); ++i)
    if (!(*a)[i].SameContent((*b)[i])) return false;
  return true;
}

class PowerCut {
 public:
  PowerCut(Medium m, bool gang, Op op) : m_(m), gang_(gang), op_(op) {
    std::vector<sim::UnitConfig> units;
    for (int i = 0; i < (gang ? 2 : 1); ++i) units.push_back(UnitOf(gang, i));
    sim_ = std::make_shared<sim::Simulator>(clock_, units);
    sim_->RecordTraffic();
    dataWrite_ = m == Medium::Cf ? 15872 / 2 : 8192;
    if (m == Medium::Cf) pins_.files = {FileBytes("data\\PINs_PullUp.bit"), FileBytes("data\\PINs_PullDown.bit")};
    Prepare();
    for (int i = 0; i < Units(); ++i) saved_.push_back(sim_->GetUnit(i).State());
    before_ = Snapshots();
    Run({});
    after_ = Snapshots();
    EXPECT_NE(before_, after_);
  }

  void Prepare() {
    const Medium m = m_;
    RecordingFeedback fb;
    VaultCore core(wirebus::SimLinkFactory(sim_), clock_, fb);
    EXPECT_TRUE(ListMedium(core, m));
    // Three projects on every unit (the store step itself: a gang's add would keep only one).
    for (int i = 0; i < 3; ++i) {
      CProjectImage p;
      EXPECT_EQ(ParseProject(p, testing::SampleImage("P" + std::to_string(i), 9000 + 30000 * i, i)), 1);
      EXPECT_TRUE(core.StoreOnMedium(m, BuildMediumImage(p, m), static_cast<std::uint16_t>(i == 1 ? 3 : 0xFFFF)));
    }
    if (op_ == Op::Collate) {
      // A hole below the last project: the middle one deleted without its collate.
      EXPECT_TRUE(core.Programmers().ForEachUnit([&](CProgrammerInfo& u) {
        MediumIo io(u, m, nullptr);
        FsTables t;
        if (io.Open(t) != MediumIo::OpenResult::Ok) return false;
        FsTables next = t;
        DeleteFromMedium(next, {1});
        return io.Commit(t, next);
      }));
    }
  }

  int Units() const { return gang_ ? 2 : 1; }

  std::vector<Medium_> Snapshots(std::string* problems = nullptr, PinCheck* pins = nullptr) {
    std::vector<Medium_> s;
    for (int i = 0; i < Units(); ++i) s.push_back(Snapshot(sim_, i, m_, true, problems, pins));
    return s;
  }

  struct Cut {
    int unit = -1;  // -1: none
    std::int64_t after = 0;
    bool torn = false;
  };

  // Restores the prepared units, arms the cut, runs the command; gives the storage writes each
  // unit saw (an erase counts as writing its sector).
  std::vector<std::vector<sim::StorageWrite>> Run(Cut cut) {
    for (int i = 0; i < Units(); ++i) {
      sim::Unit& u = sim_->GetUnit(i);
      u.Replug();
      u.UpdateState([&](sim::UnitState& s) { s = saved_[static_cast<std::size_t>(i)]; });
      u.ArmFaults([&](sim::Faults& f) {
        f = sim::Faults{};
        if (i == cut.unit) {
          f.storage.cutAfterByte = cut.after;
          f.storage.torn = cut.torn;
        }
      });
    }
    RecordingFeedback fb;
    VaultCore core(wirebus::SimLinkFactory(sim_), clock_, fb);
    EXPECT_TRUE(ListMedium(core, m_));
    for (int i = 0; i < Units(); ++i) sim_->GetUnit(i).ClearTraffic();
    if (newImage_.empty()) {
      CProjectImage p;
      EXPECT_EQ(ParseProject(p, testing::SampleImage("New", 40000, 9)), 1);
      newImage_ = BuildMediumImage(p, m_);
    }
    switch (op_) {
      case Op::Store: (void)core.StoreOnMedium(m_, newImage_, 9); break;
      case Op::DeleteAndCollate: (void)core.DeleteSelectedProjects({0}); break;
      case Op::Collate: (void)core.CollateSelectedMedium(m_); break;
      case Op::Format: (void)core.FormatSelectedMedium(m_); break;
    }
    core.Programmers().Clear();  // the links go before the units are looked at
    std::vector<std::vector<sim::StorageWrite>> writes;
    for (int i = 0; i < Units(); ++i) writes.push_back(sim_->GetUnit(i).StorageWrites());
    return writes;
  }

  // Every cut kind at every storage write of every unit: table writes take them all, writes of
  // project data those marked for data. Prints a line per cut kind.
  void Matrix() {
    auto writes = Run({});
    std::map<int, Tally> tally;
    for (int unit = 0; unit < Units(); ++unit) {
      std::set<std::pair<std::int64_t, bool>> seen;
      std::int64_t at = 0;
      for (const sim::StorageWrite& w : writes[static_cast<std::size_t>(unit)]) {
        const std::uint64_t n = w.length;
        for (std::size_t k = 0; k < std::size(kCuts); ++k) {
          const CutKind& kind = kCuts[k];
          const std::uint64_t kept = kind.kept(n);
          if ((n >= dataWrite_ && !kind.onData) || kept >= n) continue;
          Cut cut{unit, at + static_cast<std::int64_t>(kept), kind.torn};
          if (!seen.insert({cut.after, cut.torn}).second) continue;
          SCOPED_TRACE("unit " + std::to_string(unit) + ", " + kind.name + " of a write of " + std::to_string(n) +
                       " bytes: cut after byte " + std::to_string(cut.after));
          (void)Run(cut);
          EXPECT_FALSE(sim_->GetUnit(unit).Plugged());
          Check(tally[static_cast<int>(k)]);
        }
        at += static_cast<std::int64_t>(n);
      }
    }
    int runs = 0;
    for (const auto& [k, t] : tally) {
      runs += t.runs;
      std::printf("| %-5s | %-6s | %-14s | %-19s | %4d | %4d | %4d | %d | %3d | %d | %d | %d | %d | %d | %d |\n",
                  m_ == Medium::Cf ? "CF" : "FLASH", gang_ ? "gang" : "single", kOpNames[static_cast<int>(op_)],
                  kCuts[static_cast<std::size_t>(k)].name, t.runs, t.before, t.after, t.partWay, t.reset, t.lost,
                  t.wrongTables, t.refused, t.runsDown, t.badPins, t.stray);
    }
    EXPECT_GT(runs, 10);
  }

  // Cuts the command once, then checks as the matrix does; gives the tally.
  Tally CutOnce(Cut cut) {
    Tally t;
    (void)Run(cut);
    Check(t);
    return t;
  }

  std::shared_ptr<sim::Simulator> sim() { return sim_; }
  VirtualClock& clock() { return clock_; }

  // After a replug: the listing asks nothing and refuses nothing, each unit holds the before or
  // the after state with sound tables, and nothing was written outside the file system.
  void Check(Tally& tally) {
    ++tally.runs;
    for (int i = 0; i < Units(); ++i) sim_->GetUnit(i).Replug();
    {
      RecordingFeedback fb;
      fb.answer = false;
      VaultCore core(wirebus::SimLinkFactory(sim_), clock_, fb);
      bool listed = ListMedium(core, m_);
      EXPECT_TRUE(listed);
      EXPECT_TRUE(fb.questions.empty());
      tally.refused += !listed || !fb.questions.empty();
      core.Programmers().Clear();
    }
    std::string problems;
    PinCheck pins = pins_;
    auto now = Snapshots(&problems, &pins);
    EXPECT_TRUE(pins.whole) << "a pin file is damaged";
    tally.badPins += !pins.whole;
    EXPECT_EQ(problems, "");
    tally.wrongTables += !problems.empty();
    tally.runsDown += problems.find("runs down") != std::string::npos;
    for (int i = 0; i < Units(); ++i) {
      const auto& s = now[static_cast<std::size_t>(i)];
      const auto& was = before_[static_cast<std::size_t>(i)];
      const auto& will = after_[static_cast<std::size_t>(i)];
      // A gang whose store failed on one unit is formatted on every unit (and the person told).
      const bool reset = gang_ && op_ == Op::Store && s && s->empty();
      const bool b = SameContent(s, was), a = SameContent(s, will);
      EXPECT_TRUE(b || a || reset) << "unit " << i << " holds " << (s ? s->size() : 0) << " projects";
      if (!(b || a || reset)) ++tally.lost;
      else if (!b && !a) ++tally.reset;
      // A collate keeps what the projects hold: where their blocks lie tells the states apart.
      else if (b && (!a || s == was)) ++tally.before;
      else if (a && (!b || s == will)) ++tally.after;
      else ++tally.partWay;
      // A collate cut short is finished by the open.
      EXPECT_TRUE(!b || !a || s == was || s == will) << "unit " << i << ": blocks moved part-way";
    }
    for (int i = 0; i < Units(); ++i) {
      sim::Unit& u = sim_->GetUnit(i);
      std::string stray = StrayWrite(m_, u.StorageWrites());
      EXPECT_EQ(stray, "") << "unit " << i;
      tally.stray += !stray.empty();
    }
  }

 private:
  VirtualClock clock_;
  Medium m_;
  bool gang_;
  Op op_;
  std::shared_ptr<sim::Simulator> sim_;
  std::vector<sim::UnitState> saved_;
  std::uint64_t dataWrite_ = 0;
  std::vector<Medium_> before_, after_;
  PinCheck pins_;
  std::vector<std::uint8_t> newImage_;  // the project a store adds, laid out for the medium
};

void Matrix(Medium m, bool gang) {
  std::printf("| medium | units | command | cut | runs | units as before | as after | part-way | gang reset | lost | "
              "wrong tables | refused | chain runs down | pin file damaged | stray write |\n");
  for (Op op : {Op::Store, Op::DeleteAndCollate, Op::Collate, Op::Format}) {
    SCOPED_TRACE(kOpNames[static_cast<int>(op)]);
    PowerCut(m, gang, op).Matrix();
  }
}

TEST(VaultPowerCut, FlashSingle) { Matrix(Medium::Flash, false); }
TEST(VaultPowerCut, CfSingle) { Matrix(Medium::Cf, false); }
TEST(VaultPowerCut, FlashGang) { Matrix(Medium::Flash, true); }
TEST(VaultPowerCut, CfGang) { Matrix(Medium::Cf, true); }

}  // namespace
}  // namespace fb::vault

namespace fb::vault {
namespace {

// The programmer is shared through a state folder: the cut happens in one program, and another
// program opening the same folder finds the medium whole.
TEST(VaultPowerCut, SecondProgramOnTheStateFolderReadsTheMediumBack) {
  const std::filesystem::path root = fb::testing::FreshTestFolder("power-cut");
  for (std::int64_t cut : {700, 1400, 2600}) {  // in the copy of the tables, the header, the quantities
    SCOPED_TRACE("cut after byte " + std::to_string(cut));
    const auto state = root / ("state-" + std::to_string(cut));
    VirtualClock clock;
    std::vector<Medium_> before, after;
    {
      auto simA = std::make_shared<sim::Simulator>(clock, state, std::vector{UnitOf(false, 0)});
      {
        RecordingFeedback fb;
        VaultCore core(wirebus::SimLinkFactory(simA, root / "locks"), clock, fb);
        ASSERT_TRUE(ListMedium(core, Medium::Cf));
        ASSERT_EQ(core.AddProject(testing::SampleImage("One", 5000, 1, 4)), 1);
        ASSERT_EQ(core.AddProject(testing::SampleImage("Two", 9000, 2)), 1);
      }
      before.push_back(Snapshot(simA, 0, Medium::Cf, false));
      RecordingFeedback fb;
      VaultCore core(wirebus::SimLinkFactory(simA, root / "locks"), clock, fb);
      ASSERT_TRUE(ListMedium(core, Medium::Cf));
      simA->GetUnit(0).ArmFaults([&](sim::Faults& f) { f.storage.cutAfterByte = cut; });
      EXPECT_FALSE(core.DeleteSelectedProjects({0}));
    }
    auto simB = std::make_shared<sim::Simulator>(clock, state);
    simB->GetUnit(0).Replug();
    RecordingFeedback fb;
    fb.answer = false;
    {
      VaultCore core(wirebus::SimLinkFactory(simB, root / "locks"), clock, fb);
      ASSERT_TRUE(ListMedium(core, Medium::Cf));
      EXPECT_TRUE(fb.questions.empty());
      EXPECT_GE(core.Files().size(), 1u);
      EXPECT_EQ(core.Files().back().name, "Two");
    }
    auto now = Snapshot(simB, 0, Medium::Cf, false);
    ASSERT_TRUE(now);
    const bool asBefore = now == before[0];
    const bool asAfter = now->size() == 1 && before[0]->size() == 2 && (*now)[0] == (*before[0])[1];
    EXPECT_TRUE(asBefore || asAfter);
  }
}

}  // namespace
}  // namespace fb::vault

namespace fb::vault {
namespace {

// Torn card sectors the copy of the tables mends. A commit ends with the header's state byte,
// which on the card rewrites the header's sector: a write torn behind the state byte leaves
// "consistent" over a garbage block map, in a store as in a collate. A format torn in a pin file
// leaves the file damaged. After the replug the projects list, the free count agrees with the map
// (a store may take every free block) and the pin files are whole.
TEST(VaultTornWrite, TornCardSectorsAreMendedBeforeTheCardIsUsed) {
  struct Case {
    const char* what;
    Op op;
    std::uint64_t address;  // the write: the last one to this byte address on the card
    std::int64_t kept;      // bytes of it that land before the garbage
  } cases[] = {{"store, header torn behind its state byte", Op::Store, 0, 144},
               {"collate, header torn behind its state byte", Op::Collate, 0, 144},
               {"format, pull-up pin file torn", Op::Format, kCfPullUpSector * 512, 1300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PowerCut rig(Medium::Cf, false, c.op);
    auto writes = rig.Run({}).front();
    std::int64_t at = 0, cut = -1;
    for (const auto& w : writes) {
      if (w.area == sim::StorageArea::Cf && w.address == c.address) cut = at + c.kept;
      at += static_cast<std::int64_t>(w.length);
    }
    ASSERT_GE(cut, 0);
    Tally t = rig.CutOnce({0, cut, true});
    EXPECT_EQ(t.lost + t.wrongTables + t.refused + t.badPins, 0);

    rig.sim()->GetUnit(0).Replug();
    RecordingFeedback fb;
    VaultCore core(wirebus::SimLinkFactory(rig.sim()), rig.clock(), fb);
    ASSERT_TRUE(ListMedium(core, Medium::Cf));
    const std::uint64_t free = core.Programmers().Current()->cf.free;
    ASSERT_GT(free, 0u);
    EXPECT_TRUE(core.StoreOnMedium(Medium::Cf, std::vector<std::uint8_t>(free, 0x5A), 0xFFFF));
    EXPECT_FALSE(fb.Said(msg::kNoSpace));
  }
}

// A project whose chain runs down (as a collate cut short by an earlier version left it) is
// straightened when the medium is opened, and still holds what it held.
TEST(VaultCollate, AChainThatRunsDownIsStraightenedWhenTheMediumOpens) {
  VirtualClock clock;
  auto sim = std::make_shared<sim::Simulator>(clock, std::vector{UnitOf(false, 0)});
  sim->RecordTraffic();
  std::vector<std::uint8_t> stored;
  {
    RecordingFeedback fb;
    VaultCore core(wirebus::SimLinkFactory(sim), clock, fb);
    ASSERT_TRUE(ListMedium(core, Medium::Flash));
    ASSERT_EQ(core.AddProject(testing::SampleImage("First", 1000, 1)), 1);
    ASSERT_EQ(core.AddProject(testing::SampleImage("Long", 200000, 2)), 1);
    std::uint16_t quantity = 0;
    ASSERT_TRUE(core.ReadProject(1, stored, quantity));
    // Its blocks 1, 2, 3, 4 go to 59, 2, 7, 8.
    MediumIo io(*core.Programmers().Current(), Medium::Flash, nullptr);
    FsTables t;
    ASSERT_EQ(io.Open(t), MediumIo::OpenResult::Ok);
    ASSERT_EQ(ChainOf(t, 1), (std::vector<int>{1, 2, 3, 4}));
    const std::vector<int> down{59, 2, 7, 8};
    FsTables next = t;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(t.header.BlockSize()));
    for (std::size_t i = 0; i < down.size(); ++i) {
      ASSERT_TRUE(io.ReadChainBytes(t.header, {static_cast<int>(i) + 1}, 0, block.data(), block.size()));
      if (down[i] != static_cast<int>(i) + 1) {
        ASSERT_TRUE(io.WriteBlock(t.header, down[i], block));
      }
      next.header.SetMap(static_cast<int>(i) + 1, kBlockFree);
    }
    for (std::size_t i = 0; i < down.size(); ++i)
      next.header.SetMap(down[i], i + 1 < down.size() ? static_cast<std::uint8_t>(down[i + 1]) : kChainEnd);
    next.slots.Set(1, down[0], 4);
    ASSERT_TRUE(io.Commit(t, next));
  }
  RecordingFeedback fb;
  fb.answer = false;
  VaultCore core(wirebus::SimLinkFactory(sim), clock, fb);
  ASSERT_TRUE(ListMedium(core, Medium::Flash));
  EXPECT_TRUE(fb.questions.empty());
  std::vector<std::uint8_t> now;
  std::uint16_t quantity = 0;
  ASSERT_TRUE(core.ReadProject(1, now, quantity));
  EXPECT_EQ(now, stored);
  core.Programmers().Clear();
  std::string problems;
  ASSERT_TRUE(Snapshot(sim, 0, Medium::Flash, true, &problems));
  EXPECT_EQ(problems, "");
}

// Every write of the FLASH's commands goes to the EEPROM tables or to the flash from 0x40000: what
// the firmware keeps below that, in the flash and in the rest of the EEPROM, stays as it was.
TEST(VaultMediaSpace, FlashCommandsWriteOnlyTheEepromTablesAndTheFlashFrom0x40000) {
  VirtualClock clock;
  auto sim = std::make_shared<sim::Simulator>(clock, std::vector{UnitOf(false, 0)});
  sim->RecordTraffic();
  sim::Unit& unit = sim->GetUnit(0);
  unit.UpdateState([](sim::UnitState& s) {
    std::vector<std::uint8_t> firmware(kDataStart);
    for (std::size_t i = 0; i < firmware.size(); ++i) firmware[i] = static_cast<std::uint8_t>(i * 31 + 7);
    s.flash.Program(0, firmware);
    s.eeprom.resize(sim::kEepromSize, 0xFF);
    for (std::size_t i = 0; i < s.eeprom.size(); ++i) s.eeprom[i] = static_cast<std::uint8_t>(i * 13 + 5);
  });
  const sim::UnitState was = unit.State();
  {
    RecordingFeedback fb;
    VaultCore core(wirebus::SimLinkFactory(sim), clock, fb);
    ASSERT_TRUE(ListMedium(core, Medium::Flash));  // formats, asked and agreed
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(core.AddProject(testing::SampleImage("P" + std::to_string(i), 30000 + 70000 * i, i)), 1);
    ASSERT_TRUE(core.DeleteSelectedProjects({1}));
    ASSERT_TRUE(core.CollateSelectedMedium(Medium::Flash));
    ASSERT_TRUE(core.FormatSelectedMedium(Medium::Flash));
  }
  auto writes = unit.StorageWrites();
  // The card, formatted when the media were listed, is a medium of its own.
  std::erase_if(writes, [](const auto& w) { return w.area == sim::StorageArea::Cf; });
  EXPECT_EQ(StrayWrite(Medium::Flash, writes), "");
  EXPECT_TRUE(std::any_of(writes.begin(), writes.end(), [](const auto& w) { return w.area == sim::StorageArea::Flash; }));
  const sim::UnitState now = unit.State();
  std::vector<std::uint8_t> below(kDataStart), belowWas(kDataStart);
  now.flash.Read(0, below);
  was.flash.Read(0, belowWas);
  EXPECT_TRUE(below == belowWas) << "the flash below 0x40000 changed";
  const MediumPlaces& p = PlacesOf(Medium::Flash);
  for (std::size_t a = 0; a < sim::kEepromSize; ++a) {
    const bool table = (a >= p.header && a < p.header + kHeaderSize) || (a >= p.slots && a < p.slots + kSlotTableSize) ||
                       (a >= p.quantity && a < p.quantity + p.quantityBytes);
    if (!table) {
      ASSERT_EQ(now.eeprom[a], was.eeprom[a]) << "EEPROM 0x" << std::hex << a;
    }
  }
}

}  // namespace
}  // namespace fb::vault
