// Power cuts inside every write of the file system commands, on both media, single and gang:
// after a replug the medium lists without a question and holds what it held before the command
// or what the command leaves, never anything in between.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "fusebay/common/testing/test_folder.h"
#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::vault {
namespace {

using testing::RecordingFeedback;

enum class Op { Store, DeleteAndCollate, Collate, Format };

// One project as read back: its canonical layout, its quantity entry and (when asked) its blocks.
// A collate commits its moves in steps, so where the blocks lie is compared only between clean
// runs; what every project holds is compared after every cut.
using Project = std::tuple<std::vector<std::uint8_t>, std::uint16_t, std::vector<int>>;
using Medium_ = std::optional<std::vector<Project>>;  // nullopt: no file system

// The storage writes a unit took, in the order they came, in bytes (an erase counts its sector):
// EEPROM pieces by vendor request, programmer flash erases and writes, card writes.
std::vector<std::uint64_t> StorageWrites(sim::Unit& unit) {
  std::vector<sim::TrafficEntry> all = unit.Traffic(sim::kCommandPipe), vendor = unit.Traffic(sim::kVendorLog);
  all.insert(all.end(), vendor.begin(), vendor.end());
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
  std::vector<std::uint64_t> writes;
  for (const sim::TrafficEntry& e : all) {
    if (e.pipe == sim::kVendorLog) {
      if (e.out && e.request == frames::kEepromRequest) writes.push_back(static_cast<std::uint64_t>(e.requested));
      continue;
    }
    if (e.bytes.size() < sim::kPacketSize) continue;
    sim::Command cmd;
    std::copy_n(e.bytes.begin(), sim::kPacketSize, cmd.raw.begin());
    const bool flash = cmd.Code() == frames::kCmdProgrammerFlash;
    if (flash && cmd.HasDataPhase() && cmd.DataPipe() == frames::kDataOut)
      writes.push_back(cmd.ParamU32(0));
    else if (flash && !cmd.HasDataPhase() && cmd.Param(0) == frames::kFlashErase)
      writes.push_back(wirebus::EraseSectorSize(cmd.ParamU32(1)));
    else if (wirebus::MatchUndocumented(cmd.raw.data()) == wirebus::Undocumented::CardWrite)
      writes.push_back(cmd.ParamU32(0));
  }
  return writes;
}

sim::UnitConfig UnitOf(bool gang, int i) {
  sim::UnitConfig c = sim::UnitConfig::Named(gang ? "Briskcut V6600" : "Briskcut 3300U");
  c.unitText = std::string("CUT-") + static_cast<char>('A' + i);
  c.cfSectors = 8000;
  return c;
}

// What a unit's medium holds, read through a link of its own.
Medium_ Snapshot(const std::shared_ptr<sim::Simulator>& sim, int unit, Medium m, bool blocks) {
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
  std::vector<Project> projects;
  for (int s = 0; s < t.header.Files(); ++s) {
    std::vector<int> chain = ChainOf(t, s);
    std::vector<std::uint8_t> bytes(chain.size() * t.header.BlockSize());
    EXPECT_TRUE(io.ReadChainBytes(t.header, chain, 0, bytes.data(), bytes.size()));
    CProjectImage p;
    EXPECT_EQ(ParseProject(p, bytes, m == Medium::Cf ? OffsetUnit::Sectors : OffsetUnit::Bytes), 1);
    projects.emplace_back(BuildMediumImage(p, m), t.quantity.Get(s), blocks ? chain : std::vector<int>{});
  }
  return projects;
}

class PowerCut {
 public:
  PowerCut(Medium m, bool gang, Op op) : m_(m), gang_(gang), op_(op) {
    std::vector<sim::UnitConfig> units;
    for (int i = 0; i < (gang ? 2 : 1); ++i) units.push_back(UnitOf(gang, i));
    sim_ = std::make_shared<sim::Simulator>(clock_, units);
    dataWrite_ = m == Medium::Cf ? 15872 / 2 : 8192;
    Prepare();
    for (int i = 0; i < Units(); ++i) saved_.push_back(sim_->GetUnit(i).State());
    before_ = Snapshots();
    auto placedBefore = Snapshots(true);
    Run(-1, 0);
    after_ = Snapshots();
    EXPECT_NE(placedBefore, Snapshots(true));
  }

