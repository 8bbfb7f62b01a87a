// Chip set-up on the simulated programmer: when the algorithm is loaded, what the download sends,
// the algorithm-file walk, the parameter block, bit streams and the power/pin block.

#include <algorithm>
#include <fstream>
#include <functional>

#include "fusebay/link/tests/catalog_fixture.h"
#include "fusebay/link/tests/chip_rig.h"

namespace fb {
namespace {

using testing::Algorithm;
using testing::ChipRig;
using testing::Strings;

// These tests drive the link, rig.comm, against a simulated programmer and judge it by two
// records: the transfers logged in rig.link and the state the simulated unit ends in. ChipSetup
// gives each test an opened rig with a chip record loaded, and AlgorithmFiles builds on it with a
// program folder holding files the test writes itself. The log keeps growing until it is cleared,
// so a count speaks for one call only if link.Clear() comes right before that call. Faults are
// armed on the unit just before the call they should hit.
constexpr std::uint8_t kPresentQuery = 0x02;

// The programmer answers the algorithm-present question with these two bytes.
void AnswerPresent(ChipRig& rig, std::uint8_t b8, std::uint8_t b9) {
  // Opcode 0x27 carries more than one question, told apart by its first parameter. This handler
  // replaces the unit's answer for the whole opcode, so it must also serve the model name, ended
  // by a zero byte, or model detection would break.
  rig.unit().SetCommandHandler(0x27, [b8, b9](sim::Exchange& ex) {
    if (ex.command().Param(0) == kPresentQuery) {
      std::uint8_t data[2] = {b8, b9};
      ex.Answer(sim::kStatusDone, data);
    } else {
      const std::string name = ex.PeekState().modelName;
      std::vector<std::uint8_t> answer(name.begin(), name.end());
      answer.push_back(0);
      ex.Answer(sim::kStatusDone, answer);
    }
  });
}

// Tests in this fixture start with an empty log: the traffic of opening and of loading the record
// is cleared last, so a test's first counts can be absolute numbers.
class ChipSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Open();
    rig.LoadChip("AT27C010", "ATMEL");
    rig.link.Clear();
  }
  ChipRig rig;
};

// One mark in its own place, 0xDE first or 0xC0 second, is enough to count as present. The last
// row has both values in swapped places, which matches neither mark, so the algorithm is loaded.
TEST_F(ChipSetup, OnlyAnAnswerWithBothMarksMissingLoadsTheAlgorithm) {
  struct Row {
    std::uint8_t b8, b9;
    bool loads;
  } rows[] = {{0xDE, 0xC0, false}, {0xDE, 0x00, false}, {0x00, 0xC0, false},
              {0x00, 0x00, true},  {0xC0, 0xDE, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(std::make_pair(int(r.b8), int(r.b9))));
    AnswerPresent(rig, r.b8, r.b9);
    rig.link.Clear();
    ASSERT_EQ(rig.comm.EnsureAlgorithm(), ec::Ok);
    // A full set-up is three commands: 0x2E with the code, 0x2D with the parameter block and 0x26
    // with the power/pin block. They are expected together or not at all.
    EXPECT_EQ(rig.link.CountCommands(0x2E), r.loads ? 1 : 0);
    EXPECT_EQ(rig.link.CountCommands(0x2D), r.loads ? 1 : 0);
    EXPECT_EQ(rig.link.CountCommands(0x26), r.loads ? 1 : 0);
  }
}

TEST_F(ChipSetup, TheQuestionIsAskedTwiceOnALinkFailure) {
  // The second answer then says "present", so the repeated question ends without a download and
  // the count of 0x2E stays 0.
  rig.unit().UpdateState([](sim::UnitState& s) { s.algorithmPresent = true; });
  rig.unit().ArmFaults([](sim::Faults& f) { f.dropStatus = 1; });
  EXPECT_EQ(rig.comm.EnsureAlgorithm(), ec::Ok);
  EXPECT_EQ(rig.link.CountCommands(0x27), 2);
  EXPECT_EQ(rig.link.CountCommands(0x2E), 0);

  rig.link.Clear();
  // Two lost answers use up both attempts. There is no third question, and the failure reaches the
  // caller as Communication.
  rig.unit().ArmFaults([](sim::Faults& f) { f.dropStatus = 2; });
  EXPECT_EQ(rig.comm.EnsureAlgorithm(), ec::Communication);
  EXPECT_EQ(rig.link.CountCommands(0x27), 2);

  // A refusal is not a link failure: asked once.
  rig.link.Clear();
  rig.unit().ArmFaults([](sim::Faults& f) { f.override = {0x27, 0xA5, 1}; });
  EXPECT_EQ(rig.comm.EnsureAlgorithm(), ec::NotAcknowledged);
  EXPECT_EQ(rig.link.CountCommands(0x27), 1);
}

