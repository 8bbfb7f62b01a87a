// The PLD engine on the simulated programmer: runs that send nothing, the refusal of a chip without
// a row layout, and the fuse-map passes of map-driven chips with maps written for each test.

#include "fusebay/buffer/fuse_map/fuse_map.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/testing/test_folder.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/program_pld_module.h"
#include "fusebay/operations/pld_read_run.h"
#include "fusebay/operations/tests/engine_rig.h"
#include "libs/pld/pld.h"
#include "tools/pld_writer/pld_writer.h"

namespace fb {
namespace {

using testing::EngineRig;
using testing::SimpleChip;

std::string PldStatus(const std::string& text) { return CategoryLine(kCategoryStatus, text); }

// The engine rig with a PLD chip record of the key and name given on a plain simulated chip.
struct PldRig {
  PldRig(const char* key, const char* name, std::uint32_t size) : PldRig(key, name, SimpleChip(size)) {}
  PldRig(const char* key, const char* name, const sim::Descriptor& chip) {
    e.Hold(chip);
    e.info().ChipType = "PLD/GAL";
    e.info().SpecialKey = key;
    e.info().ChipName = name;
    e.info().UpdateRules();
  }
  CProgramPLDModule& Build(std::initializer_list<std::uint32_t> ops, bool code = true, bool encrypt = false) {
    engine = e.BuildPld(fuses);
    TContentBox codeBox, encryptBox, sound;
    codeBox.Checked = code;
    encryptBox.Checked = encrypt;
    engine->SetContentBoxes(codeBox, encryptBox, sound);
    std::copy(ops.begin(), ops.end(), engine->OperationList.begin());
    return *engine;
  }
  EngineRig e;
  CFuseMap fuses;
  std::unique_ptr<CProgramPLDModule> engine;
};

TEST(PldEngine, RunsThatSendNothing) {
  struct Case {
    const char* name;
    const char* key;
    std::int32_t size;
    std::vector<std::uint32_t> ops;
    bool code, encrypt;
    ErrorCode result;
    std::vector<std::string> lines;
    std::int32_t maximum;
  };
  const std::vector<Case> cases = {
      {"first entry 255", "GAL22V10", 44 * 132, {kOperationListEnd, opProgram}, true, true, ec::Ok, {}, 45},
      // A list that programs with nothing ticked to write is refused before its first step.
      {"code box off", "GAL22V10", 44 * 132, {opProgram, opBlank, opVerify, opRead, opProtect, opUnProtect}, false,
       false, ec::NothingToProgram, {}, -1},
      // A blank check and a verify without the rows check and compare nothing: refused before
      // the first of them.
      {"code box off, no program entry", "GAL22V10", 44 * 132, {opBlank, opVerify}, false, false, ec::NothingToBlank,
       {}, -1},
      {"code box off, verify only", "GAL22V10", 44 * 132, {opVerify}, false, false, ec::NothingToVerify, {}, -1},
      {"encrypt box without a program entry", "GAL22V10", 44 * 132, {}, true, true, ec::Ok, {}, 45},
      // Refused before anything is sent: no rows to divide zone 0 into.
      {"key without a row layout", "OTHER", 2048, {opProgram}, true, false, ec::BadRequest, {}, -1},
      {"zone 0 smaller than a row", "GAL16V8", 31, {opProgram}, true, false, ec::BadRequest, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PldRig r(c.key, c.key, static_cast<std::uint32_t>(c.size));
    CProgramPLDModule& engine = r.Build({}, c.code, c.encrypt);
    std::copy(c.ops.begin(), c.ops.end(), engine.OperationList.begin());
    EXPECT_EQ(engine.RunOperations(), c.result);
    EXPECT_EQ(r.e.Lines(), c.lines);
    EXPECT_TRUE(r.e.rig().link.Frames().empty());
    if (c.maximum >= 0) {
      EXPECT_EQ(r.e.progress.MaxValue(), c.maximum);
    }
  }
}

// Map-driven chips: maps written into a program folder of the test's own.
class PldMapEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fb::testing::FreshTestFolder("home");
    std::filesystem::create_directories(folder_ / "PldFile");
    SetProgramFolderForTesting(folder_);
  }
  void TearDown() override {
    SetProgramFolderForTesting("");
    PLD_CloseFile();
  }
  void WriteMap(const std::string& name, const pld_writer::PldMapImage& map) {
    ASSERT_TRUE(pld_writer::WritePldMap(folder_ / "PldFile" / name, map));
  }
  std::filesystem::path folder_;
};

// 2 rows of 4 cells over bytes 0..7 of zone 0, bit model: cell (r, c) = bit 8 (4r + c) + r, and
// one cell without a source.
pld_writer::PldMapImage BitMap() {
  pld_writer::PldMapImage m;
  m.addressModel = 0;
  m.defaultValue = 1;
  m.rows = 2;
  m.cols = 4;
  for (std::uint32_t r = 0; r < 2; ++r)
    for (std::uint32_t c = 0; c < 4; ++c) m.cells.push_back(8 * (4 * r + c) + r);
  m.cells[2] = 0xFFFFFFFFu;
  return m;
}

TEST_F(PldMapEngine, ProgramAndVerifyThroughTheMap) {
  WriteMap("Epm3032a.pld", BitMap());  // the chip name is matched without regard to case
  PldRig r("EPM3032A", "EPM3032A", 23 * 4);
  const std::vector<std::uint8_t> zone0 = {0x01, 0x00, 0xFF, 0x01, 0x02, 0x00, 0x02, 0x02};
  ASSERT_TRUE(r.e.z.buffer.StoreData(0, 0, 8, zone0.data()));
  CProgramPLDModule& engine = r.Build({opProgram});
  ASSERT_EQ(engine.RunOperations(), ec::Ok);
  int rows = 0, cols = 0;
  EXPECT_FALSE(PLD_GetRowCol(&rows, &cols)) << "the program pass closes the map";
  // Row i goes to device address i (the plain chip takes it as a byte address): row 0 = 1 0 1 1,
  // row 1 = 1 0 1 1 written over it from address 1.
  EXPECT_EQ(r.e.rig().SocketBytes(0, 0, 5), (std::vector<std::uint8_t>{1, 1, 0, 1, 1}));
  EXPECT_EQ(r.e.Lines(), (std::vector<std::string>{PldStatus(Msg(S_ProgramOK))}));
  EXPECT_EQ(r.e.progress.values, (std::vector<std::int32_t>{0, 1, 2, 0}));
}

TEST_F(PldMapEngine, VerifyComparesMappedCellsOnly) {
  // One row of 4 cells in byte model; cell 1 has no source.
  pld_writer::PldMapImage m;
  m.addressModel = 1;
  m.defaultValue = 0x55;
  m.rows = 1;
  m.cols = 4;
  m.cells = {3, 0xFFFFFFFFu, 0, 1};
  WriteMap("EPM3032A.pld", m);
  PldRig r("EPM3032A", "EPM3032A", 23 * 4);
  const std::vector<std::uint8_t> zone0 = {0xA0, 0xA1, 0xA2, 0xA3};
  ASSERT_TRUE(r.e.z.buffer.StoreData(0, 0, 4, zone0.data()));
  // The plain chip has no zone 3: the security byte's read fails, and that never fails a verify.
  struct Case {
    std::vector<std::uint8_t> chip;
    ErrorCode result;
  };
  const Case cases[] = {
      {{0xA3, 0x12, 0xA0, 0xA1}, ec::Ok},      // the default cell is never compared
      {{0xA3, 0x55, 0xA0, 0xA0}, ec::Verify},  // a mapped cell differs
  };
  for (const Case& c : cases) {
    for (std::uint32_t k = 0; k < 4; ++k) r.e.rig().SetSocketByte(0, k, c.chip[k]);
    CProgramPLDModule& engine = r.Build({opVerify});
    EXPECT_EQ(engine.RunOperations(), c.result);
    if (!c.result) {
      EXPECT_EQ(r.e.status.Last(), PldStatus(Msg(S_VerifyOver) + Msg(S_VerifyOK)));
    }
  }
}

TEST_F(PldMapEngine, MapsThatAreRefused) {
  pld_writer::PldMapImage outside = BitMap();
  outside.cells[5] = 8 * 23 * 4;  // one bit past zone 0
  pld_writer::PldMapImage wide;
  wide.addressModel = 1;
  wide.rows = 1;
  wide.cols = 65536;
  struct Case {
    const char* name;
    const char* chipName;
    std::uint32_t op;
    std::string startLine;
  };
  WriteMap("OUTSIDE.pld", outside);
  WriteMap("WIDE.pld", wide);
  WriteMap("EPM3032A.pld", BitMap());
  const Case cases[] = {
      {"missing map, program", "NOMAP", opProgram, Msg(S_Programming)},
      {"missing map, verify", "NOMAP", opVerify, Msg(S_Verifying)},
      {"cell outside zone 0, program", "OUTSIDE", opProgram, Msg(S_Programming)},
      {"cell outside zone 0, verify", "OUTSIDE", opVerify, Msg(S_Verifying)},
      {"row wider than 65535", "WIDE", opProgram, Msg(S_Programming)},
      {"chip name with a folder", "../PldFile/EPM3032A", opProgram, Msg(S_Programming)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PldRig r("EPM3032A", c.chipName, 23 * 4);
    CProgramPLDModule& engine = r.Build({c.op});
    EXPECT_EQ(engine.RunOperations(), ec::FuseMapMissing);
    EXPECT_EQ(r.e.Lines(), (std::vector<std::string>{PldStatus(c.startLine)}));
    EXPECT_EQ(r.e.rig().link.CountFrames(0x13), 0);
  }
}

}  // namespace
}  // namespace fb

