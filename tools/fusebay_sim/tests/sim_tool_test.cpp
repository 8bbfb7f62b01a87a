// fusebay-sim on a state folder that a simulator instance (standing in for a running Fusebay)
// shares: what each command prints and changes, what bad input gets, and that the shared file
// stays whole while both work on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include "base/testing/captured_run.h"
#include "base/testing/test_folder.h"
#include "sim/core/simulator.h"
#include "fusebay/link/firmware_updater.h"
#include "tools/fusebay_sim/sim_tool.h"
#include "tools/fusebay_sim/unit_commands.h"

namespace fb::simtool {
namespace {

namespace fs = std::filesystem;

using Result = testing::CapturedRun;

// Runs the tool inside the test process and hands back its exit status, out and err. --state goes
// in front of everything else, so a row may begin with its own options: {"--unit", "1", "dump"}
// becomes --state FOLDER --unit 1 dump. An empty list still passes --state, which is how the "no
// command given" case is reached.
Result Tool(const fs::path& folder, std::vector<std::string> args) {
  args.insert(args.begin(), {"--state", folder.string()});
  return testing::Captured([&](std::ostream& out, std::ostream& err) { return RunSimTool(args, out, err); });
}

// Binary mode keeps each byte as stored, which the checks for \r\n and for raw images rely on. A
// file that cannot be opened gives an empty string, not an error.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The bytes run 7, 20, 33 and so on, wrapping past 255 (i = 20 gives 267, stored as 11). As 13 is
// odd, 256 bytes in a row all differ, so data shifted by a cell or two does not compare equal. The
// pattern repeats every 256 bytes.
std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 7);
  return bytes;
}

// What Fusebay started with --sim-state makes: one unit whose socket matches the selected chip.
struct Running {
  // Declared before sim, so it is built first and destroyed last: the simulator is handed the
  // clock and must not outlive it.
  VirtualClock clock;
  fs::path folder;
  // Optional only so that the constructor body can fill in the config first and then build the
  // simulator in place.
  std::optional<sim::Simulator> sim;
  // All units get the same config and are numbered from 0; one unit is the default.
  explicit Running(fs::path where, int units = 1) : folder(std::move(where)) {
    sim::UnitConfig config;
    config.socketMode = sim::SocketMode::Match;
    sim.emplace(clock, folder, std::vector<sim::UnitConfig>(static_cast<std::size_t>(units), config));
  }
  sim::Unit& unit(int i = 0) { return sim->GetUnit(i); }
};