// The programmer tells that it holds an algorithm, not whose. Where the link knows that what it
// holds is not the current chip's set-up, EnsureAlgorithm sets the chip up again all the same.
TEST_F(ChipSetup, WhatTheLinkKnowsToBeAnothersSetUpIsReplacedThoughTheProgrammerHoldsOne) {
  // Both file names are kept as strings because each LoadChip fills rig.info anew. The third load
  // brings AT27C010 back as the current chip, the state from which the rows start.
  const std::string own = rig.info.AlgorithmFile;
  rig.LoadChip("AT24C02", "ATMEL");
  const std::string other = rig.info.AlgorithmFile;
  rig.LoadChip("AT27C010", "ATMEL");
  ASSERT_NE(own, other);
  std::array<std::uint8_t, kAlgorithmCodeSize> code{};
  std::array<std::uint8_t, kParamBlockSize> params{};
  int length = 0;
  ASSERT_TRUE(rig.comm.ReadAlgorithmFile(own, code, params, length));
  // ReadAlgorithmFile fills a fixed-size array, so the code is cut to its real length before it is
  // compared with what the unit holds.
  const std::vector<std::uint8_t> ownCode(code.begin(), code.begin() + length);
  // It downloads for whichever chip record is current: AT27C010 in most rows, but AT24C02 in the
  // row that loads that record first.
  auto ownDownload = [&] { ASSERT_EQ(rig.comm.LoadAlgorithm(true, false, true, ""), ec::Ok); };
  // The rows share one rig and run in order. Each `before` brings about one history, and setsUp
  // says whether EnsureAlgorithm must then send the set-up again. Each row ends with the AT27C010
  // set-up in place, which the next one relies on.
  const struct {
    const char* what;
    std::function<void()> before;
    bool setsUp;
  } rows[] = {
      {"its own, the record loaded again", [&] { ownDownload(); rig.LoadChip("AT27C010", "ATMEL"); }, false},
      {"a tool's, then the record back (the EPROM probes)",
       [&] {
         ownDownload();
         // This points the record at the other chip's algorithm, and the download then names that
         // file. Loading the AT27C010 record afterwards restores only the record, not the
         // programmer, so comparing records alone would miss the difference.
         ASSERT_TRUE(rig.info.ReadAlgorithmHeader(other));
         rig.comm.LoadChipParameters();
         ASSERT_EQ(rig.comm.LoadAlgorithm(true, true, true, other), ec::Ok);
         rig.LoadChip("AT27C010", "ATMEL");
       },
       true},
      {"another chip's, the record loaded while the programmer was away",
       [&] {
         rig.LoadChip("AT24C02", "ATMEL");
         ownDownload();
         rig.LoadChip("AT27C010", "ATMEL");
       },
       true},
      {"its own, cut off",
       [&] {
         ownDownload();
         // One 0x2E is answered with 0xA5. The unit still reports an algorithm as present
         // afterwards, so only the link's memory of the failed load can cause the new set-up.
         rig.unit().ArmFaults([](sim::Faults& f) { f.override = {0x2E, 0xA5, 1}; });
         EXPECT_EQ(rig.comm.LoadAlgorithm(true, false, true, ""), ec::Refused);
       },
       true},
      {"the pin test's streams for a parameter block",
       [&] {
         ownDownload();
         PinStates states{};
         // Streams travel under 0x2D like the parameter block and land in the same blockLoad of
         // the unit, so what lies there after the pin read can no longer be taken for the chip's
         // block.
         ASSERT_EQ(rig.comm.ReadPinStates(states), ec::Ok);
       },
       true},
      {"lent to another program and back", [&] { ownDownload(); rig.comm.ReleaseProgrammer(); }, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    row.before();
    // Without this a row could pass for the wrong reason: a programmer that reports no algorithm
    // gets a set-up anyway, whatever the link remembers.
    ASSERT_TRUE(rig.unit().State().algorithmPresent);
    rig.link.Clear();
    ASSERT_EQ(rig.comm.EnsureAlgorithm(), ec::Ok);
    EXPECT_EQ(rig.link.CountCommands(0x2E), row.setsUp ? 1 : 0);
    EXPECT_EQ(rig.link.CountCommands(0x2D), row.setsUp ? 1 : 0);
    // This holds for the row without a set-up too: whether sent again or left alone, the
    // programmer must end with this chip's code.
    EXPECT_EQ(rig.unit().State().algorithmCode, ownCode);
    // Set up once, the chip's own is taken as the programmer says.
    rig.link.Clear();
    ASSERT_EQ(rig.comm.EnsureAlgorithm(), ec::Ok);
    EXPECT_EQ(rig.link.CountCommands(0x2E), 0);
  }
}

// What each flag of LoadAlgorithm sends, after its resync.
TEST_F(ChipSetup, LoadAlgorithmSendsWhatItsFlagsAsk) {
  // The first four fields are inputs, the last four the expected counts. The power-off goes with
  // the code, and the parameter block needs both its flag and a model that takes one: in the
  // fourth row the flag is set but the model is not able, so blocks is 0.
  struct Row {
    bool code, params, pins, modelTakesParams;
    int codes, powerOffs, blocks, pinBlocks;
  } rows[] = {
      {true, true, true, true, 1, 1, 1, 1},
      {false, true, false, true, 0, 0, 1, 0},   // the pin test's reload
      {true, false, true, true, 1, 1, 0, 1},    // the chip selection
      {true, true, true, false, 1, 1, 0, 1},    // a model without parameter block
      {true, true, false, true, 1, 1, 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>{r.code, r.params, r.pins, r.modelTakesParams}));
    rig.app.state.ModelFlags.CanParamBlock = r.modelTakesParams;
    ParamBlockBytes filler;
    // Neither value checked at the end is 0xEE, so byte 0 reading 0x01 and byte 100 reading 0x00
    // prove that the walk rewrote the block, even in the rows that do not send it.
    filler.fill(0xEE);
    rig.comm.SetParamBlock(filler);
    rig.link.Clear();
    ASSERT_EQ(rig.comm.LoadAlgorithm(r.code, r.params, r.pins, ""), ec::Ok);
    auto commands = rig.link.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0][2], 0x20) << "a resync first";
    EXPECT_EQ(rig.link.CountCommands(0x2E), r.codes);
    EXPECT_EQ(rig.link.CountFrames(0x11), r.powerOffs);
    EXPECT_EQ(rig.link.CountCommands(0x2D), r.blocks);
    EXPECT_EQ(rig.link.CountCommands(0x26), r.pinBlocks);
    // The walk always takes the parameter block, sent or not.
    EXPECT_EQ(rig.comm.ParamBlock()[0], 0x01);
    EXPECT_EQ(rig.comm.ParamBlock()[100], 0x00);
  }
}

