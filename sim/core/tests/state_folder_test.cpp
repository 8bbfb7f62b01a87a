// A state folder shared by two simulator instances, as two programs share it: what a hostile
// neighbour, a coarse file system or a full disk can do to it.

#include <gtest/gtest.h>

#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/testing/scoped_process.h"
#include "base/testing/test_folder.h"
#include "sim/core/block_file.h"
#include "sim/core/simulator.h"

namespace fb::sim {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The saves the unit's state file has seen: the count its first line starts with.
std::uint64_t Saves(const fs::path& folder) {
  const std::string text = Slurp(folder / "unit0.state");
  const std::string key = "Generation=";
  return text.starts_with(key) ? std::stoull(text.substr(key.size())) : 0;
}

std::vector<fs::path> BlockFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".blocks") files.push_back(e.path());
  return files;
}

// A byte-wide chip of size bytes holding data, a card sector and a flash sector written.
void SeatChip(UnitState& s, const std::vector<std::uint8_t>& data) {
  s.socket = SocketState{};
  s.socket.inserted = true;
  s.socket.zones[0].present = true;
  s.socket.zones[0].memory = SparseMemory(static_cast<std::uint32_t>(data.size()), 0xFF, false);
  s.socket.zones[0].memory.Write(0, data);
}

std::vector<std::uint8_t> Pattern(std::size_t size, int seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(seed));
  return bytes;
}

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