// The rows run in order on one folder and build on each other: faults pile up until clear-faults,
// and a chip stays seated until remove. Moving or dropping a row changes what later rows must
// print.
TEST(SimTool, EachCommandPrintsWhatItDidAndTheRunningSimulatorSeesIt) {
  // Two units, so that rows without --unit can be seen to act on unit 0 while unit 1 takes the
  // file round trip.
  Running fusebay(testing::FreshTestFolder("state"), 2);
  const fs::path files = testing::FreshTestFolder("files");
  // 256 bytes fill the AT24C02 exactly, so the dump can be compared with the image as a whole,
  // with no blank cells after it.
  const auto image = Pattern(256);
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // tool opens the file.
  std::ofstream(files / "eeprom.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

  struct Row {
    std::vector<std::string> args;
    std::string out;  // exact, or the part after "~"
  };
  // The faults print in a fixed order, not in the order they were set: unplug is given after
  // refuse but stands before it, and no chip comes first of all. The "~" rows use this to name
  // just the part that matters.
  const Row rows[] = {
      {{"list"},
       "unit 0: Briskcut 3300U, serial BCU-0000001, firmware 1.2/1.2, board 0, plugged in, socket mode match\n"
       "  socket: empty\n  pins: nothing seated\n  faults: none\n"
       "unit 1: Briskcut 3300U, serial BCU-0000002, firmware 1.2/1.2, board 0, plugged in, socket mode match\n"
       "  socket: empty\n  pins: nothing seated\n  faults: none\n"},
      {{"insert", "AT89S52"}, "unit 0: AT89S52 seated, blank\n"},
      {{"list"},
       "~unit 0: Briskcut 3300U, serial BCU-0000001, firmware 1.2/1.2, board 0, plugged in, socket mode match\n"
       "  socket: AT89S52 (mcu, ID 1E 52 06), not locked\n"
       "  zone 0: 8192 bytes from 0x0, byte cells, blank FF\n"
       "  zone 3: 1 bytes from 0x0, byte cells, blank FF\n"
       "  pins: 40-pin chip seated\n  faults: none\n"},
      {{"--unit", "1", "insert", "AT24C02", "--from", (files / "eeprom.bin").string()},
       "unit 1: AT24C02 seated, zone 0 from " + (files / "eeprom.bin").string() + "\n"},
      {{"--unit", "1", "dump", "-o", (files / "back.bin").string()},
       "unit 1: zone 0 written to " + (files / "back.bin").string() + "\n"},
      {{"--unit", "1", "dump", "-o", (files / "back.hex").string()}, "~written to"},
      {{"fault", "poor-contact", "5,12"}, "unit 0: faults: poor contact on pins 5,12\n"},
      {{"fault", "refuse", "0x21"}, "unit 0: faults: poor contact on pins 5,12; refuse command 0x21 once\n"},
      {{"fault", "unplug", "3"}, "~; unplug at transfer 3; refuse command 0x21 once\n"},
      {{"fault", "block-failure", "2"}, "~; block failure at block 2 and every one after\n"},
      {{"fault", "transfer-failure", "4", "2"}, "~; transfer failure at transfer 4, 2 transfers\n"},
      {{"fault", "over-current"}, "~; over-current\n"},
      {{"fault", "no-chip"}, "~unit 0: faults: no chip; poor contact"},
      {{"clear-faults"}, "unit 0: faults cleared\n"},
      {{"mode", "fixed"}, "unit 0: socket mode fixed\n"},
      {{"card", "out"}, "unit 0: CF card taken out\n"},
      {{"remove"}, "unit 0: socket emptied\n"},
      {{"list"}, "~unit 0: Briskcut 3300U, serial BCU-0000001, firmware 1.2/1.2, board 0, plugged in, socket mode fixed\n"
                 "  socket: empty\n  pins: nothing seated\n  faults: none\n"},
  };
  // Each row is checked twice: by what the tool prints, and by what the simulator that was already
  // running reports for unit 0 right after.
  for (const Row& row : rows) {
    const Result r = Tool(fusebay.folder, row.args);
    // The key for the checks below is the first two arguments with a blank between. A command
    // without arguments keeps the trailing blank, hence "clear-faults " further down; rows that
    // start with --unit become "--unit 1" and match none of those checks.
    std::string what = row.args[0] + " " + (row.args.size() > 1 ? row.args[1] : "");
    EXPECT_EQ(r.status, kExitDone) << what << ": " << r.err;
    EXPECT_EQ(r.err, "") << what;
    if (row.out.starts_with("~")) {
      EXPECT_NE(r.out.find(row.out.substr(1)), std::string::npos) << what << ":\n" << r.out;
    } else {
      EXPECT_EQ(r.out, row.out) << what;
    }

    // The running program sees each change at once.
    const sim::UnitState s0 = fusebay.unit(0).State();
    if (what == "insert AT89S52") {
      EXPECT_EQ(s0.socket.name, "AT89S52");
      EXPECT_EQ(s0.pins.chipPins, 40);
    }
    if (what == "fault no-chip") {
      EXPECT_TRUE(fusebay.unit(0).CurrentFaults().noChip);
    }
    if (what == "fault unplug") {
      EXPECT_EQ(fusebay.unit(0).CurrentFaults().unplugAtTransfer, 3);
    }
    // Comparing Faults alone would not be enough: lifted pins and the over-current value are
    // fields of the unit's state, so they are checked on their own.
    if (what == "clear-faults ") {
      EXPECT_EQ(fusebay.unit(0).CurrentFaults(), sim::Faults{});
      EXPECT_TRUE(s0.pins.lifted.empty());
      EXPECT_EQ(s0.overcurrent, 0);
    }
    if (what == "mode fixed") {
      EXPECT_EQ(s0.socketMode, sim::SocketMode::Fixed);
    }
    if (what == "card out") {
      EXPECT_FALSE(s0.cfPresent);
    }
  }
  // The file went into unit 1's chip and came back out the same, through the program's readers
  // and writers; unit 0 was never touched by it.
  const sim::UnitState s1 = fusebay.unit(1).State();
  std::vector<std::uint8_t> chip(256);
  s1.socket.zones[0].memory.Read(0, chip);
  EXPECT_EQ(chip, image);
  const std::string back = Slurp(files / "back.bin");
  // The text is turned into unsigned bytes first; as plain char, values from 0x80 up could be
  // negative and would not equal the image's bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.end()), image);
  // This is the Intel HEX end record: no data, address 0000, type 01, and the checksum FF that
  // brings the sum of the record to 0x100.
  EXPECT_TRUE(Slurp(files / "back.hex").ends_with(":00000001FF\r\n"));
  // Seating the same chip again from the HEX file must give the same contents, so the next dump
  // can be compared with that very file.
  EXPECT_EQ(Tool(fusebay.folder, {"--unit", "1", "insert", "AT24C02", "--from", (files / "back.hex").string()}).status,
            kExitDone);
  const Result dumped = Tool(fusebay.folder, {"--unit", "1", "dump"});
  EXPECT_EQ(dumped.out, Slurp(files / "back.hex")) << "the terminal gets what the file got";
}

// A zone above address 0 (the P89LPC932A1's ISP zone at 0x1E00) goes to a binary file alone, as
// insert --from reads one back; its Intel HEX keeps the zone's addresses.
TEST(SimTool, AZoneAboveAddressZeroIsDumpedAlone) {
  // The clock is never advanced here; the one unit only has to hold the folder's state while the
  // tool works on it.
  Running fusebay(testing::FreshTestFolder("state"));
  const fs::path files = testing::FreshTestFolder("files");
  const auto isp = Pattern(512);
  std::ofstream(files / "isp.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(isp.data()), static_cast<std::streamsize>(isp.size()));
  const std::string zone1 = "1";
  // A binary file carries no addresses, so its first byte lands on the zone's first cell, which is
  // chip address 0x1E00.
  ASSERT_EQ(Tool(fusebay.folder, {"insert", "P89LPC932A1", "--from", (files / "isp.bin").string(), "--zone", zone1}).status,
            kExitDone);
  ASSERT_EQ(Tool(fusebay.folder, {"dump", "--zone", zone1, "-o", (files / "back.bin").string()}).status, kExitDone);
  const std::string back = Slurp(files / "back.bin");
  // The comparison covers the length too. A dump filled up from address 0 would be 0x1E00 + 512 =
  // 8192 bytes long and fail here.
  EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.end()), isp);
  ASSERT_EQ(Tool(fusebay.folder, {"dump", "--zone", zone1, "-o", (files / "back.hex").string()}).status, kExitDone);
  const std::string hex = Slurp(files / "back.hex");
  // rfind with position 0 matches only at the start of the text. The first record sets the upper
  // address half to 0000 (02 + 04 = 06, checksum FA); the next one holds 0x10 bytes and starts at
  // 1E00, the zone's own address.
  EXPECT_EQ(hex.rfind(":020000040000FA\r\n:101E0000", 0), 0u) << hex.substr(0, 60);

  ASSERT_EQ(Tool(fusebay.folder, {"insert", "P89LPC932A1", "--from", (files / "back.bin").string(), "--zone", zone1}).status,
            kExitDone);
  std::vector<std::uint8_t> chip(512);
  // Read counts from the start of the zone, not of the chip: offset 0 in zone 1 is address 0x1E00.
  fusebay.unit().State().socket.zones[1].memory.Read(0, chip);
  EXPECT_EQ(chip, isp);
}