TEST_F(ChipSetup, TheDownloadSendsCodeWithItsLengthAndPowersOffWithAtLeast300Ms) {
  // One value on each side of the floor: 100 is raised to 300 for the power-off, while 500 is used
  // as it is. The raise is for that frame only, so PowerOffTimeout() must still return the
  // configured value afterwards.
  for (int timeout : {100, 500}) {
    rig.comm.SetPowerOffTimeout(timeout);
    rig.link.Clear();
    ASSERT_EQ(rig.comm.DownloadAlgorithm("", true), ec::Ok);
    EXPECT_EQ(rig.comm.PowerOffTimeout(), timeout);
    auto commands = rig.link.Commands();
    ASSERT_EQ(commands.size(), 2u);
    const auto& code = commands[0];
    std::size_t n = rig.unit().State().algorithmCode.size();
    // Byte 2 is the opcode and byte 6 the number of parameter bytes, here 9, starting at byte 8.
    // The first two of them are the code length, low byte first.
    EXPECT_EQ(std::vector<std::uint8_t>(code.begin() + 1, code.begin() + 17),
              (std::vector<std::uint8_t>{0x68, 0x2E, 0x01, 0x03, 0x00, 0x09, 0x00,
                                         static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                         0, 0, 0, 0, 0, 0, 0x01}));
    // The power-off frame's carrier goes with the raised time-out.
    const testing::Transfer* carrier = nullptr;
    for (const auto& t : rig.link.transfers)
      if (t.pipe == 2 && t.out && t.bytes[4] == 0xFF) carrier = &t;
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->bytes[2], 0x11);
    EXPECT_EQ(carrier->timeoutMs, std::max(timeout, 300));
  }
}