  void Prepare() {
    const Medium m = m_;
    RecordingFeedback fb;
    VaultCore core(wirebus::SimLinkFactory(sim_), clock_, fb);
    EXPECT_TRUE(core.SearchProgrammers());
    std::vector<std::string> rows;
    EXPECT_TRUE(core.ListMedia(rows));
    EXPECT_TRUE(core.ReadDirectory(m));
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

  std::vector<Medium_> Snapshots(bool blocks = false) {
    std::vector<Medium_> s;
    for (int i = 0; i < Units(); ++i) s.push_back(Snapshot(sim_, i, m_, blocks));
    return s;
  }

  // Restores the prepared units, arms a cut on one of them (unit -1: none), runs the command;
  // gives the storage writes each unit saw, in bytes (an erase counts its sector).
  std::vector<std::vector<std::uint64_t>> Run(int unit, std::int64_t cutAfter) {
    for (int i = 0; i < Units(); ++i) {
      sim::Unit& u = sim_->GetUnit(i);
      u.Replug();
      u.UpdateState([&](sim::UnitState& s) { s = saved_[static_cast<std::size_t>(i)]; });
      u.ArmFaults([&](sim::Faults& f) { f = sim::Faults{}; if (i == unit) f.storage.cutAfterByte = cutAfter; });
    }
    RecordingFeedback fb;
    VaultCore core(wirebus::SimLinkFactory(sim_), clock_, fb);
    EXPECT_TRUE(core.SearchProgrammers());
    std::vector<std::string> rows;
    EXPECT_TRUE(core.ListMedia(rows));
    EXPECT_TRUE(core.ReadDirectory(m_));
    for (int i = 0; i < Units(); ++i) sim_->GetUnit(i).ClearTraffic();
    CProjectImage p;
    EXPECT_EQ(ParseProject(p, testing::SampleImage("New", 40000, 9)), 1);
    switch (op_) {
      case Op::Store: (void)core.StoreOnMedium(m_, BuildMediumImage(p, m_), 9); break;
      case Op::DeleteAndCollate: (void)core.DeleteSelectedProjects({0}); break;
      case Op::Collate: (void)core.CollateSelectedMedium(m_); break;
      case Op::Format: (void)core.FormatSelectedMedium(m_); break;
    }
    core.Programmers().Clear();  // the links go before the units are looked at
    std::vector<std::vector<std::uint64_t>> writes(static_cast<std::size_t>(Units()));
    for (int i = 0; i < Units() && unit < 0; ++i) writes[static_cast<std::size_t>(i)] = StorageWrites(sim_->GetUnit(i));
    return writes;
  }

  // Cuts before the first, after the first, in the middle and before the last byte of every
  // table write of every unit; before the first and in the middle of every write of project data
  // (those are the writes of a block's size).
  void Matrix() {
    auto writes = Run(-1, 0);
    int runs = 0;
    for (int unit = 0; unit < Units(); ++unit) {
      std::set<std::int64_t> cuts;
      std::int64_t at = 0;
      for (std::uint64_t n : writes[static_cast<std::size_t>(unit)]) {
        const bool data = n >= dataWrite_;
        for (std::uint64_t k : {std::uint64_t{0}, std::uint64_t{1}, n / 2, n - 1})
          if (k < n && (!data || k == 0 || k == n / 2)) cuts.insert(at + static_cast<std::int64_t>(k));
        at += static_cast<std::int64_t>(n);
      }
      for (std::int64_t cut : cuts) {
        SCOPED_TRACE("unit " + std::to_string(unit) + " cut after byte " + std::to_string(cut));
        (void)Run(unit, cut);
        ASSERT_FALSE(sim_->GetUnit(unit).Plugged());
        Check();
        ++runs;
      }
    }
    EXPECT_GT(runs, 10);
  }

  // After a replug: the listing asks nothing, and each unit holds the before or the after state.
  void Check() {
    for (int i = 0; i < Units(); ++i) sim_->GetUnit(i).Replug();
    RecordingFeedback fb;
    fb.answer = false;
    VaultCore core(wirebus::SimLinkFactory(sim_), clock_, fb);
    ASSERT_TRUE(core.SearchProgrammers());
    std::vector<std::string> rows;
    ASSERT_TRUE(core.ListMedia(rows));
    ASSERT_TRUE(core.ReadDirectory(m_));
    EXPECT_TRUE(fb.questions.empty());
    core.Programmers().Clear();
    auto now = Snapshots();
    for (int i = 0; i < Units(); ++i) {
      const auto& s = now[static_cast<std::size_t>(i)];
      // A gang whose store failed on one unit is formatted on every unit (and the person told).
      const bool reset = gang_ && op_ == Op::Store && s && s->empty();
      EXPECT_TRUE(s == before_[static_cast<std::size_t>(i)] || s == after_[static_cast<std::size_t>(i)] || reset)
          << "unit " << i << " holds " << (s ? s->size() : 0) << " projects";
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
};

struct Scenario {
  const char* name;
  Op op;
};
constexpr Scenario kScenarios[] = {{"Store", Op::Store},
                                   {"DeleteAndCollate", Op::DeleteAndCollate},
                                   {"Collate", Op::Collate},
                                   {"Format", Op::Format}};

TEST(VaultPowerCut, FlashSingle) {
  for (const auto& s : kScenarios) {
    SCOPED_TRACE(s.name);
    PowerCut(Medium::Flash, false, s.op).Matrix();
  }
}
TEST(VaultPowerCut, CfSingle) {
  for (const auto& s : kScenarios) {
    SCOPED_TRACE(s.name);
    PowerCut(Medium::Cf, false, s.op).Matrix();
  }
}
TEST(VaultPowerCut, FlashGang) {
  for (const auto& s : kScenarios) {
    SCOPED_TRACE(s.name);
    PowerCut(Medium::Flash, true, s.op).Matrix();
  }
}
TEST(VaultPowerCut, CfGang) {
  for (const auto& s : kScenarios) {
    SCOPED_TRACE(s.name);
    PowerCut(Medium::Cf, true, s.op).Matrix();
  }
}

}  // namespace
}  // namespace fb::vault

namespace fb::vault {
namespace {

// The programmer is shared through a state folder: the cut happens in one program, and another
// program opening the same folder finds the medium whole.
TEST(VaultPowerCut, SecondProgramOnTheStateFolderReadsTheMediumBack) {
  const std::filesystem::path root = fb::testing::FreshTestFolder("power-cut");
  for (std::int64_t cut : {700, 1400, 2600}) {  // in the shadow copy, the state byte, the tables
    SCOPED_TRACE("cut after byte " + std::to_string(cut));
    const auto state = root / ("state-" + std::to_string(cut));
    VirtualClock clock;
    std::vector<Medium_> before, after;
    {
      auto simA = std::make_shared<sim::Simulator>(clock, state, std::vector{UnitOf(false, 0)});
      {
        RecordingFeedback fb;
        VaultCore core(wirebus::SimLinkFactory(simA, root / "locks"), clock, fb);
        ASSERT_TRUE(core.SearchProgrammers());
        std::vector<std::string> rows;
        ASSERT_TRUE(core.ListMedia(rows));
        ASSERT_TRUE(core.ReadDirectory(Medium::Cf));
        ASSERT_EQ(core.AddProject(testing::SampleImage("One", 5000, 1, 4)), 1);
        ASSERT_EQ(core.AddProject(testing::SampleImage("Two", 9000, 2)), 1);
      }
      before.push_back(Snapshot(simA, 0, Medium::Cf, false));
      RecordingFeedback fb;
      VaultCore core(wirebus::SimLinkFactory(simA, root / "locks"), clock, fb);
      ASSERT_TRUE(core.SearchProgrammers());
      std::vector<std::string> rows;
      ASSERT_TRUE(core.ListMedia(rows));
      ASSERT_TRUE(core.ReadDirectory(Medium::Cf));
      simA->GetUnit(0).ArmFaults([&](sim::Faults& f) { f.storage.cutAfterByte = cut; });
      EXPECT_FALSE(core.DeleteSelectedProjects({0}));
    }
    auto simB = std::make_shared<sim::Simulator>(clock, state);
    simB->GetUnit(0).Replug();
    RecordingFeedback fb;
    fb.answer = false;
    {
      VaultCore core(wirebus::SimLinkFactory(simB, root / "locks"), clock, fb);
      ASSERT_TRUE(core.SearchProgrammers());
      std::vector<std::string> rows;
      ASSERT_TRUE(core.ListMedia(rows));
      ASSERT_TRUE(core.ReadDirectory(Medium::Cf));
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