// insert takes a file for each zone it names: each --zone goes with the --from before it (a file
// without one goes to zone 0). Two files for one zone, or two zones for one file, are refused,
// and the socket keeps its chip.
TEST(SimTool, InsertPutsEachFileIntoItsZone) {
  Running fusebay(testing::FreshTestFolder("state"));
  const fs::path files = testing::FreshTestFolder("files");
  // 0x1E00 bytes fill zone 0 right up to the address where zone 1 begins.
  const auto code = Pattern(0x1E00), data = Pattern(512);
  std::ofstream(files / "code.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(code.data()), static_cast<std::streamsize>(code.size()));
  // Leaves out the pattern's first byte, so the file has 511 bytes for the 512 cells read back
  // from zone 2, and the last cell gets nothing from it.
  std::ofstream(files / "data.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()) + 1, static_cast<std::streamsize>(data.size() - 1));
  const std::string codeFile = (files / "code.bin").string(), dataFile = (files / "data.bin").string();
  // The first --from has no --zone after it and so goes to zone 0; the --zone 2 belongs to the
  // second file only.
  Result r = Tool(fusebay.folder, {"insert", "P89LPC932A1", "--from", codeFile, "--from", dataFile, "--zone", "2"});
  ASSERT_EQ(r.status, kExitDone) << r.err;
  EXPECT_EQ(r.out, "unit 0: P89LPC932A1 seated, zone 0 from " + codeFile + ", zone 2 from " + dataFile + "\n");
  const sim::UnitState s = fusebay.unit().State();
  std::vector<std::uint8_t> chip(code.size());
  s.socket.zones[0].memory.Read(0, chip);
  EXPECT_EQ(chip, code);
  // The buffer shrinks from 7680 to 512 bytes and is then overwritten, so nothing of zone 0 is
  // left in the comparison.
  chip.resize(data.size());
  s.socket.zones[2].memory.Read(0, chip);
  // The file began at data[1], so data[1] to data[511] must stand in cells 0 to 510. Cell 511 is
  // the blank one checked next.
  EXPECT_TRUE(std::equal(data.begin() + 1, data.end(), chip.begin()));
  EXPECT_EQ(chip.back(), 0xFF) << "a cell the file does not give stays blank";

  struct Refused {
    std::vector<std::string> args;
    const char* said;
  };
  // In the first case neither file names a zone, so both fall to zone 0. In the last, the --zone 1
  // ahead of any --from counts for the file that follows, which makes --zone 2 its second.
  for (const Refused& c : {Refused{{"--from", codeFile, "--from", dataFile}, "two files for zone 0"},
                           Refused{{"--from", dataFile, "--zone", "2", "--from", codeFile, "--zone", "2"},
                                   "two files for zone 2"},
                           Refused{{"--from", dataFile, "--zone", "2", "--zone", "1"}, "--zone is given twice for"},
                           Refused{{"--zone", "1", "--from", dataFile, "--zone", "2"}, "--zone is given twice for"}}) {
    // The refused commands name another chip than the seated one, so an insert that went through
    // in part would show in the socket's name at the end.
    std::vector<std::string> args = {"insert", "AT89S52"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    r = Tool(fusebay.folder, args);
    EXPECT_EQ(r.status, kExitUsage) << c.said;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  EXPECT_EQ(fusebay.unit().State().socket.name, "P89LPC932A1");
}

// Another programmer beside the first: add-unit plugs one in with a serial number of its own (a
// program running on the folder sees it at once), list shows each unit's serial, board and whether
// its chip is locked, and board and firmware set what a unit reports.
TEST(SimTool, AddUnitGivesEachProgrammerItsOwnSerialAndBoardAndFirmwareSetWhatItReports) {
  Running fusebay(testing::FreshTestFolder("state"));
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string said;  // exact out when done, a part of err otherwise
  };
  // Order matters here as well: unit 3 does not exist until the third add-unit that succeeds, and
  // the folder is full after it. That unit gets BCU-0000003, not a number made from its position,
  // because LAB-7 took none of the series. The 56 characters are one over the limit.
  const Row rows[] = {
      {{"add-unit"}, kExitDone, "unit 1: Briskcut 3300U plugged in, serial BCU-0000002\n"},
      {{"add-unit", "BCU-0000002"}, kExitFailed, "unit 1 has the serial number BCU-0000002 already"},
      {{"add-unit", "LAB-7"}, kExitDone, "unit 2: Briskcut 3300U plugged in, serial LAB-7\n"},
      {{"--unit", "1", "board", "2"}, kExitDone, "unit 1: board 2\n"},
      {{"--unit", "1", "firmware", "1.0", "1.1"}, kExitDone, "unit 1: firmware 1.0/1.1\n"},
      {{"--unit", "3", "board", "3"}, kExitFailed, "no unit 3"},
      {{"add-unit"}, kExitDone, "unit 3: Briskcut 3300U plugged in, serial BCU-0000003\n"},
      {{"add-unit"}, kExitFailed, "holds 4 units already"},
      {{"--unit", "1", "add-unit"}, kExitUsage, "--unit does not go with add-unit"},
      {{"add-unit", "LAB 8"}, kExitUsage, "without blanks"},
      {{"add-unit", std::string(56, 'x')}, kExitUsage, "1 to 55 printable characters"},
      {{"board"}, kExitUsage, "give the board version"},
      {{"board", "5"}, kExitUsage, "0 to 4, not 5"},
      {{"firmware", "1.2"}, kExitUsage, "the online and the offline version"},
      {{"firmware", "12", "1.1"}, kExitUsage, "not 12"},
  };
  for (const Row& row : rows) {
    std::string what;
    for (const auto& a : row.args) what += a + " ";
    SCOPED_TRACE(what);
    const Result r = Tool(fusebay.folder, row.args);
    EXPECT_EQ(r.status, row.status) << r.err;
    // A command that is done must print exactly this text and nothing on err. For a refused one
    // only a part of the message is fixed, so its wording around that part may change.
    if (row.status == kExitDone) {
      EXPECT_EQ(r.out, row.said);
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(row.said), std::string::npos) << r.err;
    }
  }
  // Plugged into the running program too.
  ASSERT_EQ(fusebay.sim->UnitCount(), 4);
  // The simulator was started with one unit; the other three can only have come from the tool.
  EXPECT_EQ(fusebay.sim->AttachedUnits().size(), 4u);
  const sim::UnitState one = fusebay.unit(1).State();
  EXPECT_EQ(one.unitText, "BCU-0000002");
  EXPECT_EQ(BoardVersionOf(one.board[0], one.board[1]), 2) << "as Fusebay reads the board";
  // Versions are kept as tenths: 1.0 is 10 and 1.1 is 11.
  EXPECT_EQ(one.onlineVersion, 10);
  EXPECT_EQ(one.offlineVersion, 11);
  // BoardAnswer makes the two bytes a unit reports and BoardVersionOf reads them. They must agree
  // for each version the board command takes, 0 to 4.
  for (int board = 0; board <= 4; ++board) {
    const auto answer = BoardAnswer(board);
    EXPECT_EQ(BoardVersionOf(answer[0], answer[1]), board);
  }

  ASSERT_EQ(Tool(fusebay.folder, {"--unit", "2", "insert", "AT89S52"}).status, kExitDone);
  // The lock is set from the running program's side, so the list below also shows that changes
  // travel from there to the tool.
  fusebay.unit(2).UpdateState([](sim::UnitState& s) { s.socket.protect = true; });
  const Result list = Tool(fusebay.folder, {"list"});
  EXPECT_NE(list.out.find("unit 1: Briskcut 3300U, serial BCU-0000002, firmware 1.0/1.1, board 2, plugged in, "
                          "socket mode match\n  socket: empty\n"),
            std::string::npos)
      << list.out;
  // The text holds the closing bracket and comma before "locked", so a chip listed as "not locked"
  // does not match.
  EXPECT_NE(list.out.find("unit 2: Briskcut 3300U, serial LAB-7, firmware 1.2/1.2, board 0, plugged in, socket mode "
                          "match\n  socket: AT89S52 (mcu, ID 1E 52 06), locked\n"),
            std::string::npos)
      << list.out;
}

// Each row must fail with its own status and message, print nothing on out and leave unit 0's
// state file as it was, byte for byte.
TEST(SimTool, BadArgumentsWrongFoldersAndBadFilesAreRefusedAndChangeNothing) {
  Running fusebay(testing::FreshTestFolder("state"));
  const fs::path files = testing::FreshTestFolder("files");
  std::ofstream(files / "notes.txt") << "hello";
  std::ofstream(files / "garbage.hex") << ":10000000zz\n";
  // 300 bytes are 44 more than the AT24C02 has cells.
  std::ofstream(files / "large.bin") << std::string(300, 'x');
  // A valid file with the one byte 55 at address 0 (01 + 55 = 56, checksum AA), so that the row
  // using it can fail only over the zone number.
  std::ofstream(files / "small.hex") << ":0100000055AA\n:00000001FF\n";
  // A proper state folder is made in it first, so that its write permission for everyone is the
  // one thing left to refuse. The explicit chmod is not narrowed by the umask, as a mode given at
  // creation would be.
  const fs::path open = testing::FreshTestFolder("open");
  { Running elsewhere(open); }
  ::chmod(open.c_str(), 0777);

  struct Row {
    std::vector<std::string> args;
    int status;
    std::string err;
    // Left empty, the row runs on the running simulator's folder.
    fs::path folder = {};
  };
  // kExitUsage is for a command line that is wrong in itself, kExitFailed for a proper one that
  // this folder, chip or file does not allow. So --unit 7 is a usage error, being outside 0 to 3,
  // while --unit 2 is well formed and fails because the folder holds only unit 0.
  const Row rows[] = {
      {{}, kExitUsage, "no command given"},
      {{"frobnicate"}, kExitUsage, "unknown command frobnicate"},
      {{"--bogus", "list"}, kExitUsage, "unknown option --bogus"},
      {{"insert"}, kExitUsage, "insert: too few arguments"},
      {{"list", "now"}, kExitUsage, "list: too many arguments"},
      {{"mode", "sometimes"}, kExitUsage, "match or fixed"},
      {{"--unit", "7", "list"}, kExitUsage, "--unit must be a number from 0 to 3"},
      {{"--unit"}, kExitUsage, "--unit needs a value"},
      {{"list", "--zone", "1"}, kExitUsage, "--zone goes with dump"},
      {{"dump", "--zone", "1", "--zone", "0"}, kExitUsage, "--zone is given twice"},
      {{"remove", "--from", "x.hex"}, kExitUsage, "--from does not go with remove"},
      {{"fault"}, kExitUsage, "which one"},
      {{"fault", "sparks"}, kExitUsage, "no fault named sparks"},
      {{"fault", "poor-contact", "0"}, kExitUsage, "a pin must be a number from 1 to 48"},
      {{"fault", "unplug", "2", "3"}, kExitUsage, "too many arguments"},
      {{"list"}, kExitFailed, "no such folder", files / "missing"},
      {{"list"}, kExitFailed, "holds no simulated programmer", files},
      {{"list"}, kExitFailed, "can be written by other users", open},
      {{"--unit", "2", "remove"}, kExitFailed, "no unit 2 (the folder holds units 0 to 0)"},
      {{"insert", "NOSUCH"}, kExitFailed, "no chip NOSUCH in the catalogue of the Briskcut 3300U"},
      {{"insert", "AT24C02", "--from", (files / "notes.txt").string()}, kExitFailed, "not a .hex or .bin file"},
      {{"insert", "AT24C02", "--from", (files / "garbage.hex").string()}, kExitFailed, "is not a valid data file"},
      {{"insert", "AT24C02", "--from", (files / "large.bin").string()}, kExitFailed, "past the end of the zone"},
      {{"insert", "AT24C02", "--from", (files / "absent.hex").string()}, kExitFailed, "cannot be read"},
      {{"insert", "AT89S52", "--from", (files / "small.hex").string(), "--zone", "1"}, kExitFailed,
       "the chip has no zone 1"},
      {{"dump"}, kExitFailed, "the socket is empty"},
  };
  // Taken before the first row and compared after the last, so a change by any row shows.
  const std::string before = Slurp(fusebay.folder / "unit0.state");
  for (const Row& row : rows) {
    const Result r = Tool(row.folder.empty() ? fusebay.folder : row.folder, row.args);
    std::string what = row.args.empty() ? "(none)" : row.args[0];
    EXPECT_EQ(r.status, row.status) << what << ": " << r.err;
    EXPECT_NE(r.err.find(row.err), std::string::npos) << what << ": " << r.err;
    EXPECT_EQ(r.out, "") << what;
  }
  EXPECT_EQ(Slurp(fusebay.folder / "unit0.state"), before);
  EXPECT_FALSE(fs::exists(files / "unit0.state")) << "the tool never starts a programmer of its own";

  // A chip must be seated first; with an empty socket dump would stop at that and never come to
  // the file's extension.
  ASSERT_EQ(Tool(fusebay.folder, {"insert", "AT24C02"}).status, kExitDone);
  const Result r = Tool(fusebay.folder, {"dump", "-o", (files / "out.txt").string()});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_NE(r.err.find("not a .hex or .bin file"), std::string::npos) << r.err;
}

// Every file of the state folder that is a symbolic link, a FIFO or a folder is refused with a
// message, whichever command meets it first.
TEST(SimTool, FilesOfTheFolderThatAreNotRegularFilesAreRefusedWithAMessage) {
  struct Kind {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* said;
  };
  const Kind kinds[] = {
      {"link", [](const fs::path& f) { fs::create_symlink("/dev/null", f); }, "symbolic link"},
      {"fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "not a regular file"},
      {"folder", [](const fs::path& f) { fs::create_directory(f); }, ""},
  };
  struct Place {
    const char* file;
    std::vector<std::string> args;
  };
  // add-unit on a folder with one unit has to make unit 1's files, so it meets those two; list
  // meets the others. "blocks" is no file name but a mark for the block file, which is looked up
  // below.
  const Place places[] = {
      {"unit1.lock", {"add-unit"}}, {"unit1.state", {"add-unit"}}, {"unit0.lock", {"list"}},
      {"units.lock", {"list"}},     {"blocks", {"list"}},
  };
  for (const Kind& kind : kinds) {
    for (const Place& place : places) {
      SCOPED_TRACE(std::string(kind.name) + " " + place.file);
      // A folder of its own for each pair, so that what one case puts there cannot be what the
      // next one trips over.
      const fs::path folder = testing::FreshTestFolder(std::string(kind.name) + "-" + place.file);
      fs::path file = folder / place.file;
      {
        // The simulator lives only in this inner scope. It is gone before the file is swapped, so
        // the tool alone meets the odd file.
        Running fusebay(folder);
        if (std::string(place.file) == "blocks") {
          // What the card holds lives in the block file that the state file names.
          fusebay.unit().UpdateState([](sim::UnitState& s) { s.cf.Write(0, Pattern(512)); });
          for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".blocks") file = e.path();
          // Stops if no block file was found; the case would otherwise plant its link under a name
          // that nothing reads.
          ASSERT_NE(file, folder / place.file);
        }
      }
      // Removing a file that is not there is no error, so this line also serves the places whose
      // file does not exist yet.
      fs::remove(file);
      kind.make(file);
      const Result r = Tool(folder, place.args);
      EXPECT_EQ(r.status, kExitFailed) << r.out;
      EXPECT_NE(r.err.find(file.filename().string()), std::string::npos) << r.err;
      // The folder kind has an empty text, which is found in any message; for it the status and
      // the file's name are what is checked.
      EXPECT_NE(r.err.find(kind.said), std::string::npos) << r.err;
    }
  }
}

// A folder whose block file is cut, missing or of another tag is refused by every command, the
// read-only ones too, with the file and how to start afresh; nothing of the folder changes.
TEST(SimTool, ADamagedFolderIsRefusedByEveryCommandAndLeftAsFound) {
  // Gives the first block file in the folder, or an empty path if there is none. The name is not
  // fixed, so it is found by its extension.
  auto blockFile = [](const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".blocks") return e.path();
    return fs::path();
  };
  struct Damage {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Damage damages[] = {
      {"cut", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 1); }},
      {"missing", [](const fs::path& f) { fs::remove(f); }},
      // The tag is random: its last byte is turned over, never set to a value it may already hold.
      {"another tag",
       [](const fs::path& f) {
         // Opening for both in and out keeps the file's contents; out alone would cut it to
         // nothing.
         std::fstream file(f, std::ios::in | std::ios::out | std::ios::binary);
         file.seekg(15);
         const char c = static_cast<char>(file.get() ^ 0xFF);
         // Reading the byte moved the position on to 16, so it is set back to write over the same
         // byte. A file stream also needs a seek between a read and a write.
         file.seekp(15);
         file.put(c);
       }},
  };
  for (const Damage& damage : damages) {
    // list and dump only read, remove would change the state. All three must stop at the damage
    // before doing their work.
    for (const std::vector<std::string>& command : {std::vector<std::string>{"list"}, {"dump"}, {"remove"}}) {
      SCOPED_TRACE(std::string(damage.name) + " " + command[0]);
      const fs::path folder = testing::FreshTestFolder("damaged");
      {
        Running fusebay(folder);
        fusebay.unit().UpdateState([](sim::UnitState& s) { s.flash.Program(0x20000, Pattern(4096)); });
      }
      // Shows that the folder still works before the damage, and seats a chip so that dump cannot
      // fail for an empty socket instead.
      ASSERT_EQ(Tool(folder, {"insert", "AT24C02"}).status, kExitDone);
      damage.make(blockFile(folder));
      // Taken after the damage and keyed by file name, so that a repaired, added or deleted file
      // makes the two maps differ.
      std::map<std::string, std::string> found;
      for (const auto& e : fs::directory_iterator(folder)) found[e.path().filename().string()] = Slurp(e.path());

      const Result r = Tool(folder, command);
      EXPECT_EQ(r.status, kExitFailed);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find("unit0.state"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("to start this programmer afresh"), std::string::npos) << r.err;
      std::map<std::string, std::string> left;
      for (const auto& e : fs::directory_iterator(folder)) left[e.path().filename().string()] = Slurp(e.path());
      EXPECT_EQ(left, found);
    }
  }
}