TEST_F(ChipSetup, TheParameterBlockGoesOutIn6818Bytes) {
  ParamBlockBytes block;
  for (std::size_t i = 0; i < kParamBlockSize; ++i) block[i] = static_cast<std::uint8_t>(i * 7);
  rig.comm.SetParamBlock(block);
  // The size is announced low byte first: 6818 is 0x1AA2, hence 0xA2, 0x1A in the command.
  ASSERT_EQ(rig.comm.SendParameterBlock(rig.comm.ParamBlock()), ec::Ok);
  auto commands = rig.link.Commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(std::vector<std::uint8_t>(commands[0].begin() + 1, commands[0].begin() + 16),
            (std::vector<std::uint8_t>{0x68, 0x2D, 0x01, 0x03, 0x00, 0x08, 0x00, 0xA2, 0x1A, 0, 0, 0, 0, 0, 0}));
  auto load = rig.unit().State().blockLoad;
  ASSERT_EQ(load.size(), 6818u);
  EXPECT_TRUE(std::equal(load.begin(), load.end(), rig.comm.ParamBlock().begin()));
}

TEST_F(ChipSetup, ATinyvarNeverSendsThePowerPinBlock) {
  // The fixture's own rig simulates another model, so this test opens a second one.
  // EnsureAlgorithm must return Ok although only the code goes out.
  ChipRig tiny({sim::UnitConfig::Named("Tinyvar")});
  tiny.Open();
  ASSERT_EQ(tiny.comm.ModelCode(), kModelTinyvar);
  tiny.LoadChip("AT24C02", "ATMEL");
  tiny.link.Clear();
  ASSERT_EQ(tiny.comm.EnsureAlgorithm(), ec::Ok);
  EXPECT_EQ(tiny.link.CountCommands(0x2E), 1);
  EXPECT_EQ(tiny.link.CountCommands(0x2D), 0) << "the model takes no parameter block";
  EXPECT_EQ(tiny.link.CountCommands(0x26), 0);
}

// The chip selection the R5 runs for a NAND chip loads the chip again and calls back into the
// download; that nested call downloads instead of selecting once more, and its result is the
// result of the whole load.
class ReselectingHost : public testing::FakeLinkHost {
 public:
  // While this is null the host only records the selection, so the test must set it for the nested
  // download to happen.
  CBasicComm* comm = nullptr;
  int nested = 0;
  int SelectChip(const std::string& maker, const std::string& chip) override {
    FakeLinkHost::SelectChip(maker, chip);
    // The limit ends the recursion if the nested call were to select again: selections one to four
    // would nest and the fifth would not, so the test fails on its count instead of exhausting the
    // stack.
    if (comm && selections.size() < 5) nested = comm->LoadAlgorithm(true, false, true, "");
    return 0;
  }
};

TEST(ChipSetupR5, ANandChipIsSelectedAgainAndDownloadedOnce) {
  ChipRig rig({sim::UnitConfig::Named("Briskcut R5 CV")});
  rig.Open();
  ASSERT_EQ(rig.comm.ModelCode(), kModelR5);
  rig.LoadChip("K9F1G08U0D", "SAMSUNG");
  ASSERT_TRUE(rig.app.state.ChipOptions.NANDFLASH);

  rig.link.Clear();
  // The rig's standard host records the selection but downloads nothing, so the link has to send
  // the code itself after the host returns.
  EXPECT_EQ(rig.comm.LoadAlgorithm(true, false, true, ""), ec::Ok);
  EXPECT_EQ(rig.app.host.selections,
            (std::vector<std::pair<std::string, std::string>>{{"SAMSUNG", "K9F1G08U0D"}}))
      << "the current chip, not the catalogue's first";
  EXPECT_EQ(rig.link.CountCommands(0x2E), 1) << "a host that sent nothing: the link sends it";

  ReselectingHost host;
  host.comm = &rig.comm;
  rig.app.ctx.host = &host;
  rig.link.Clear();
  EXPECT_EQ(rig.comm.LoadAlgorithm(true, false, true, ""), ec::Ok);
  // One selection shows that the nested call did not select again, and the single 0x2E below shows
  // that the outer call did not repeat the nested download.
  EXPECT_EQ(host.selections.size(), 1u);
  EXPECT_EQ(host.nested, ec::Ok);
  EXPECT_EQ(rig.link.CountCommands(0x2E), 1);
  EXPECT_TRUE(rig.unit().State().algorithmPresent);
}

