// fusebay-sim when memory runs short: a state that loads may still be too large to copy, and no
// command ends on an uncaught allocation failure. This program caps what operator new hands out
// (heap_meter.h), as a process under a memory limit is capped, so it runs apart from the other
// tests.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <span>
#include <sstream>
#include <thread>

#include "base/testing/heap_meter.h"
#include "base/testing/test_folder.h"
#include "sim/core/simulator.h"
#include "tools/fusebay_sim/sim_tool.h"

namespace {

// While set, the text conversions' tables cannot be loaded: iconv_open fails as it does in a
// process that has no memory left to load them.
std::atomic<bool> conversionsOutOfMemory{false};

}  // namespace

extern "C" iconv_t iconv_open(const char* to, const char* from) {
  if (conversionsOutOfMemory) {
    errno = ENOMEM;
    return reinterpret_cast<iconv_t>(-1);
  }
  using Open = iconv_t (*)(const char*, const char*);
  static const auto next = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "iconv_open"));
  return next(to, from);
}

namespace fb::simtool {
namespace {

namespace fs = std::filesystem;

// What the unit's CF card holds: the bulk of its state. Its chip's code zone is as large, but
// holds one page written; its data zone is small.
constexpr std::size_t kCardBytes = std::size_t{16} << 20;

fs::path LargeCardFolder() {
  const fs::path folder = testing::FreshTestFolder("state");
  VirtualClock clock;
  sim::Simulator simulator(clock, folder);
  simulator.GetUnit(0).UpdateState([](sim::UnitState& s) {
    std::vector<std::uint8_t> bytes(kCardBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    s.cf.Write(0, bytes);
    s.socket.inserted = true;
    s.socket.zones[0].present = true;
    s.socket.zones[0].memory = sim::SparseMemory(kCardBytes, 0xFF, false);
    s.socket.zones[0].memory.Write(0x10, std::span(bytes).first(16));
    s.socket.zones[1].present = true;
    s.socket.zones[1].memory = sim::SparseMemory(0x1000, 0xFF, false);
    s.socket.zones[1].memory.Write(0, std::span(bytes).first(0x1000));
  });
  EXPECT_TRUE(simulator.GetUnit(0).FileProblem().empty());
  return folder;
}

// The tool's run with memory capped at what is in use plus allowance; it ends the process with
// the tool's status, having written what it said to stderr.
[[noreturn]] void RunCapped(const fs::path& folder, std::vector<std::string> args, std::size_t allowance) {
  args.insert(args.begin(), {"--state", folder.string()});
  std::ostringstream out, err;
  testing::CapHeap(testing::HeapInUse() + allowance);
  const int status = RunSimTool(args, out, err);
  testing::UncapHeap();
  std::cerr << err.str() << std::flush;
  std::_Exit(status);
}

// Listing the unit and dumping a zone of its chip look at the state where it is: memory for the
// state once, and for the zone dumped, is enough. A dump of a zone as large as what is left, and
// any command when the state cannot be loaded at all, says there is not enough memory and to close
// other programs and try again, and ends with its exit code, never on an uncaught exception.
TEST(SimToolMemory, NoCommandAbortsWhenMemoryRunsShort) {
  const fs::path folder = LargeCardFolder();
  const std::size_t once = kCardBytes + kCardBytes / 2;
  EXPECT_EXIT(RunCapped(folder, {"list"}, once), ::testing::ExitedWithCode(kExitDone), "");
  EXPECT_EXIT(RunCapped(folder, {"dump", "--zone", "1"}, once), ::testing::ExitedWithCode(kExitDone), "");
  // Either way what to do comes first: more memory may be all it takes.
  EXPECT_EXIT(RunCapped(folder, {"dump"}, once), ::testing::ExitedWithCode(kExitFailed),
              "not enough memory for this command.*close other programs and try again");
  EXPECT_EXIT(RunCapped(folder, {"list"}, kCardBytes / 2), ::testing::ExitedWithCode(kExitFailed),
              "not enough memory.*close other programs and try again, or, to start this programmer afresh");
}

// insert reads the chip's record through the text conversions; when they cannot get their memory
// it says there is not enough memory, not that the catalogue cannot be read, and changes nothing.
// Once memory is there again the same thread converts again.
TEST(SimToolMemory, InsertSaysWhenTheConversionsHaveNoMemory) {
  const fs::path folder = testing::FreshTestFolder("conversions");
  {
    VirtualClock clock;
    sim::Simulator simulator(clock, folder);
  }
  const std::vector<std::string> insert = {"--state", folder.string(), "insert", "AT24C02"};
  int status[2] = {};
  std::string said[2];
  // A thread of its own: each thread opens its own conversions at its first one.
  std::thread([&] {
    for (int i = 0; i < 2; ++i) {
      std::ostringstream out, err;
      conversionsOutOfMemory = i == 0;
      status[i] = RunSimTool(insert, out, err);
      said[i] = err.str() + out.str();
    }
    conversionsOutOfMemory = false;
  }).join();
  EXPECT_EQ(status[0], kExitFailed);
  EXPECT_NE(said[0].find("there is not enough memory"), std::string::npos) << said[0];
  EXPECT_EQ(said[0].find("cannot be read"), std::string::npos) << said[0];
  EXPECT_EQ(status[1], kExitDone) << said[1];
  EXPECT_NE(said[1].find("AT24C02 seated"), std::string::npos) << said[1];
}

}  // namespace
}  // namespace fb::simtool