TEST(SimTool, HelpIsPrintedWhereverItIsAskedFor) {
  // The folder does not exist, so help must be answered before the state folder is looked at.
  const fs::path nowhere = testing::FreshTestFolder("help") / "missing";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"help"}, {"--help"}, {"-h"}, {"list", "--help"}}) {
    const Result r = Tool(nowhere, args);
    EXPECT_EQ(r.status, kExitDone) << args[0];
    EXPECT_EQ(r.out.rfind("usage: fusebay-sim", 0), 0u) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
  }
}

// Three sides work on one file: a thread changing the state as the running program does, a thread
// reading without the lock, and this thread running commands. Failures are counted and checked
// after the joins, because leaving early with a thread still joinable would end the process
// through std::terminate.
TEST(SimTool, AFolderInUseByARunningSimulatorIsNeverTornNorLosesAChange) {
  Running fusebay(testing::FreshTestFolder("state"));
  const fs::path file = fusebay.folder / "unit0.state";
  // Must stay at 256 or below: change i stores i in a single byte and is compared with i at the
  // end.
  constexpr int kChanges = 150;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, reads{0};

  // The running program: each change its own, with traffic on the wire in between.
  std::thread program([&] {
    sim::Unit& unit = fusebay.unit(0);
    for (int i = 0; i < kChanges; ++i) {
      // Each change has a cell of its own, for instance 5 in cell 1005, and no later change writes
      // it again. If the tool saved an older copy over it, that cell would give it away.
      unit.UpdateState([&](sim::UnitState& s) { s.eeprom[static_cast<std::size_t>(1000 + i)] = static_cast<std::uint8_t>(i); });
      // Open may give no token; the round then goes on without a packet. The result of Write is
      // not looked at, as the packet is only there to make traffic.
      if (auto token = unit.Open()) {
        sim::Packet p{};
        p[1] = sim::kCommandMark;
        p[2] = 0x21;
        p[6] = 2;
        p[8] = 1;
        p[9] = static_cast<std::uint8_t>(i % 3);
        unit.Write(*token, sim::kCommandPipe, p.data(), 64, 100);
      }
    }
    done = true;
  });
  // Anyone reading the file without the lock still reads a whole one.
  std::thread reader([&] {
    while (!done) {
      // The file is opened anew each time, so each pass reads whatever the name stands for at that
      // moment.
      std::string text = Slurp(file);
      ++reads;
      // An empty or half-written text counts as torn too: it lacks the first line or does not load
      // as a record.
      if (!text.starts_with("Generation=") || !sim::LoadUnitRecord(text)) ++torn;
    }
  });
  // All of these change the unit's state, so each round competes with the program's changes. None
  // of them empties the socket, which the check at the end relies on.
  const std::vector<std::vector<std::string>> commands = {
      {"insert", "AT89S52"}, {"fault", "poor-contact", "3"}, {"mode", "fixed"},
      {"clear-faults"},      {"insert", "AT24C02"},          {"mode", "match"}};
  int failures = 0;
  // Runs for as long as the program makes changes, and at least six rounds, so each command is
  // used once even if the program is done early.
  for (int round = 0; !done || round < 6; ++round) {
    const Result r = Tool(fusebay.folder, commands[static_cast<std::size_t>(round) % commands.size()]);
    if (r.status != kExitDone) ++failures;
  }
  program.join();
  reader.join();

  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  // No change of either side was lost.
  const sim::UnitState s = fusebay.unit(0).State();
  for (int i = 0; i < kChanges; ++i) EXPECT_EQ(s.eeprom[static_cast<std::size_t>(1000 + i)], i) << i;
  // The last chip seated depends on the round in which the loop stopped, so only its presence can
  // be checked.
  EXPECT_FALSE(s.socket.name.empty());
  // Both sides have finished by now, so no file with a leading dot may still be in the folder.
  for (const auto& e : fs::directory_iterator(fusebay.folder))
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << "left behind: " << e.path();
}

}  // namespace
}  // namespace fb::simtool
