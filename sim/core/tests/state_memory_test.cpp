// A state folder when memory runs short, or when a file would make it run short: what is read
// is bounded before it is held, and a save that cannot get its memory leaves the file it would
// have replaced. This program caps and measures what operator new hands out (heap_meter.h), so it
// runs apart from the other tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/testing/heap_meter.h"
#include "base/testing/test_folder.h"
#include "sim/core/simulator.h"

namespace fb::sim {
namespace {

namespace fs = std::filesystem;

// The message of the refusal to open the folder, or "" when it opened.
std::string Refusal(const fs::path& folder) {
  VirtualClock clock;
  try {
    Simulator sim(clock, folder);
  } catch (const fs::filesystem_error& e) {
    return e.what();
  }
  return {};
}

fs::path FolderWithAChip(const char* name) {
  const fs::path folder = testing::FreshTestFolder(name);
  VirtualClock clock;
  Simulator sim(clock, folder);
  sim.GetUnit(0).UpdateState([](UnitState& s) {
    s.socket.inserted = true;
    s.socket.zones[0].present = true;
    s.socket.zones[0].memory = SparseMemory(0x4000, 0xFF, false);
    s.socket.zones[0].memory.Write(0, std::vector<std::uint8_t>(0x4000, 0x5A));
  });
  return folder;
}

// A state file with more lines, or a longer line, than a state has, or a line of a key no state
// has, followed by the rest of the largest file a state may be, is refused for its lines as they
// are read: it never costs the memory of the whole file.
TEST(StateMemory, AFilePastTheLineBoundsCostsNoMoreThanTheBounds) {
  struct Row {
    const char* name;
    std::string added;
    const char* said;
  };
  const Row rows[] = {
      {"more lines than a state has", std::string(kStateBounds.lines, '\n'), "more lines than a state has"},
      {"a line longer than any a state has", "CfChunk0=", "a line longer than any a state has"},
      {"lines of a key no state has", "Padding=0\nPadding=1\n", "a key no state has (Padding)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path folder = FolderWithAChip("lines");
    std::ofstream(folder / "unit0.state", std::ios::binary | std::ios::app) << row.added;
    fs::resize_file(folder / "unit0.state", kMaxStateFileBytes);
    testing::ResetHeapPeak();
    const std::size_t before = testing::HeapInUse();
    const std::string refusal = Refusal(folder);
    EXPECT_NE(refusal.find(row.said), std::string::npos) << refusal;
    EXPECT_LT(testing::HeapPeak() - before, std::size_t{4} << 20) << "bytes held to refuse it";
  }
}

// However short memory runs while a change is saved, the state file is the last one saved whole
// or the new one whole, never one cut short: the save says it could not get its memory, and the
// next one writes the change.
TEST(StateMemory, ASaveShortOfMemoryNeverLeavesAStateCutShort) {
  const fs::path folder = FolderWithAChip("short");
  VirtualClock clock;
  Simulator sim(clock, folder);
  Unit& unit = sim.GetUnit(0);
  int failed = 0;
  for (std::size_t allowance = 0; allowance < 0x10000; allowance += 256) {
    SCOPED_TRACE(allowance);
    // The change itself takes nothing; the save after it runs under the cap.
    unit.UpdateState([&](UnitState& s) {
      s.led = static_cast<int>(allowance);
      testing::CapHeap(testing::HeapInUse() + allowance);
    });
    testing::UncapHeap();
    const std::string problem = unit.FileProblem();
    if (!problem.empty()) {
      ++failed;
      EXPECT_NE(problem.find("not enough memory"), std::string::npos) << problem;
    }
    ASSERT_EQ(Refusal(folder), "");
  }
  EXPECT_GT(failed, 0) << "some saves ran short";
  unit.UpdateState([](UnitState& s) { s.led = -1; });
  EXPECT_EQ(unit.FileProblem(), "");
  Simulator next(clock, folder);
  EXPECT_EQ(next.GetUnit(0).State().led, -1);
}

// A state whole on disk that cannot be read back for want of memory is refused as one that needs
// more memory than there is, which the start-up box says in its own words; the folder is kept.
TEST(StateMemory, AStateThatMemoryCannotHoldIsRefusedForMemory) {
  const fs::path folder = FolderWithAChip("no-memory");
  int refused = 0;
  for (std::size_t allowance = 0; allowance < 0x40000; allowance += 1024) {
    SCOPED_TRACE(allowance);
    VirtualClock clock;
    try {
      testing::CapHeap(testing::HeapInUse() + allowance);
      Simulator sim(clock, folder);
      testing::UncapHeap();
    } catch (const StateFolderRefused& e) {
      testing::UncapHeap();
      ++refused;
      EXPECT_EQ(e.Refusal().kind, StateRefusal::Kind::UnitFileTooLarge) << e.what();
    } catch (const std::bad_alloc&) {
      testing::UncapHeap();  // short before the state was read
    }
  }
  EXPECT_GT(refused, 0) << "no read back ran short";
  EXPECT_EQ(Refusal(folder), "") << "the state is kept";
}

}  // namespace
}  // namespace fb::sim