namespace fb {
namespace {

// A plain chip of a GAL22V10's zone 0 whose zone 1 takes the extra row.
sim::Descriptor GalChip(bool fusesBlank = false) {
  sim::Descriptor d = SimpleChip(44 * 132);
  d.opcodes.push_back({0x14, sim::Role::Read, 1});
  d.opcodes.push_back({0x15, sim::Role::Program, 1});
  d.zones[1].present = true;
  d.zones[1].begin = 0;
  d.zones[1].end = 255;
  d.opcodes.push_back({0x19, sim::Role::Program, 3});
  d.zones[3].present = true;
  d.zones[3].begin = 0;
  d.zones[3].end = 0;
  // Erased fuses read 1.
  for (int k : {0, 1}) {
    if (!fusesBlank) break;
    d.zones[static_cast<std::size_t>(k)].blank = 1;
    d.zones[static_cast<std::size_t>(k)].bits = 1;
  }
  return d;
}

TEST(PldEngine, RowWritesRetryOnceUnlessTheChipSaysNo) {
  struct Case {
    const char* name;
    int failures;
    bool noRetry;
    ErrorCode result;
    int rowFrames, extraFrames;
  };
  const Case cases[] = {
      {"no failure", 0, false, ec::Ok, 44, 1},
      {"one failure, retried", 1, false, ec::Ok, 45, 1},
      {"two failures", 2, false, ec::Program, 2, 0},
      {"one failure, NoRetry", 1, true, ec::Program, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PldRig r("GAL22V10", "GAL22V10", GalChip());
    r.e.info().NoRetry = c.noRetry;
    if (c.failures)
      r.e.rig().unit().ArmFaults([&](sim::Faults& f) { f.blockFailure = {1, c.failures, 0x13}; });
    std::vector<int> pairs = {44, 132, 20, 1, 64, 1};  // the editor layout: 132 rows of 44, then the extra fuses
    ASSERT_TRUE(r.fuses.SetBuffSize(pairs));
    CProgramPLDModule& engine = r.Build({opProgram});
    EXPECT_EQ(engine.RunOperations(), c.result);
    EXPECT_EQ(r.e.rig().link.CountFrames(0x13), c.rowFrames);
    EXPECT_EQ(r.e.rig().link.CountFrames(0x15), c.extraFrames);
    EXPECT_EQ(engine.RowLength(), 132u);
    EXPECT_EQ(engine.ExtraRowLength(), 84);
  }
}

// Blank check reads rows and the extra row with old frames and wants every fuse 1.
TEST(PldEngine, BlankCheckOfRowsAndTheExtraRow) {
  struct Case {
    const char* name;
    int zone;
    std::uint32_t offset;
    ErrorCode result;
  };
  const Case cases[] = {
      {"blank chip", -1, 0, ec::Ok},
      {"a fuse of zone 0", 0, 100, ec::Blank},
      {"a fuse of the extra row", 1, 44 + 83, ec::Blank},
      {"a fuse past the extra row", 1, 44 + 84, ec::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PldRig r("GAL22V10", "GAL22V10", GalChip(true));
    if (c.zone >= 0) r.e.rig().SetSocketByte(c.zone, c.offset, 0);
    CProgramPLDModule& engine = r.Build({opBlank});
    EXPECT_EQ(engine.RunOperations(), c.result);
    EXPECT_EQ(r.e.rig().link.CountFrames(0x12), c.result == ec::Blank && c.zone == 0 ? 1 : 44);
    EXPECT_EQ(r.e.rig().link.CountFrames(0x14), c.zone == 0 ? 0 : 1);
  }
}

// The batch wizard's view of the engine: the batch's boxes and list, the run's code and ID text.
TEST(PldEngine, GuideEngineRunsTheBatchSettings) {
  PldRig r("GAL22V10", "GAL22V10", GalChip(true));
  CProgramPLDModule& engine = r.Build({});
  CGuidePldEngine guide(engine);
  ProgramSettings s;
  s.CodeBox.Checked = true;
  s.Operations[0] = opReadId;
  s.Operations[1] = opBlank;
  guide.SetSettings(s);
  std::string detail;
  EXPECT_EQ(guide.RunChip(1, detail), ec::Ok);
  EXPECT_EQ(detail, "12 34 ");
  EXPECT_EQ(r.e.rig().link.CountFrames(0x12), 44) << "the code box reached the engine";
}

// Verify compares every row and the extra row with the editor; a failed read is repeated once,
// also when the chip forbids retries.
TEST(PldEngine, VerifyRowsAgainstTheEditor) {
  struct Case {
    const char* name;
    int zone;  // the socket fuse cleared, -1: none
    std::uint32_t offset;
    int readFailures;
    ErrorCode result;
    int rowReads;
  };
  const Case cases[] = {
      {"equal", -1, 0, 0, ec::Ok, 44},
      {"row 0 differs", 0, 5, 0, ec::Verify, 1},
      {"extra row differs", 1, 44 + 10, 0, ec::Verify, 44},
      {"one failed read", -1, 0, 1, ec::Ok, 45},
      {"two failed reads", -1, 0, 2, ec::Read, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PldRig r("GAL22V10", "GAL22V10", GalChip(true));
    r.e.info().NoRetry = true;
    std::vector<int> pairs = {44, 132, 20, 1, 64, 1};
    ASSERT_TRUE(r.fuses.SetBuffSize(pairs));
    if (c.zone >= 0) r.e.rig().SetSocketByte(c.zone, c.offset, 0);
    if (c.readFailures)
      r.e.rig().unit().ArmFaults([&](sim::Faults& f) { f.blockFailure = {1, c.readFailures, 0x12}; });
    CProgramPLDModule& engine = r.Build({opVerify});
    EXPECT_EQ(engine.RunOperations(), c.result);
    EXPECT_EQ(r.e.rig().link.CountFrames(0x12), c.rowReads);
    if (!c.result) {
      EXPECT_EQ(r.e.status.Last(), PldStatus(Msg(S_VerifyOver) + Msg(S_VerifyOK)));
    }
  }
}

// The security fuse goes out after a Program entry with the encrypt box ticked, and only then.
TEST(PldEngine, SecurityFuseAfterProgramOnly) {
  struct Case {
    std::vector<std::uint32_t> ops;
    bool encrypt;
    int fuseFrames;
  };
  const Case cases[] = {
      {{opProgram}, true, 1}, {{opProgram}, false, 0}, {{opBlank}, true, 0}, {{kOperationListEnd, opProgram}, true, 0}};
  for (const Case& c : cases) {
    PldRig r("GAL22V10", "GAL22V10", GalChip(true));
    std::vector<int> pairs = {44, 132, 20, 1, 64, 1};
    ASSERT_TRUE(r.fuses.SetBuffSize(pairs));
    CProgramPLDModule& engine = r.Build({}, true, c.encrypt);
    std::copy(c.ops.begin(), c.ops.end(), engine.OperationList.begin());
    EXPECT_EQ(engine.RunOperations(), ec::Ok);
    EXPECT_EQ(r.e.rig().link.CountFrames(0x19), c.fuseFrames);
    if (c.fuseFrames) {
      EXPECT_EQ(r.e.rig().SocketBytes(3, 0, 1), std::vector<std::uint8_t>{0});
      EXPECT_EQ(r.e.status.Last(), PldStatus(Msg(S_EncryptOK)));
    }
  }
}

// A map row that ends early still goes out whole: its tail is the row before's.
TEST_F(PldMapEngine, ShortMapRowKeepsTheTail) {
  pld_writer::PldMapImage m;
  m.addressModel = 1;
  m.defaultValue = 0;
  m.rows = 2;
  m.cols = 4;
  m.cells = {0, 1, 2, 3, 4, 5};  // row 1 holds two cells only
  WriteMap("EPM3032A.pld", m);
  PldRig r("EPM3032A", "EPM3032A", 23 * 4);
  const std::vector<std::uint8_t> zone0 = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
  ASSERT_TRUE(r.e.z.buffer.StoreData(0, 0, 6, zone0.data()));
  CProgramPLDModule& engine = r.Build({opProgram});
  ASSERT_EQ(engine.RunOperations(), ec::Ok);
  // Row 1 at device address 1: 14 15, then 12 13 left from row 0.
  EXPECT_EQ(r.e.rig().SocketBytes(0, 0, 5), (std::vector<std::uint8_t>{0x10, 0x14, 0x15, 0x12, 0x13}));
}

// An editor that cannot give a row (its layout is not the chip's) fails the run before that row
// goes out: no stale bytes are programmed.
TEST(PldEngine, AnEditorWithoutTheRowsFailsTheRun) {
  PldRig r("GAL22V10", "GAL22V10", GalChip(true));
  std::vector<int> small = {44, 2};  // two editor rows only
  ASSERT_TRUE(r.fuses.SetBuffSize(small));
  CProgramPLDModule& engine = r.Build({opProgram});
  EXPECT_EQ(engine.RunOperations(), ec::BadRequest);
  EXPECT_EQ(r.e.rig().link.CountFrames(0x13), 0);
}

// Near the end of zone 0 a map row is read short; the read stores only the bytes the chip gave.
TEST_F(PldMapEngine, ReadNearTheEndStoresOnlyBytesRead) {
  pld_writer::PldMapImage m;
  m.addressModel = 1;
  m.rows = 92;
  m.cols = 23;
  for (std::uint32_t i = 0; i < 92u * 23u; ++i) m.cells.push_back(kPldNoSource);
  // Row 91 comes within one byte of the end: its cells 0 and 1 name bytes 10 and 11.
  m.cells[91 * 23] = 10;
  m.cells[91 * 23 + 1] = 11;
  WriteMap("EPM3032A.pld", m);
  PldRig r("EPM3032A", "EPM3032A", 23 * 4);
  r.e.rig().SetSocketByte(0, 91, 0x5A);
  const std::vector<std::uint8_t> zeros(92, 0);
  ASSERT_TRUE(r.e.z.buffer.StoreData(0, 0, 92, zeros.data()));
  CPldReadRun run(PldReadLinks{.app = r.e.rig().app.ctx,
                               .comm = r.e.comm(),
                               .fuses = r.fuses,
                               .buffer = r.e.z.buffer,
                               .hintBar = r.e.status,
                               .gauge = &r.e.progress});
  run.InitRowGeometry();
  ASSERT_EQ(run.ReadByPldMap(), ec::Ok) << r.e.status.Last();
  std::uint8_t got[2] = {};
  ASSERT_TRUE(r.e.z.buffer.GetData(0, 10, 2, got));
  EXPECT_EQ(got[0], 0x5A);
  EXPECT_EQ(got[1], 0) << "no byte was read for it";
}

}  // namespace
}  // namespace fb