// The algorithm-file walk on files written byte by byte into a program folder of the test's own.
class AlgorithmFiles : public ChipSetup {
 protected:
  // The base set-up comes first, so the rig is opened and its chip loaded before the program
  // folder is switched. The folder bears the test's name, which keeps tests apart, and is emptied
  // because files left by an earlier run would spoil the rows that expect a missing file.
  void SetUp() override {
    ChipSetup::SetUp();
    root_ = std::filesystem::path(std::getenv("FB_TEST_OUTPUT") ? std::getenv("FB_TEST_OUTPUT") : "/tmp") /
            "chip_setup" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Bin" / "B3K");
    SetProgramFolderForTesting(root_);
  }
  // The program folder is set for the whole process, not for this fixture, so it has to be
  // withdrawn or later tests would search this test's folder.
  void TearDown() override { SetProgramFolderForTesting(""); }
  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // link opens it. Binary mode keeps zero bytes and line breaks as written.
    std::ofstream(root_ / "Bin" / "B3K" / name, std::ios::binary) << bytes;
  }
  std::filesystem::path root_;
};

TEST_F(AlgorithmFiles, FilesTheDownloadRefusesOrTakes) {
  const std::string code = "fbsim 1\nop 0x10 power-on\nop 0x11 power-off\n";
  const std::string params("\x05\x06\x07", 3);
  // A file is the signature, then pairs of zero-ended strings; "3721" and "4832" give the length
  // of the raw code or parameter bytes that follow. short.alg stops after the signature's zero
  // byte (14 + 1 = 15 bytes), and pastend.alg announces 9999 bytes where only 43 follow.
  struct Row {
    const char* name;
    std::string file;  // empty: not written
    ErrorCode result;
    bool codeSent;
    bool paramsTaken;
  } rows[] = {
      {"missing.alg", "", ec::AlgorithmMissing, false, false},
      {"short.alg", std::string("Orv Programmer\0ab", 15), ec::AlgorithmInvalid, false, false},
      {"badsig.alg", Algorithm({{"32", "16"}}, code, params).replace(0, 3, "Abc"), ec::AlgorithmInvalid,
       false, false},
      {"pastend.alg", Strings({"Orv Programmer", "3721", "9999"}) + code, ec::AlgorithmInvalid, false, false},
      {"../escape.alg", "", ec::AlgorithmMissing, false, false},
      // Line-break strings between pairs are passed over; nothing after the parameter block is read.
      {"breaks.alg",
       Strings({"Orv Programmer", "32", "16", "\r\n", "\n", "33", "17", "\r"}) +
           Strings({"3721", std::to_string(code.size())}) + code + Strings({"\r\n", "4832", "3"}) + params +
           std::string("\xFF\xFE garbage", 10),
       ec::Ok, true, true},
      {"nocode.alg", Algorithm({{"32", "16"}}, "", params), ec::Ok, false, true},
      {"noparams.alg", Algorithm({{"32", "16"}}, code, ""), ec::Ok, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (!r.file.empty()) Write(r.name, r.file);
    ParamBlockBytes filler;
    filler.fill(0xEE);
    rig.comm.SetParamBlock(filler);
    rig.link.Clear();
    // The unit keeps its code between rows. Emptying it ensures that the comparison below sees
    // what this row sent.
    rig.unit().UpdateState([](sim::UnitState& s) { s.algorithmCode.clear(); });
    EXPECT_EQ(rig.comm.DownloadAlgorithm(r.name, true), r.result);
    EXPECT_EQ(rig.link.CountCommands(0x2E), r.codeSent ? 1 : 0);
    if (r.codeSent) {
      auto sent = rig.unit().State().algorithmCode;
      EXPECT_EQ(std::string(sent.begin(), sent.end()), code);
    }
    if (r.paramsTaken) {
      EXPECT_EQ(rig.comm.ParamBlock()[0], 0x05);
      EXPECT_EQ(rig.comm.ParamBlock()[2], 0x07);
      // The file supplies three bytes, so index 3 is the first one beyond them. It reads 0x00 and
      // not the filler's 0xEE because taking a block clears the rest.
      EXPECT_EQ(rig.comm.ParamBlock()[3], 0x00) << "cleared beyond the block";
    } else {
      EXPECT_EQ(rig.comm.ParamBlock()[0], 0xEE) << "kept";
    }
  }
}

TEST_F(AlgorithmFiles, WithoutTheSendFlagTheCodeIsWalkedButNotSent) {
  Write("x.alg", Algorithm({{"32", "16"}}, "fbsim 1\n", std::string("\x09", 1)));
  ASSERT_EQ(rig.comm.DownloadAlgorithm("x.alg", false), ec::Ok);
  EXPECT_TRUE(rig.link.transfers.empty()) << "no code and no power-off";
  EXPECT_EQ(rig.comm.ParamBlock()[0], 0x09);

  std::array<std::uint8_t, kAlgorithmCodeSize> code{};
  std::array<std::uint8_t, kParamBlockSize> params{};
  int length = -1;
  // The arrays start with other values so that the clearing shows: the code is 8 bytes long, and
  // code[8] must have turned from 0xAA to 0.
  code.fill(0xAA);
  ASSERT_TRUE(rig.comm.ReadAlgorithmFile("x.alg", code, params, length));
  EXPECT_EQ(length, 8);
  EXPECT_EQ(std::string(code.begin(), code.begin() + 8), "fbsim 1\n");
  EXPECT_EQ(code[8], 0) << "cleared first";
  EXPECT_EQ(params[0], 0x09);
  EXPECT_FALSE(rig.comm.ReadAlgorithmFile("none.alg", code, params, length));
  // A failed read also resets the length, here from the 8 of the successful read before it, so a
  // caller does not go on with an old value.
  EXPECT_EQ(length, 0);
}

TEST_F(AlgorithmFiles, BitStreamsUpTo64KiBAreSent) {
  auto stream = [&](const std::string& name, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13);
    std::ofstream(root_ / name, std::ios::binary) << bytes;
    return root_ / name;
  };
  EXPECT_EQ(rig.comm.LoadBlockFile(root_ / "none.bit"), ec::FileMissing);

  // Too long to announce in two bytes: refused before anything is sent.
  EXPECT_EQ(rig.comm.LoadBlockFile(stream("big.bit", 70000)), ec::BadRequest);
  EXPECT_TRUE(rig.link.transfers.empty());

  // 65535 is 0xFFFF, the largest size two bytes can announce.
  ASSERT_EQ(rig.comm.LoadBlockFile(stream("full.bit", 65535)), ec::Ok);
  auto commands = rig.link.Commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(std::vector<std::uint8_t>(commands[0].begin() + 2, commands[0].begin() + 16),
            (std::vector<std::uint8_t>{0x2D, 0x01, 0x03, 0x00, 0x08, 0x00, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
  auto load = rig.unit().State().blockLoad;
  ASSERT_EQ(load.size(), 65535u);
  // 1000 * 13 is 13000, or 0x32C8, so the byte expected here is 0xC8.
  EXPECT_EQ(load[1000], static_cast<std::uint8_t>(1000 * 13));

  ASSERT_EQ(rig.comm.LoadBlockFile(stream("small.bit", 300)), ec::Ok);
  // The shorter stream replaces the 65535 bytes loaded before it; it is neither appended nor laid
  // over them.
  EXPECT_EQ(rig.unit().State().blockLoad.size(), 300u);
}

TEST_F(ChipSetup, ThePowerPinBlock) {
  // A record of our own: one pin per kind, values that show the BCD digits.
  CBasicInfo chip;
  chip.PowerPinCounts = {1, 2, 1, 1};  // kind 1, supplies (kind 2), levels (kind 3), ground (kind 0)
  chip.PowerPins[kPowerPinsKind1][0] = 7;
  chip.PowerPins[kPowerPinsSupply][0] = 40;
  chip.PowerPins[kPowerPinsSupply][1] = 9;
  chip.PowerPins[kPowerPinsBcd][0] = 33;
  chip.PowerPins[kPowerPinsGround][0] = 16;
  // The link reads this record through the pointer: the changes to PowerPinCounts further down
  // take effect without another SetChipInfo.
  rig.comm.SetChipInfo(&chip);
  std::array<std::uint8_t, kPowerPinBlockSize> block{};
  // Two leading bytes, the second being the number of entries (1 + 2 + 1 + 1 = 5), then a kind and
  // a pin for each entry: 2 + 5 * 2 = 12. Ground comes first although its count is last in the
  // record, and pins are BCD, so pin 40 becomes 0x40.
  EXPECT_EQ(rig.comm.BuildPowerPinBlock(0, block), 12);
  EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 12),
            (std::vector<std::uint8_t>{0x01, 0x05, 0, 0x16, 1, 0x07, 2, 0x40, 2, 0x09, 3, 0x33}));
  ASSERT_EQ(rig.comm.SendPowerPins(), ec::Ok);
  auto commands = rig.link.Commands();
  ASSERT_FALSE(commands.empty());
  const auto& packet = commands.back();
  EXPECT_EQ(std::vector<std::uint8_t>(packet.begin() + 1, packet.begin() + 22),
            (std::vector<std::uint8_t>{0x68, 0x26, 0, 0, 0, 13, 0, 0x01, 0x05, 0, 0x16, 1, 0x07, 2, 0x40,
                                       2, 0x09, 3, 0x33, 0x00, 0x00}));
  // Model detection (a resync, then the name query; the firmware check may follow) runs before
  // the block.
  auto named = std::find_if(commands.rbegin(), commands.rend(),
                            [](const auto& c) { return c[2] == 0x27 && c[8] == 0x04; });
  // The search runs backwards, so `named` is the latest name query and `named + 1` the command
  // sent just before it. Both must exist before they are read.
  ASSERT_TRUE(named != commands.rend() && named + 1 != commands.rend());
  EXPECT_EQ((*(named + 1))[2], 0x20) << "model detection runs before the block";

  // The programmer's answer is not judged; a failed link is.
  rig.unit().ArmFaults([](sim::Faults& f) { f.override = {0x26, 0xA5, 1}; });
  EXPECT_EQ(rig.comm.SendPowerPins(), ec::Ok);
  // Only the write of the block itself fails. Model detection before it still gets through, so the
  // error can come from nothing else.
  rig.link.failWrite = [](int pipe, std::span<const std::uint8_t> b) { return pipe == 2 && b[2] == 0x26; };
  EXPECT_EQ(rig.comm.SendPowerPins(), ec::Communication);
  rig.link.failWrite = nullptr;

  // More entries than one command packet holds.
  chip.PowerPinCounts = {8, 8, 8, 8};
  // By the layout above, 32 entries would need 2 + 32 * 2 = 66 bytes. The call is refused and no
  // part of the block is sent.
  rig.link.Clear();
  EXPECT_EQ(rig.comm.SendPowerPins(), ec::BadRequest);
  EXPECT_EQ(rig.link.CountCommands(0x26), 0);

  // No model answers: nothing to build the block for.
  chip.PowerPinCounts = {1, 0, 0, 0};
  // The counts are small again, so the size check cannot be what stops the call; the refused name
  // query is.
  rig.unit().ArmFaults([](sim::Faults& f) { f.override = {0x27, 0xA5, 1}; });
  EXPECT_EQ(rig.comm.SendPowerPins(), ec::NoModel);
  // A model without the block sends nothing.
  rig.app.state.ModelFlags.CanPowerPinBlock = false;
  rig.link.Clear();
  EXPECT_EQ(rig.comm.SendPowerPins(), ec::Ok);
  // Not even model detection runs: the flag is looked at before the first transfer.
  EXPECT_TRUE(rig.link.transfers.empty());
}

}  // namespace
}  // namespace fb