TEST(StateFolder, SavesGoThroughPrivateTemporariesNeverThroughPlantedLinks) {
  const auto folder = testing::FreshTestFolder("state");
  const auto victim = testing::FreshTestFolder("home") / "bashrc";
  std::ofstream(victim) << "alias ls='ls -F'\n";
  // What a neighbour plants where a fixed temporary name would be.
  fs::create_symlink(victim, folder / "unit0.state.tmp");
  fs::create_symlink(victim, folder / ".unit0.state.tmp");

  VirtualClock clock;
  Simulator first(clock, folder);
  Simulator second(clock, folder);
  for (int i = 1; i <= 3; ++i) first.GetUnit(0).UpdateState([&](UnitState& s) { s.led = i; });
  EXPECT_EQ(second.GetUnit(0).State().led, 3);

  EXPECT_EQ(Slurp(victim), "alias ls='ls -F'\n");
  struct stat st {};
  ASSERT_EQ(::lstat((folder / "unit0.state").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the socket's secrets are the user's alone";
  EXPECT_EQ(Names(folder), (std::set<std::string>{"unit0.state", "unit0.lock", "units.lock",
                                                  "unit0.state.tmp", ".unit0.state.tmp"}));
}

TEST(StateFolder, FoldersOthersCanWriteOrOwnAreRefusedWithAMessage) {
  struct Row {
    const char* name;
    mode_t mode;
    bool otherOwner;
    const char* message;
  };
  const Row rows[] = {
      {"everyone", 0777, false, "can be written by other users"},
      {"group", 0775, false, "can be written by other users"},
      {"sticky-tmp", 01777, false, "can be written by other users"},
      {"someone-else", 0700, true, "belongs to another user"},
      {"private", 0700, false, ""},
      {"readable", 0755, false, ""},
  };
  for (const Row& row : rows) {
    const auto folder = testing::FreshTestFolder(row.name);
    ASSERT_EQ(::chmod(folder.c_str(), row.mode), 0);
    if (row.otherOwner && ::chown(folder.c_str(), 65534, 65534) != 0) continue;  // not root: no such case
    const std::string refusal = Refusal(folder);
    if (*row.message == 0) {
      EXPECT_EQ(refusal, "") << row.name;
      continue;
    }
    EXPECT_NE(refusal.find(row.message), std::string::npos) << row.name << ": " << refusal;
    EXPECT_FALSE(fs::exists(folder / "unit0.state")) << row.name;
  }
  // A missing folder is made private.
  const auto made = testing::FreshTestFolder("parent") / "new";
  EXPECT_EQ(Refusal(made), "");
  EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
  const auto file = testing::FreshTestFolder("file") / "plain";
  std::ofstream(file) << "x";
  EXPECT_NE(Refusal(file), "");
}

TEST(StateFolder, EveryChangeIsSeenWhateverTheFileTimesSay) {
  const auto folder = testing::FreshTestFolder("state");
  VirtualClock clock;
  Simulator first(clock, folder);
  Simulator second(clock, folder);
  const auto file = folder / "unit0.state";
  // A file system that keeps whole seconds shows every save of one second with the same time.
  const auto second0 = fs::last_write_time(file);
  int seen = 0;
  for (int i = 1; i <= 5; ++i) {
    first.GetUnit(0).UpdateState([&](UnitState& s) { s.led = i; });
    fs::last_write_time(file, second0);
    if (second.GetUnit(0).State().led == i) ++seen;
    // And back: the second program's change reaches the first.
    second.GetUnit(0).UpdateState([&](UnitState& s) { s.buzzCount = i; });
    fs::last_write_time(file, second0);
    if (first.GetUnit(0).State().buzzCount == i) ++seen;
  }
  EXPECT_EQ(seen, 10);
}

TEST(StateFolder, AFullDiskIsReportedAndLeavesNoTemporaryBehind) {
  const auto folder = testing::FreshTestFolder("state");
  VirtualClock clock;
  Simulator first(clock, folder);
  Simulator second(clock, folder);
  const std::set<std::string> files = Names(folder);
  const std::string before = Slurp(folder / "unit0.state");

  std::string problem;
  {
    testing::FullDisk full(4096);
    first.GetUnit(0).UpdateState([](UnitState& s) { s.led = 7; });
    problem = first.GetUnit(0).FileProblem();
  }

  EXPECT_NE(problem.find("cannot write"), std::string::npos) << problem;
  EXPECT_EQ(Names(folder), files) << "no temporary file is left";
  EXPECT_EQ(Slurp(folder / "unit0.state"), before);
  EXPECT_EQ(second.GetUnit(0).State().led, 0);
  // With room again the change is not lost: the next save carries it.
  first.GetUnit(0).UpdateState([](UnitState& s) { s.overcurrent = 1; });
  EXPECT_EQ(first.GetUnit(0).FileProblem(), "");
  const UnitState seen = second.GetUnit(0).State();
  EXPECT_EQ(seen.led, 7);
  EXPECT_EQ(seen.overcurrent, 1);
}

TEST(StateFolder, StateFilesThatAreNotRegularOrAreHugeAreRefused) {
  struct Row {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* message;
  };
  const Row rows[] = {
      {"fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "not a regular file"},
      {"huge",
       [](const fs::path& f) {
         std::ofstream(f) << "ModelName=Briskcut 3300U\n";
         fs::resize_file(f, kMaxStateFileBytes + 1);
       },
       "larger than a state file"},
      {"link", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "symbolic link"},
      {"folder", [](const fs::path& f) { fs::create_directory(f); }, "not a regular file"},
  };
  for (const Row& row : rows) {
    const auto folder = testing::FreshTestFolder(row.name);
    row.make(folder / "unit0.state");
    const std::string refusal = Refusal(folder);
    EXPECT_NE(refusal.find(row.message), std::string::npos) << row.name << ": " << refusal;
  }

  // A running program whose file turns into a FIFO carries on with what it has.
  const auto folder = testing::FreshTestFolder("running");
  VirtualClock clock;
  Simulator first(clock, folder);
  first.GetUnit(0).UpdateState([](UnitState& s) { s.led = 3; });
  fs::remove(folder / "unit0.state");
  ASSERT_EQ(::mkfifo((folder / "unit0.state").c_str(), 0600), 0);
  EXPECT_EQ(first.GetUnit(0).State().led, 3);
}

TEST(StateFolder, FaultsAndThePlugTravelWithTheFile) {
  const auto folder = testing::FreshTestFolder("state");
  VirtualClock clock;
  Simulator first(clock, folder);
  Simulator second(clock, folder);
  second.GetUnit(0).ArmFaults([](Faults& f) {
    f.unplugAtTransfer = 2;
    f.override = {0x21, 0xE1, 1};
    f.noChip = true;
  });
  EXPECT_EQ(first.GetUnit(0).CurrentFaults(), second.GetUnit(0).CurrentFaults());
  // The first program's transfers count the fault down; the second sees the unit go.
  auto token = *first.GetUnit(0).Open();
  std::uint8_t buffer[64] = {};
  first.GetUnit(0).Read(token, kStatusPipe, buffer, 64, 0);
  EXPECT_EQ(second.GetUnit(0).CurrentFaults().unplugAtTransfer, 1);
  EXPECT_EQ(first.GetUnit(0).Read(token, kStatusPipe, buffer, 64, 0), kSimNoDevice);
  EXPECT_TRUE(second.AttachedUnits().empty());
  second.GetUnit(0).Replug();
  EXPECT_EQ(first.AttachedUnits().size(), 1u);
  EXPECT_EQ(first.GetUnit(0).CurrentFaults(), Faults{});
  EXPECT_FALSE(first.GetUnit(0).Open() == std::nullopt);
}

// A save writes what changed since the last one: the chip, the card and the flash go to the
// unit's block file, once, and the state file names them; another program reads them back.
TEST(StateFolder, ASaveWritesWhatChangedAndTheStateFileNeverHoldsTheChip) {
  const auto folder = testing::FreshTestFolder("state");
  VirtualClock clock;
  Simulator first(clock, folder);
  Simulator second(clock, folder);
  Unit& unit = first.GetUnit(0);
  constexpr std::size_t kChip = 1 << 20;
  unit.UpdateState([&](UnitState& s) {
    SeatChip(s, Pattern(kChip, 0));
    s.cf.Write(CfCard::kChunk * 3, Pattern(700, 1));
    s.flash.Program(0x30000, Pattern(300, 2));
  });
  std::vector<fs::path> files = BlockFiles(folder);
  ASSERT_EQ(files.size(), 1u);
  const auto whole = fs::file_size(files[0]);
  EXPECT_GE(whole, kChip + CfCard::kChunk + ProgrammerFlash::kSectorSize);
  EXPECT_LT(fs::file_size(folder / "unit0.state"), 256u * 1024) << "the chip is not in the state file";

  // One byte more: one page more, whatever the chip's size.
  unit.UpdateState([](UnitState& s) { s.socket.zones[0].memory.Set(0x12345, 0x00); });
  EXPECT_EQ(fs::file_size(files[0]), whole + SparseMemory::kPageSize);
  UnitState seen = second.GetUnit(0).State();
  EXPECT_EQ(seen.socket, unit.State().socket);
  EXPECT_EQ(seen.cf, unit.State().cf);
  EXPECT_EQ(seen.flash, unit.State().flash);
  // The other program's own save names the same blocks: nothing is written again.
  second.GetUnit(0).UpdateState([](UnitState& s) { s.led = 2; });
  EXPECT_EQ(fs::file_size(files[0]), whole + SparseMemory::kPageSize);

  // Programmed over and over, the chip moves to a fresh block file once the old one holds mostly
  // blocks no state names; the old one goes.
  for (int i = 1; i <= 64; ++i) unit.UpdateState([&](UnitState& s) { s.socket.zones[0].memory.Write(0, Pattern(kChip, i)); });
  files = BlockFiles(folder);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_LT(fs::file_size(files[0]), 48u << 20);
  seen = second.GetUnit(0).State();
  std::vector<std::uint8_t> chip(kChip);
  seen.socket.zones[0].memory.Read(0, chip);
  EXPECT_EQ(chip, Pattern(kChip, 64));
  EXPECT_EQ(seen.cf, unit.State().cf);
  EXPECT_EQ(seen.led, 2);

  // A chip taken out leaves no blocks behind.
  unit.UpdateState([](UnitState& s) {
    s.socket = SocketState{};
    s.cf = CfCard{};
    s.flash = ProgrammerFlash{};
  });
  EXPECT_TRUE(BlockFiles(folder).empty());
  EXPECT_FALSE(second.GetUnit(0).State().socket.inserted);
}

// The state file and the block files beside it, byte for byte.
std::map<std::string, std::string> StateFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() != ".lock") files[e.path().filename().string()] = Slurp(e.path());
  return files;
}

// A block file that is damaged, cut short or not the one its state file names, and state lines
// that name no block in it or that are no state's, are refused whole: a program that reads it
// keeps what it had, and one that opens the folder is refused with a message that names the file
// and how to start afresh, and leaves the folder as it found it.
TEST(StateFolder, ADamagedBlockFileIsRefusedAndNothingOfItIsTaken) {
  auto blocks = [](const fs::path& folder) { return BlockFiles(folder).at(0); };
  auto flip = [](const fs::path& file, std::streamoff at) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(at);
    const char c = static_cast<char>(f.get() ^ 0xFF);
    f.seekp(at);
    f.put(c);
  };
  // The state file with its first block line's value replaced, or with the line naming its
  // block file dropped.
  auto editState = [](const fs::path& folder, const std::string& value) {
    std::string text = Slurp(folder / "unit0.state");
    const std::size_t at = value.empty() ? text.find("BlockFile=") : text.find("=@") + 1;
    text.replace(at, text.find('\n', at) - at, value);
    std::ofstream(folder / "unit0.state", std::ios::binary | std::ios::trunc) << text;
  };
  struct Row {
    const char* name;
    std::function<void(const fs::path&)> damage;
    const char* said;
  };
  const Row rows[] = {
      {"cut-short", [&](const fs::path& f) { fs::resize_file(blocks(f), fs::file_size(blocks(f)) / 2); },
       "does not hold a block its state names"},
      {"no-header", [&](const fs::path& f) { fs::resize_file(blocks(f), 10); }, "not the block file its state names"},
      {"other-mark", [&](const fs::path& f) { flip(blocks(f), 0); }, "not the block file its state names"},
      {"other-tag", [&](const fs::path& f) { flip(blocks(f), 15); }, "not the block file its state names"},
      {"missing", [&](const fs::path& f) { fs::remove(blocks(f)); }, ".blocks"},
      {"offset-past-end", [&](const fs::path& f) { editState(f, "@18446744073709551615"); }, "does not hold a block"},
      {"offset-in-header", [&](const fs::path& f) { editState(f, "@3"); }, "does not hold a block"},
      {"offset-not-a-number", [&](const fs::path& f) { editState(f, "@12x"); }, "not a state file"},
      {"no-block-file-named", [&](const fs::path& f) { editState(f, ""); }, "names blocks but no block file"},
      {"not-a-state", [](const fs::path& f) { std::ofstream(f / "unit0.state", std::ios::trunc) << "Generation=9 x\n"; },
       "not a state file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto folder = testing::FreshTestFolder(row.name);
    VirtualClock clock;
    Simulator first(clock, folder);
    Simulator second(clock, folder);
    first.GetUnit(0).UpdateState([](UnitState& s) { SeatChip(s, Pattern(0x10000, 1)); });
    ASSERT_TRUE(second.GetUnit(0).State().socket.inserted);
    first.GetUnit(0).UpdateState([](UnitState& s) { s.socket.zones[0].memory.Write(0, Pattern(0x10000, 2)); });
    row.damage(folder);
    const auto found = StateFiles(folder);

    std::vector<std::uint8_t> chip(0x10000);
    second.GetUnit(0).State().socket.zones[0].memory.Read(0, chip);
    EXPECT_EQ(chip, Pattern(0x10000, 1)) << "the state read before is kept";
    EXPECT_NE(second.GetUnit(0).FileProblem().find(row.said), std::string::npos) << second.GetUnit(0).FileProblem();
    const std::string refusal = Refusal(folder);
    EXPECT_NE(refusal.find(row.said), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("unit0.state"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("to start this programmer afresh, remove unit0.state"), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find("Invalid argument"), std::string::npos) << "no error code that is not the reason: " << refusal;
    EXPECT_EQ(StateFiles(folder), found) << "the folder is left as it was found";
  }
}

// Names each block at the next place of a block file without writing it there: the state a save
// of these blocks writes, with a block file that stays sparse.
class SparsePlaces final : public BlockWriter {
 public:
  explicit SparsePlaces(std::uint64_t first) : next_(first) {}
  std::string Keep(const MemoryBlock& block) override {
    const std::uint64_t at = next_;
    next_ += block.Bytes().size();
    return "@" + std::to_string(at);
  }
  std::uint64_t End() const { return next_; }

 private:
  std::uint64_t next_;
};

// The unit's state file naming what state holds, its blocks in a sparse block file that holds
// whatever another writer first put there and room for them all.
void WriteSparseState(const fs::path& folder, const UnitState& state) {
  BlockFileWriter first(folder, "unit0", 0);
  const MemoryBlock page(std::vector<std::uint8_t>(SparseMemory::kPageSize, 0xFF));
  first.Keep(page);
  ASSERT_TRUE(first.Finish(nullptr));
  SparsePlaces places(first.FileBytes());
  std::string text = "Generation=1 0\n" + SaveUnitRecord(state, Faults{}, true, places);
  text += std::string(kBlockFileKey) + "=" + BlockTagText(first.Tag()) + "\n";
  fs::resize_file(BlockFilePath(folder, "unit0", first.Tag()), places.End());
  std::ofstream(folder / "unit0.state", std::ios::binary | std::ios::trunc) << text;
}

// What a state file names is bounded before it costs memory: each block once, no more blocks
// than the block file holds, zones no larger than a chip's, a chip no larger than a socket holds,
// a card no larger than a unit's, no more lines and blocks than a state holds, the blocks counted
// before one is read, the lines counted while the file is read, and each value no longer than
// what it carries.
TEST(StateFolder, StateLinesPastTheirBoundsAreRefused) {
  // The state file with a line's value replaced, or a line added.
  auto edit = [](const fs::path& folder, const std::string& key, const std::string& value) {
    std::string text = Slurp(folder / "unit0.state");
    const std::size_t line = text.find("\n" + key + "=");
    if (line == std::string::npos) {
      text += key + "=" + value + "\n";
    } else {
      const std::size_t at = line + key.size() + 2;
      text.replace(at, text.find('\n', at) - at, value);
    }
    std::ofstream(folder / "unit0.state", std::ios::binary | std::ios::trunc) << text;
  };
  auto valueOf = [](const fs::path& folder, const std::string& key) {
    const std::string text = Slurp(folder / "unit0.state");
    const std::size_t at = text.find("\n" + key + "=") + key.size() + 2;
    return text.substr(at, text.find('\n', at) - at);
  };
  // The state file with text added, then grown to the largest file a state may be (sparse: what
  // is read of it reads as zeros, a line without end).
  auto append = [](const fs::path& folder, const std::string& text) {
    std::ofstream(folder / "unit0.state", std::ios::binary | std::ios::app) << text;
    fs::resize_file(folder / "unit0.state", kMaxStateFileBytes);
  };
  const std::string zone = "0," + std::to_string(kLargestZoneBytes) + ",0,FF";
  struct Row {
    std::string name;
    std::function<void(const fs::path&)> change;
    std::string said;
  };
  std::vector<Row> rows = {
      {"a page named twice", [&](const fs::path& f) { edit(f, "SocketZone0.Page1", valueOf(f, "SocketZone0.Page0")); },
       "names the block at 16 twice"},
      // Each place its own and inside the file, but a card chunk over the pages.
      {"blocks past what the file holds", [&](const fs::path& f) { edit(f, "CfChunk0", "@20"); },
       "names more blocks than the file holds"},
      {"a zone of 4 GiB", [&](const fs::path& f) { edit(f, "SocketZone0", "0,4294967295,0,FF"); },
       "a zone of 4294967295 bytes"},
      {"a zone larger than any chip's",
       [&](const fs::path& f) { edit(f, "SocketZone0", "0," + std::to_string(kLargestZoneBytes + 1) + ",0,FF"); },
       "larger than any chip takes"},
      // Each zone as large as a chip's may be, three of them more than a socket holds.
      {"a chip of three of the largest zones",
       [&](const fs::path& f) {
         for (const char* key : {"SocketZone0", "SocketZone1", "SocketZone2"}) edit(f, key, zone);
       },
       "more than a simulated socket holds"},
      {"a card of 2 TiB", [&](const fs::path& f) { edit(f, "CfSectors", "4294967295"); },
       "a CF card of 4294967295 sectors, more than a simulated programmer's card holds"},
      {"a card of 1,200,000 sectors", [&](const fs::path& f) { edit(f, "CfSectors", "1200000"); },
       "a CF card of 1200000 sectors"},
      {"a card a sector larger than a unit's",
       [&](const fs::path& f) { edit(f, "CfSectors", std::to_string(kStateBounds.cardSectors + 1)); },
       "more than a simulated programmer's card holds (at most " + std::to_string(kStateBounds.cardSectors) + ")"},
      // Short lines, each its own key of a kind a state has: a small file that would cost a map
      // entry a line. Then the rest of a file as large as a state file may be, which is never read.
      {"more lines than a state has",
       [&](const fs::path& f) {
         std::string lines;
         for (std::size_t i = 0; i < kStateBounds.lines; ++i) lines += "CfChunk" + std::to_string(i) + "=\n";
         append(f, lines);
       },
       "more lines than a state has"},
      // A line of a key no state has, or a key a second time, is refused where it stands: the
      // lines after it (a file padded with such lines) are never read.
      {"a key no state has", [&](const fs::path& f) { append(f, "Padding=0\nPadding1=0\n"); },
       "a key no state has (Padding)"},
      {"a key a second time", [&](const fs::path& f) { append(f, "Led=0\n"); }, ": the key Led a second time"},
      {"a line that is no key=value", [&](const fs::path& f) { append(f, "Padding\n"); }, "is no key=value line"},
      // Blocks named past the memory that holds them.
      {"a flash sector past the flash", [&](const fs::path& f) { edit(f, "FlashSector.64", "@16"); },
       "FlashSector.64: a block past the programmer's flash (its blocks are 0 to 63)"},
      {"a card chunk past the card",
       [&](const fs::path& f) {
         edit(f, "CfSectors", "256");
         edit(f, "CfChunk2", "@16");
       },
       "CfChunk2: a block past the CF card of 256 sectors (its blocks are 0 to 1)"},
      {"a zone page past the zone", [&](const fs::path& f) { edit(f, "SocketZone0.Page18", "@16"); },
       "SocketZone0.Page18: a block past zone 0 of 73728 bytes (its blocks are 0 to 17)"},
      {"a line longer than any a state has", [&](const fs::path& f) { append(f, "CfChunk0="); },
       "a line longer than any a state has"},
      // Every chunk of the largest card, and one more, each in its own place of a block file
      // grown sparse to hold them.
      {"more blocks than a state holds",
       [&](const fs::path& f) {
         edit(f, "CfSectors", std::to_string(kStateBounds.cardSectors));
         const fs::path blocks = BlockFiles(f).at(0);
         const std::uint64_t start = fs::file_size(blocks);
         const std::uint64_t chunks = kStateBounds.blockBytes / CfCard::kChunk + 1;
         std::ofstream out(f / "unit0.state", std::ios::binary | std::ios::app);
         for (std::uint64_t i = 0; i < chunks; ++i) out << "CfChunk" << i << "=@" << start + i * CfCard::kChunk << "\n";
         fs::resize_file(blocks, start + chunks * CfCard::kChunk);
       },
       "bytes of blocks, more than a state holds"},
  };
  // Each single value one byte longer than what it carries.
  const struct {
    const char* key;
    std::size_t bytes;
    bool hex;
  } values[] = {
      {"ModelName", 55, false},     {"BootName", 55, false},       {"UnitText", 55, false},
      {"VersionBlock", 128, true},  {"Board", 2, true},            {"Ram", kControllerRamSize, true},
      {"Eeprom", kEepromSize, true}, {"AlgorithmCode", 0xFFFF, true}, {"BlockLoad", 0xFFFF, true},
      {"PowerPinBlock", 55, true},  {"ChipParams", 0xFFFF, true},  {"PowerOnData", 0xFFFF, true},
      {"SocketName", 255, false},   {"SocketFamily", 255, false},  {"SocketReadMethod", 255, false},
      {"SocketId", 56, true},       {"SocketSecret", 56, true},    {"PinsLifted", 576, false},
      {"PinsExtra", 576, false},
  };
  for (const auto& v : values)
    rows.push_back({std::string("a value longer than ") + v.key + " carries",
                    [&edit, v](const fs::path& f) { edit(f, v.key, std::string((v.bytes + 1) * (v.hex ? 2 : 1), '1')); },
                    std::string(v.key) + ": a value of " + std::to_string(v.bytes + 1) + " bytes, more than it carries"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto folder = testing::FreshTestFolder("bounds");
    {
      VirtualClock clock;
      Simulator sim(clock, folder);
      sim.GetUnit(0).UpdateState([](UnitState& s) { SeatChip(s, Pattern(0x12000, 3)); });
    }
    row.change(folder);
    const std::string refusal = Refusal(folder);
    EXPECT_NE(refusal.find(row.said), std::string::npos) << refusal;
  }
  // The largest zones and card there may be still load, as do values as long as they carry.
  const auto folder = testing::FreshTestFolder("largest");
  VirtualClock clock;
  Simulator first(clock, folder);
  first.GetUnit(0).UpdateState([](UnitState& s) {
    SeatChip(s, Pattern(0x1000, 4));
    s.socket.zones[0].memory = SparseMemory(kLargestZoneBytes, 0xFF, false);
    s.socket.zones[0].memory.Write(kLargestZoneBytes - 3, Pattern(3, 5));
    s.socket.zones[1].present = true;
    s.socket.zones[1].memory = SparseMemory(kLargestZoneBytes / 32, 0xFF, false);
    s.cf.sectors = kStateBounds.cardSectors;
    s.cf.Write(std::uint64_t{kStateBounds.cardSectors - 1} * CfCard::kSector, Pattern(512, 6));
    s.unitText = std::string(55, 'U');
    s.algorithmCode = Pattern(0xFFFF, 7);
  });
  EXPECT_EQ(first.GetUnit(0).FileProblem(), "");
  Simulator second(clock, folder);
  EXPECT_EQ(second.GetUnit(0).State().socket, first.GetUnit(0).State().socket);
  EXPECT_EQ(second.GetUnit(0).State().cf, first.GetUnit(0).State().cf);
  EXPECT_EQ(second.GetUnit(0).State().algorithmCode, Pattern(0xFFFF, 7));

  // The most a state the program writes holds still loads: the largest chip of the catalogue (a
  // 1 Gbit NAND flash and its spare area) and the programmer's flash written whole, and a full card of
  // the size units are made with.
  const auto most = testing::FreshTestFolder("most");
  UnitState full = UnitState::FromConfig(UnitConfig{});
  const std::vector<std::uint8_t> page(SparseMemory::kPageSize), sector(ProgrammerFlash::kSectorSize);
  full.socket.inserted = true;
  const std::uint32_t sizes[2] = {kLargestZoneBytes, kLargestZoneBytes / 32};
  for (std::size_t k = 0; k < 2; ++k) {
    full.socket.zones[k].present = true;
    full.socket.zones[k].memory = SparseMemory(sizes[k], 0xFF, false);
    for (std::uint32_t i = 0; i < sizes[k] / SparseMemory::kPageSize; ++i)
      ASSERT_TRUE(full.socket.zones[k].memory.RestorePage(i, MemoryBlock(page)));
  }
  for (std::uint32_t i = 0; i < ProgrammerFlash::kSize / ProgrammerFlash::kSectorSize; ++i)
    ASSERT_TRUE(full.flash.RestoreSector(i, MemoryBlock(sector)));
  const std::vector<std::uint8_t> chunk(CfCard::kChunk, 0x5A);
  for (std::uint64_t at = 0; at < std::uint64_t{CfCard::kDefaultSectors} * CfCard::kSector; at += chunk.size())
    full.cf.Write(at, chunk);
  WriteSparseState(most, full);
  full = UnitState{};
  Simulator third(clock, most);
  EXPECT_EQ(third.GetUnit(0).FileProblem(), "");
  third.GetUnit(0).ViewState([](const UnitState& s) {
    EXPECT_EQ(s.socket.zones[0].memory.Pages().size(), kLargestZoneBytes / SparseMemory::kPageSize);
    EXPECT_EQ(s.socket.zones[1].memory.Pages().size(), kLargestZoneBytes / 32 / SparseMemory::kPageSize);
    EXPECT_EQ(s.flash.Sectors().size(), ProgrammerFlash::kSize / ProgrammerFlash::kSectorSize);
  });
}

// A change past a bound is never saved, so that no save leaves a state the next load refuses:
// the unit says why, and the folder still loads as it was saved last. A unit that would pass one
// is not added.
TEST(StateFolder, AStatePastABoundIsNotSavedAndTheFolderStillLoads) {
  struct Row {
    const char* name;
    std::function<void(UnitState&)> change;
    const char* said;
  };
  const Row rows[] = {
      {"a chip of three of the largest zones",
       [](UnitState& s) {
         for (std::size_t k = 0; k < 3; ++k) {
           s.socket.zones[k].present = true;
           s.socket.zones[k].memory = SparseMemory(kLargestZoneBytes, 0xFF, false);
         }
       },
       "more than a simulated socket holds"},
      {"a card of 1,200,000 sectors", [](UnitState& s) { s.cf.sectors = 1200000; },
       "a CF card of 1200000 sectors, more than a simulated programmer's card holds"},
      {"a unit text of 1 MiB", [](UnitState& s) { s.unitText.assign(1 << 20, 'U'); },
       "UnitText: a value of 1048576 bytes, more than it carries (at most 55)"},
      {"a code block longer than a data phase carries", [](UnitState& s) { s.algorithmCode.assign(0x10000, 0x5A); },
       "AlgorithmCode: a value of 65536 bytes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto folder = testing::FreshTestFolder("unsaved");
    VirtualClock clock;
    Simulator sim(clock, folder);
    sim.GetUnit(0).UpdateState([](UnitState& s) { SeatChip(s, Pattern(0x2000, 8)); });
    const UnitState saved = sim.GetUnit(0).State();
    sim.GetUnit(0).UpdateState(row.change);
    EXPECT_NE(sim.GetUnit(0).FileProblem().find(row.said), std::string::npos) << sim.GetUnit(0).FileProblem();
    EXPECT_EQ(Refusal(folder), "");
    Simulator next(clock, folder);
    EXPECT_EQ(next.GetUnit(0).State().socket, saved.socket);
    EXPECT_EQ(next.GetUnit(0).State().cf, saved.cf);
    EXPECT_EQ(next.GetUnit(0).State().unitText, saved.unitText);
  }
  const auto folder = testing::FreshTestFolder("added");
  VirtualClock clock;
  Simulator sim(clock, folder);
  UnitConfig large;
  large.cfSectors = kStateBounds.cardSectors + 1;
  std::string why;
  EXPECT_EQ(sim.AddUnit(large, &why), nullptr);
  EXPECT_NE(why.find("more than a simulated programmer's card holds"), std::string::npos) << why;
  EXPECT_EQ(sim.UnitCount(), 1);
  large.cfSectors = kStateBounds.cardSectors;
  EXPECT_NE(sim.AddUnit(large, &why), nullptr) << why;
  EXPECT_EQ(Refusal(folder), "");
}

// The bounds follow from one another: the largest state they let through (the largest chip, the
// programmer's flash and the largest card written whole, each value as long as it carries) saves
// and loads again whole, and one byte, block or line more of anything is refused by the save and
// by the load alike. Small bounds, made as the program's are, keep the state small.
TEST(StateFolder, TheLargestStateTheBoundsLetThroughLoadsAndAnyMoreIsRefused) {
  const StateBounds bounds = DeriveStateBounds(0x10000, std::uint64_t{8} << 20);
  ASSERT_GT(bounds.cardSectors, 0u);
  UnitState full = UnitState::FromConfig(UnitConfig{});
  full.socket.inserted = true;
  const std::uint32_t sizes[2] = {bounds.zoneBytes, bounds.zoneBytes / 32};
  for (std::size_t k = 0; k < 2; ++k) {
    full.socket.zones[k].present = true;
    full.socket.zones[k].memory = SparseMemory(sizes[k], 0xFF, false);
    full.socket.zones[k].memory.Write(0, Pattern(sizes[k], static_cast<int>(k)));
  }
  const std::vector<std::uint8_t> flash = Pattern(ProgrammerFlash::kSize, 2);
  full.flash.Program(0, flash);
  full.cf.sectors = bounds.cardSectors;
  full.cf.Write(0, Pattern(std::size_t{bounds.cardSectors} * CfCard::kSector, 3));
  full.modelName = full.unitText = std::string(55, 'M');
  full.algorithmCode = full.blockLoad = full.chipParams = full.powerOnData = Pattern(0xFFFF, 4);
  full.socket.name = std::string(255, 'N');
  full.socket.id = full.socket.secret = Pattern(56, 5);
  full.pins.lifted.assign(48, 48);
  ASSERT_EQ(StateBoundProblem(full, bounds), "");

  const auto folder = testing::FreshTestFolder("derived");
  auto save = [&](const UnitState& state) {
    BlockFileWriter blocks(folder, "unit0", 0);
    std::string text = SaveUnitRecord(state, Faults{}, true, blocks);
    EXPECT_TRUE(blocks.Finish(nullptr));
    return std::make_pair(text, blocks.Tag());
  };
  auto load = [&](const std::pair<std::string, std::uint64_t>& saved, std::string* why) {
    BlockFileReader blocks(folder, "unit0", saved.second);
    return LoadUnitRecord(saved.first, blocks, why, bounds);
  };
  const auto saved = save(full);
  std::string why;
  const std::optional<UnitRecord> back = load(saved, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->state.socket, full.socket);
  EXPECT_EQ(back->state.flash, full.flash);
  EXPECT_EQ(back->state.cf, full.cf);
  EXPECT_EQ(back->state.unitText, full.unitText);
  EXPECT_EQ(back->state.pins, full.pins);

  struct Row {
    const char* name;
    std::function<void(UnitState&)> change;
    const char* said;
  };
  const Row rows[] = {
      {"a byte more in a zone",
       [&](UnitState& s) { s.socket.zones[0].memory = SparseMemory(bounds.zoneBytes + 1, 0xFF, false); },
       "larger than any chip takes"},
      {"a page more in the chip",
       [](UnitState& s) {
         s.socket.zones[2].present = true;
         s.socket.zones[2].memory = SparseMemory(1, 0xFF, false);
       },
       "more than a simulated socket holds"},
      {"a sector more on the card", [](UnitState& s) { ++s.cf.sectors; }, "more than a simulated programmer's card holds"},
      {"a byte more in a value", [](UnitState& s) { s.unitText += 'U'; }, "UnitText: a value of 56 bytes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UnitState more = full;
    row.change(more);
    EXPECT_NE(StateBoundProblem(more, bounds).find(row.said), std::string::npos) << StateBoundProblem(more, bounds);
    EXPECT_FALSE(load(save(more), &why));
    EXPECT_NE(why.find(row.said), std::string::npos) << why;
  }
  // A block and a line more than the bounds let, named in the text of the largest state.
  auto named = saved;
  named.first += "CfChunk" + std::to_string(bounds.cardSectors * CfCard::kSector / CfCard::kChunk) + "=@16\n";
  EXPECT_FALSE(load(named, &why));
  EXPECT_NE(why.find("bytes of blocks, more than a state holds"), std::string::npos) << why;
  named = saved;
  const auto lines = static_cast<std::size_t>(std::count(named.first.begin(), named.first.end(), '\n'));
  for (std::size_t i = lines; i <= bounds.lines; ++i) named.first += "FlashSector." + std::to_string(i) + "=\n";
  EXPECT_FALSE(load(named, &why));
  EXPECT_NE(why.find("more lines than a state has"), std::string::npos) << why;
}

// A save that fails (a full disk) leaves the block file as it was before the save, whether the
// blocks or the state file could not be written; the next save writes the blocks again.
TEST(StateFolder, AFailedSaveLeavesTheBlockFileAsItWas) {
  struct Row {
    const char* name;
    std::size_t chip;   // bytes seated before
    std::size_t pages;  // pages the failed save changes
    std::size_t room;   // bytes the block file may grow by
    bool stateCutOff;   // the blocks fit, the state file does not
  };
  const Row rows[] = {
      {"blocks cut off", 0x10000, 6, 2 * SparseMemory::kPageSize + 100, false},
      {"state file cut off", SparseMemory::kPageSize, 1, SparseMemory::kPageSize + 100, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto folder = testing::FreshTestFolder("state");
    VirtualClock clock;
    Simulator first(clock, folder);
    Simulator second(clock, folder);
    const auto before = Pattern(row.chip, 1);
    first.GetUnit(0).UpdateState([&](UnitState& s) { SeatChip(s, before); });
    const fs::path blocks = BlockFiles(folder).at(0);
    const auto size = fs::file_size(blocks);
    const std::string state = Slurp(folder / "unit0.state");
    if (row.stateCutOff) {
      ASSERT_GT(state.size(), size + row.room);
    }
    const auto changed = Pattern(row.pages * SparseMemory::kPageSize, 9);
    {
      testing::FullDisk full(size + row.room);
      first.GetUnit(0).UpdateState([&](UnitState& s) { s.socket.zones[0].memory.Write(0, changed); });
    }
    EXPECT_NE(first.GetUnit(0).FileProblem().find("cannot write"), std::string::npos) << first.GetUnit(0).FileProblem();
    EXPECT_EQ(fs::file_size(blocks), size) << "nothing of the failed save is left";
    EXPECT_EQ(Slurp(folder / "unit0.state"), state);
    std::vector<std::uint8_t> chip(row.chip);
    second.GetUnit(0).State().socket.zones[0].memory.Read(0, chip);
    EXPECT_EQ(chip, before);

    // The next save writes the change whole.
    first.GetUnit(0).UpdateState([](UnitState& s) { s.led = 5; });
    EXPECT_EQ(first.GetUnit(0).FileProblem(), "");
    chip.resize(changed.size());
    second.GetUnit(0).State().socket.zones[0].memory.Read(0, chip);
    EXPECT_EQ(chip, changed);
  }
}

// What a save that died left (a block file the state no longer names, a temporary never renamed
// into place) goes at the unit's next save; what is not the unit's own stays.
TEST(StateFolder, LeftoversGoAtTheNextSave) {
  const auto folder = testing::FreshTestFolder("state");
  VirtualClock clock;
  Simulator sim(clock, folder, {UnitConfig{}, UnitConfig{}});
  for (int unit : {0, 1}) sim.GetUnit(unit).UpdateState([](UnitState& s) { SeatChip(s, Pattern(0x2000, 1)); });
  const fs::path named = BlockFiles(folder).at(0);
  auto plant = [&](const std::string& name, const std::string& bytes) { std::ofstream(folder / name) << bytes; };
  const std::string gone[] = {"unit0-00000000000000aa.blocks", ".unit0.state.Ab3xYz", ".unit0.state.000000"};
  plant(gone[0], Slurp(BlockFiles(folder).at(0)));
  plant(gone[1], "");
  plant(gone[2], "Generation=4 half a sa");
  const std::set<std::string> kept = {"unit1-00000000000000bb.blocks", ".unit1.state.Ab3xYz", ".unit0.state.tmp",
                                      "unit0-00000000000000AA.blocks", "unit0-bb.blocks", "notes.txt"};
  for (const std::string& name : kept) plant(name, "x");
  fs::create_symlink(named, folder / "unit0-00000000000000cc.blocks");

  sim.GetUnit(0).UpdateState([](UnitState& s) { s.led = 1; });
  const std::set<std::string> names = Names(folder);
  for (const std::string& name : gone) EXPECT_FALSE(names.count(name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(names.count(name)) << name;
  EXPECT_TRUE(names.count("unit0-00000000000000cc.blocks")) << "only regular files are removed";
  Simulator other(clock, folder);
  EXPECT_EQ(other.GetUnit(0).State().socket, sim.GetUnit(0).State().socket);
  EXPECT_EQ(other.GetUnit(1).State().socket, sim.GetUnit(1).State().socket);
}

// A batch is written once, at its end, with what other programs changed before it; a program
// that dies inside its batch leaves the state as it was before the batch and the folder free.
TEST(StateFolder, ABatchIsWrittenOnceAndACrashInsideItLosesOnlyTheBatch) {
  const auto folder = testing::FreshTestFolder("state");
  VirtualClock clock;
  Simulator first(clock, folder);
  Simulator second(clock, folder);
  Unit& unit = first.GetUnit(0);
  unit.UpdateState([](UnitState& s) { SeatChip(s, std::vector<std::uint8_t>(0x10000, 0xFF)); });
  second.GetUnit(0).ArmFaults([](Faults& f) { f.noChip = true; });
  const std::uint64_t before = Saves(folder);
  {
    Unit::Batch batch(unit);
    for (int i = 0; i < 50; ++i)
      unit.UpdateState([&](UnitState& s) {
        s.socket.zones[0].memory.Set(static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(i));
        s.led = i;
      });
    EXPECT_EQ(Saves(folder), before) << "nothing is written while the batch runs";
  }
  EXPECT_EQ(Saves(folder), before + 1);
  UnitState seen = second.GetUnit(0).State();
  EXPECT_EQ(seen.led, 49);
  EXPECT_EQ(seen.socket.zones[0].memory.Get(49), 49);
  EXPECT_TRUE(second.GetUnit(0).CurrentFaults().noChip) << "the other program's change is kept";

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Simulator dying(clock, folder);
    Unit::Batch batch(dying.GetUnit(0));
    dying.GetUnit(0).UpdateState([](UnitState& s) {
      s.socket.zones[0].memory.Erase();
      s.led = 99;
    });
    ::_exit(0);  // no destructor runs: the batch never ends
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  seen = second.GetUnit(0).State();
  EXPECT_EQ(seen.led, 49);
  EXPECT_EQ(seen.socket.zones[0].memory.Get(49), 49);
  EXPECT_EQ(Saves(folder), before + 1);
}

}  // namespace
}  // namespace fb::sim
