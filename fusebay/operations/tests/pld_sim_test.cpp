// The PLD engine and the PLD read run end to end: chips of the default catalogue on the simulated
// programmer, whose rows the programmer takes by row index. JEDEC files in and out through
// jedutil where it is installed.

#include <algorithm>
#include <random>

#include "fusebay/buffer/fuse_map/fuse_map.h"
#include "fusebay/buffer/fuse_map/jedec_file.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/testing/jedutil.h"
#include "base/testing/test_folder.h"
#include "fusebay/link/feedback.h"
#include "fusebay/mainwindow/chip_display.h"
#include "fusebay/operations/program_pld_module.h"
#include "fusebay/operations/pld_program_run.h"
#include "fusebay/operations/pld_read_run.h"
#include "fusebay/operations/tests/engine_rig.h"
#include "libs/pld/pld.h"
#include "protocol/pld_security.h"
#include "sim/chip/pld_chip.h"
#include "tools/pld_writer/pld_writer.h"

namespace fb {
namespace {

using testing::EngineRig;

// A catalogue chip on the simulated programmer: a blank chip of its kind in the socket, the
// fuse-map editor laid out for it, an engine and a read run over both.
class CatalogPld {
 public:
  CatalogPld(const std::string& chip, const std::string& maker) {
    e.rig().Open();
    e.rig().LoadChip(chip, maker);
    e.rig().InsertBlankChip();
    // Seated as the algorithm says, for the read dialog's pin check.
    const sim::Descriptor d = e.rig().Descriptor();
    e.rig().unit().UpdateState([&](sim::UnitState& s) {
      s.pins = sim::SocketPins{};
      s.pins.chipPins = static_cast<int>(d.socket.pins);
    });
    testing::AssignZonesFor(e.info(), e.z.buffer);
    if (auto geometry = FuseGeometry(e.info().Rules.fuseMap)) {
      EXPECT_TRUE(fuses.SetBuffSize(*geometry));
      EXPECT_TRUE(readBack.SetBuffSize(*geometry));
    }
    e.rig().link.Clear();
  }
  CProgramPLDModule& Engine(std::initializer_list<std::uint32_t> ops, bool encrypt = false) {
    engine = MakePldEngine(PldModuleLinks{.app = e.rig().app.ctx,
                                          .comm = e.comm(),
                                          .fuses = fuses,
                                          .buffer = e.z.buffer,
                                          .host = e.host,
                                          .hintBar = &e.status,
                                          .progressBar = &e.progress});
    TContentBox code, encryptBox, sound;
    code.Checked = true;
    encryptBox.Checked = encrypt;
    engine->SetContentBoxes(code, encryptBox, sound);
    engine->OperationList.fill(kOperationListEnd);
    std::copy(ops.begin(), ops.end(), engine->OperationList.begin());
    return *engine;
  }
  // A press of the read dialog into readBack (the data buffer for map-driven chips).
  PldReadOutcome Read(PldReadMode mode, bool securityByte = false, bool readId = false) {
    run = std::make_unique<CPldReadRun>(PldReadLinks{.app = e.rig().app.ctx,
                                                     .comm = e.comm(),
                                                     .fuses = readBack,
                                                     .buffer = e.z.buffer,
                                                     .hintBar = e.status,
                                                     .gauge = &e.progress});
    run->InitRowGeometry();
    run->SetZoneRanges();
    return run->Run({.mode = mode, .code = true, .readId = readId, .securityByte = securityByte, .sound = false});
  }
  std::int64_t Size() const { return fuses.Size(); }

  EngineRig e;
  CFuseMap fuses, readBack;
  std::unique_ptr<CProgramPLDModule> engine;
  std::unique_ptr<CPldReadRun> run;
};

std::vector<std::uint8_t> RandomFuses(std::int64_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> fuses(static_cast<std::size_t>(n));
  for (auto& f : fuses) f = random() & 1;
  return fuses;
}

std::vector<std::uint8_t> AllFuses(const CFuseMap& map) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(map.Size()));
  EXPECT_TRUE(map.GetBinData(0, map.Size(), out.data()));
  return out;
}

struct PldChip {
  const char* name;
  bool jedutil;     // jedutil knows the layout: the files go through it
  int pins;
  std::uint32_t rows, rowLength, extraRowLength;
  bool bulkRows;    // rows as bulk transfers
};

const PldChip kPldChips[] = {
    {"GAL16V8", true, 20, 32, 64, 146, false},
    {"GAL22V10", true, 24, 44, 132, 84, false},
    {"ATF16LV8C", false, 20, 32, 64, 147, false},
    {"GAL20V8", true, 24, 40, 64, 146, true},
};

// A JEDEC file programmed, verified, read back and saved: the two files hold the same fuses, the
// extra row went out in the chip's order and came back through the inverse order.
TEST(PldOnTheSimulator, JedecFilesProgrammedVerifiedAndReadBack) {
  const bool jedutil = testing::JedutilInstalled();
  const auto folder = testing::FreshTestFolder("pldjed");
  unsigned seed = 3;
  for (const PldChip& chip : kPldChips) {
    SCOPED_TRACE(chip.name);
    CatalogPld p(chip.name, "LATTICE");
    const std::vector<std::uint8_t> fuses = RandomFuses(p.Size(), seed++);
    const auto in = folder / (std::string(chip.name) + "-in.jed");
    if (jedutil && chip.jedutil) {
      ASSERT_TRUE(testing::JedutilWriteJedec(fuses, in));
      int security = -1;
      ASSERT_TRUE(jedec::LoadJEDFile(p.fuses, in, security));
    } else {
      ASSERT_TRUE(p.fuses.SetBinData(0, p.Size(), fuses.data(), false));
    }
    ASSERT_EQ(AllFuses(p.fuses), fuses);

    CProgramPLDModule& engine = p.Engine({opErase, opBlank, opProgram, opVerify}, true);
    ASSERT_EQ(engine.RunOperations(), ec::Ok) << std::hex << p.e.Lines().back();
    EXPECT_EQ(engine.RowLength(), chip.rowLength);
    EXPECT_EQ(engine.ExtraRowLength(), static_cast<std::int32_t>(chip.extraRowLength));
    EXPECT_EQ(p.e.rig().SocketBytes(3, 0, 1), std::vector<std::uint8_t>{0}) << "the security fuse";
    // Chip row 0 is the editor's column 0.
    std::vector<std::uint8_t> column(chip.rowLength);
    ASSERT_TRUE(p.fuses.GetBinColData(0, 0, chip.rowLength, column.data()));
    EXPECT_EQ(p.e.rig().SocketBytes(0, 0, chip.rowLength), column);
    const std::uint8_t program0 = static_cast<std::uint8_t>(p.e.info().Opcode[kOpProgram0]);
    const std::uint8_t program1 = static_cast<std::uint8_t>(p.e.info().Opcode[kOpProgram0 + 2]);
    if (chip.bulkRows) {
      EXPECT_EQ(p.e.rig().link.CountCommands(program0), static_cast<int>(chip.rows));
      EXPECT_EQ(p.e.rig().link.CountFrames(program0), 0);
    } else {
      EXPECT_EQ(p.e.rig().link.CountFrames(program0), static_cast<int>(chip.rows));
    }
    // The extra row as a frame at the row count, new protocol or old.
    std::vector<std::vector<std::uint8_t>> extraFrames;
    for (const auto& f : p.e.rig().link.Frames())
      if (f[1] == program1) extraFrames.push_back(f);
    ASSERT_EQ(extraFrames.size(), 1u);
    EXPECT_EQ(extraFrames[0][4] | extraFrames[0][5] << 8, static_cast<int>(chip.rows));

    // Read back into a fresh editor and save.
    p.readBack.FillValues(0);
    ASSERT_EQ(p.Read(PldReadMode::Read).code, ec::Ok) << p.e.Lines().back();
    EXPECT_EQ(AllFuses(p.readBack), fuses);
    if (jedutil && chip.jedutil) {
      const auto out = folder / (std::string(chip.name) + "-out.jed");
      ASSERT_TRUE(jedec::SaveJEDFile(p.readBack, out, chip.name, "LATTICE", static_cast<int>(p.Size()), chip.pins));
      std::vector<std::uint8_t> theirs, ours;
      ASSERT_TRUE(testing::JedutilReadFuses(in, theirs));
      ASSERT_TRUE(testing::JedutilReadFuses(out, ours));
      EXPECT_EQ(theirs, ours);
    }
    // The read-back editor verifies against the chip, and the blank check finds it programmed.
    EXPECT_EQ(p.Read(PldReadMode::Verify).code, ec::Ok);
    EXPECT_EQ(p.Read(PldReadMode::Blank).code, ec::Blank);
  }
}


// The shipped map of the simulated EPM3032A (byte model): program through the map with the
// security byte, verify, read back into the data buffer, blank check; the ID box.
TEST(PldOnTheSimulator, Epm3032aThroughItsShippedMap) {
  CatalogPld p("EPM3032A", "ALTERA");
  const pld_writer::PldMapImage map = pld_writer::Epm3032aMap();
  ASSERT_EQ(p.Read(PldReadMode::Blank).code, ec::Ok) << "a blank chip";
  const std::vector<std::uint8_t> zone0 = testing::Pattern(2208, 11);
  ASSERT_TRUE(p.e.z.buffer.StoreData(0, 0, 2208, zone0.data()));
  // A security setting that asks for the security fuse.
  const std::uint8_t lock = kPldSecuritySet;
  ASSERT_TRUE(p.e.z.buffer.StoreData(3, 0, 1, &lock));
  CProgramPLDModule& engine = p.Engine({opProgram, opVerify}, true);
  ASSERT_EQ(engine.RunOperations(), ec::Ok) << p.e.Lines().back();
  EXPECT_EQ(p.e.rig().SocketBytes(3, 0, 1), std::vector<std::uint8_t>{lock});
  // Chip row r, fuse c is zone-0 byte c x 96 + r; cells without a source took the default 1.
  for (std::uint32_t r : {0u, 1u, 95u}) {
    const auto row = p.e.rig().SocketBytes(0, r * 23, 23);
    for (std::uint32_t c = 0; c < 23; ++c) {
      const std::uint32_t cell = map.cells[r * 23 + c];
      EXPECT_EQ(row[c], cell == kPldNoSource ? 1 : zone0[cell]) << r << "," << c;
    }
  }
  // A security byte that differs from the buffer's never fails a verify.
  p.e.rig().SetSocketByte(3, 0, 0x01);
  EXPECT_EQ(p.Engine({opVerify}).RunOperations(), ec::Ok);
  EXPECT_EQ(p.Read(PldReadMode::Verify).code, ec::Ok);

  // Read back into a cleared buffer: every mapped byte, and the security byte only when asked.
  const std::vector<std::uint8_t> zeros(2208, 0);
  for (bool security : {false, true}) {
    SCOPED_TRACE(security);
    ASSERT_TRUE(p.e.z.buffer.StoreData(0, 0, 2208, zeros.data()));
    ASSERT_TRUE(p.e.z.buffer.StoreData(3, 0, 1, &lock));
    ASSERT_EQ(p.Read(PldReadMode::Read, security, true).code, ec::Ok);
    std::vector<std::uint8_t> got(2208), want(2208, 0);
    for (std::uint32_t cell : map.cells)
      if (cell != kPldNoSource) want[cell] = zone0[cell];
    ASSERT_TRUE(p.e.z.buffer.GetData(0, 0, 2208, got.data()));
    EXPECT_EQ(got, want);
    std::uint8_t kept = 0;
    ASSERT_TRUE(p.e.z.buffer.GetData(3, 0, 1, &kept));
    EXPECT_EQ(kept, security ? 0x01 : lock);
  }
  EXPECT_EQ(p.Read(PldReadMode::Blank).code, ec::Blank);
  // A locked buffer takes nothing: the read fails and says so.
  p.e.z.buffer.SetLocked(true);
  EXPECT_EQ(p.Read(PldReadMode::Read).code, ec::Read);
  EXPECT_EQ(p.e.status.Last(), CategoryLine(kCategoryError, " " + Txt(T_ReadNotStored)));
  p.e.z.buffer.SetLocked(false);
  // Another chip in the socket: the ID box stops the run with the link's code.
  p.e.rig().unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0x01, 0x70, 0x64}; });
  EXPECT_EQ(p.Read(PldReadMode::Verify, false, true).code, ec::ChipId);
}

// The program folder of the build with a map folder of a test's own, for as long as it lives.
struct OwnPldMap {
  OwnPldMap(const char* folder, const pld_writer::PldMapImage& map) {
    const auto home = testing::FreshTestFolder(folder);
    for (const auto& entry : std::filesystem::directory_iterator(ProgramFolder()))
      if (entry.path().filename() != "PldFile") std::filesystem::create_symlink(entry.path(), home / entry.path().filename());
    std::filesystem::create_directories(home / "PldFile");
    EXPECT_TRUE(pld_writer::WritePldMap(home / "PldFile" / "EPM3032A.pld", map));
    SetProgramFolderForTesting(home);
  }
  ~OwnPldMap() {
    SetProgramFolderForTesting("");
    PLD_CloseFile();
  }
};

// A map with more rows than zone-0 positions: the row at the limit has nothing to read, and
// neither the engine's verify nor the read dialog's passes fail on it.
TEST(PldOnTheSimulator, MapRowsPastTheZoneEnd) {
  CatalogPld p("EPM3032A", "ALTERA");
  pld_writer::PldMapImage map;
  map.addressModel = 1;
  map.defaultValue = 1;
  map.rows = 96;
  map.cols = 23;
  for (std::uint32_t i = 0; i < 96 * 23; ++i) map.cells.push_back(i % 40);
  const OwnPldMap own("pldshort", map);
  p.e.info().Zone[0].Size = 40;  // row 40 is read with length 0
  testing::AssignZonesFor(p.e.info(), p.e.z.buffer);
  const std::vector<std::uint8_t> zone0 = testing::Pattern(40, 3);
  ASSERT_TRUE(p.e.z.buffer.StoreData(0, 0, 40, zone0.data()));
  ASSERT_EQ(p.Engine({opProgram, opVerify}).RunOperations(), ec::Ok) << p.e.Lines().back();
  EXPECT_EQ(p.e.rig().SocketBytes(0, 41 * 23, 2), (std::vector<std::uint8_t>{zone0[41 * 23 % 40], zone0[(41 * 23 + 1) % 40]}));
  EXPECT_EQ(p.Read(PldReadMode::Verify).code, ec::Ok);
  EXPECT_EQ(p.Read(PldReadMode::Read).code, ec::Ok);
}

// A map in the bit model: cells are bit numbers into zone 0; a cell without a source takes the
// default value and is never compared.
TEST(PldOnTheSimulator, Epm3032aInTheBitModel) {
  CatalogPld p("EPM3032A", "ALTERA");
  pld_writer::PldMapImage map;
  map.addressModel = 0;
  map.defaultValue = 0;
  map.rows = 96;
  map.cols = 23;
  for (std::uint32_t i = 0; i < 96 * 23; ++i) map.cells.push_back(i * 3);
  map.cells[5 * 23] = kPldNoSource;
  const OwnPldMap own("pldbits", map);

  const std::vector<std::uint8_t> zone0 = testing::Pattern(2208, 5);
  ASSERT_TRUE(p.e.z.buffer.StoreData(0, 0, 2208, zone0.data()));
  ASSERT_EQ(p.Engine({opProgram, opVerify}).RunOperations(), ec::Ok) << p.e.Lines().back();
  auto bit = [&](std::uint32_t cell) { return static_cast<std::uint8_t>((zone0[cell >> 3] >> (cell & 7)) & 1); };
  EXPECT_EQ(p.e.rig().SocketBytes(0, 0, 3), (std::vector<std::uint8_t>{bit(0), bit(3), bit(6)}));
  EXPECT_EQ(p.e.rig().SocketBytes(0, 5 * 23, 1), std::vector<std::uint8_t>{0}) << "the default value";
  // The default cell never fails a verify.
  p.e.rig().SetSocketByte(0, 5 * 23, 1);
  EXPECT_EQ(p.Read(PldReadMode::Verify).code, ec::Ok);
  // A mapped cell does, with its place (cell 3: bit 3 of byte 0) and what each side holds.
  p.e.rig().SetSocketByte(0, 1, bit(3) ^ 1);
  EXPECT_EQ(p.Read(PldReadMode::Verify).code, ec::Verify);
  const std::string detail = "数据区 地址 0x00000000 位 3: 芯片为 " + std::to_string(bit(3) ^ 1) + ", 缓冲区为 " +
                             std::to_string(bit(3));
  EXPECT_EQ(p.run->DetailText, detail);
  EXPECT_EQ(p.e.status.Last(), "效验错!|" + detail);
  EXPECT_EQ(p.e.status.lines.back().colour, 255);
  EXPECT_EQ(p.Engine({opVerify}).RunOperations(), ec::Verify);
  // Read back: each mapped bit set or cleared, the other bits kept.
  p.e.rig().SetSocketByte(0, 1, bit(3));
  std::vector<std::uint8_t> ones(2208, 0xFF);
  ASSERT_TRUE(p.e.z.buffer.StoreData(0, 0, 2208, ones.data()));
  ASSERT_EQ(p.Read(PldReadMode::Read).code, ec::Ok);
  std::vector<std::uint8_t> got(2208);
  ASSERT_TRUE(p.e.z.buffer.GetData(0, 0, 2208, got.data()));
  std::vector<std::uint8_t> want = ones;
  for (std::uint32_t cell : map.cells) {
    if (cell == kPldNoSource) continue;
    const auto mask = static_cast<std::uint8_t>(1u << (cell & 7));
    want[cell >> 3] = static_cast<std::uint8_t>(bit(cell) ? want[cell >> 3] | mask : want[cell >> 3] & ~mask);
  }
  EXPECT_EQ(got, want);
}

// The read dialog's row passes: failures that must not look like success, a stop between rows
// that keeps the rows read, and the verify line.
TEST(PldOnTheSimulator, ReadRunFailuresAndStop) {
  CatalogPld p("GAL16V8", "LATTICE");
  const std::vector<std::uint8_t> fuses = RandomFuses(p.Size(), 9);
  ASSERT_TRUE(p.fuses.SetBinData(0, p.Size(), fuses.data(), false));
  ASSERT_EQ(p.Engine({opProgram}).RunOperations(), ec::Ok);

  // A read-only editor keeps its fuses: the read fails instead of reporting success.
  p.readBack.FillValues(0);
  p.readBack.SetReadOnly(true);
  EXPECT_EQ(p.Read(PldReadMode::Read).code, ec::Read);
  EXPECT_EQ(p.e.status.Last(), CategoryLine(kCategoryError, " " + Txt(T_ReadNotStored)));
  EXPECT_EQ(p.e.rig().link.CountFrames(0x22), 0) << "nothing read for nothing";
  p.readBack.SetReadOnly(false);

  // The exit button during a read: the pass stops at the next row, and the rows read so far are
  // not kept: the editor holds what it held.
  int pumps = 0;
  p.e.rig().app.ctx.pump = [&] {
    if (++pumps == 3 && p.run) p.run->Cancelled = true;
  };
  const PldReadOutcome stopped = p.Read(PldReadMode::Read);
  EXPECT_EQ(stopped.code, ec::UserCancel);
  EXPECT_FALSE(stopped.errorSound);
  EXPECT_EQ(AllFuses(p.readBack), std::vector<std::uint8_t>(static_cast<std::size_t>(p.Size()), 0));
  p.e.rig().app.ctx.pump = [] {};

  // A second press while a run is under way (the link lets the window work) does nothing.
  PldReadOutcome nested;
  p.e.rig().app.ctx.pump = [&] {
    if (!nested.refused) nested = p.run->Run({.mode = PldReadMode::Blank});
  };
  EXPECT_EQ(p.Read(PldReadMode::Read).code, ec::Ok);
  EXPECT_TRUE(nested.refused);
  p.e.rig().app.ctx.pump = [] {};

  // Verify: a difference gives the red line naming the fuse (chip row 5 is the map's column 5;
  // its fuse 7 is the map's 7 x 32 + 5) and the failed light; a link failure goes to the error
  // reporter.
  const std::uint8_t held = p.readBack.Value(229);
  p.readBack.PutValue(229, held ^ 1);
  const PldReadOutcome differs = p.Read(PldReadMode::Verify);
  EXPECT_EQ(differs.code, ec::Verify);
  EXPECT_TRUE(differs.errorSound);
  EXPECT_EQ(p.e.status.Last(), "效验错!|熔丝区 熔丝 229: 芯片为 " + std::to_string(held) + ", 熔丝图为 " +
                                   std::to_string(held ^ 1));
  EXPECT_EQ(p.e.host.programmerStates.back(), 2);
  // The line follows the language.
  const auto english = ExistingProgramPath("Lang\\ENU.lng");
  ASSERT_TRUE(english && LoadLanguageFile(*english));
  EXPECT_EQ(p.Read(PldReadMode::Verify).code, ec::Verify);
  EXPECT_EQ(p.e.status.Last(), "Verify error!|Fuses, fuse 229: the chip holds " + std::to_string(held) +
                                   ", the fuse map " + std::to_string(held ^ 1));
  UseBuiltInLanguage();
  p.e.rig().unit().ArmFaults([](sim::Faults& f) { f.blockFailure = {1, 2, 0x22}; });
  EXPECT_EQ(p.Read(PldReadMode::Verify).code, ec::Read);
  EXPECT_NE(p.e.status.Last().find(Msg(S_HintBar_Ero)), std::string::npos) << p.e.status.Last();
}

// What a read may change: the editor's fuses and the checksum shown for them, and for a
// map-driven chip zone 0 and the security byte of the data buffer.
struct PldShown {
  std::vector<std::uint8_t> fuses, zone0, security;
  std::string checksum;
  bool operator==(const PldShown&) const = default;
};

PldShown Shown(CatalogPld& p) {
  PldShown s{AllFuses(p.readBack), p.e.z.Zone(0), p.e.z.Zone(3), {}};
  p.readBack.GetCheckSum(s.checksum);
  return s;
}

// Design A in the chip; design B (the file) in the editor, or for a map-driven chip in the buffer.
void DesignAInTheChipBInTheEditor(CatalogPld& p, bool map) {
  if (map) {
    const std::vector<std::uint8_t> a = testing::Pattern(2208, 11), b = testing::Pattern(2208, 12);
    ASSERT_TRUE(p.e.z.buffer.StoreData(0, 0, 2208, a.data()));
    ASSERT_EQ(p.Engine({opProgram}).RunOperations(), ec::Ok) << p.e.Lines().back();
    ASSERT_TRUE(p.e.z.buffer.StoreData(0, 0, 2208, b.data()));
    p.e.rig().SetSocketByte(3, 0, 0x01);
    return;
  }
  const std::vector<std::uint8_t> a = RandomFuses(p.Size(), 21), b = RandomFuses(p.Size(), 22);
  ASSERT_TRUE(p.fuses.SetBinData(0, p.Size(), a.data(), false));
  ASSERT_EQ(p.Engine({opProgram}).RunOperations(), ec::Ok) << p.e.Lines().back();
  ASSERT_TRUE(p.readBack.SetBinData(0, p.Size(), b.data(), false));
}

// A PLD read cut off anywhere (the programmer pulled at any transfer, Exit at any row) leaves the
// fuse map, its checksum and the buffer as they were, and says why; one that ran to its end shows
// the chip's design. Never a mixture of chip and file.
TEST(PldOnTheSimulator, AReadCutOffLeavesTheMapAsItWas) {
  for (const auto& [chip, maker] : {std::pair{"GAL16V8", "LATTICE"}, std::pair{"EPM3032A", "ALTERA"}}) {
    SCOPED_TRACE(chip);
    const bool map = std::string_view(chip) == "EPM3032A";
    PldShown whole;
    int pumps = 0;
    {
      CatalogPld c(chip, maker);
      DesignAInTheChipBInTheEditor(c, map);
      c.e.rig().app.ctx.pump = [&] { ++pumps; };
      ASSERT_EQ(c.Read(PldReadMode::Read, map).code, ec::Ok) << c.e.Lines().back();
      whole = Shown(c);
    }
    CatalogPld p(chip, maker);
    DesignAInTheChipBInTheEditor(p, map);
    const PldShown file = Shown(p);
    ASSERT_NE(file, whole);
    // Back to the file after a read that got through.
    auto reopen = [&] {
      ASSERT_TRUE(p.readBack.SetBinData(0, p.Size(), file.fuses.data(), false));
      ASSERT_TRUE(p.e.z.buffer.StoreData(0, 0, static_cast<std::uint32_t>(file.zone0.size()), file.zone0.data()));
      ASSERT_TRUE(p.e.z.buffer.StoreData(3, 0, static_cast<std::uint32_t>(file.security.size()), file.security.data()));
    };
    sim::Unit& unit = p.e.rig().unit();
    // Pulled at each transfer in turn (every third for the map's many rows keeps the run short),
    // until the read gets through before the fault fires.
    const int stride = map ? 3 : 1;
    bool through = false;
    for (int n = 1; !through && n < 5000; n += stride) {
      SCOPED_TRACE("programmer pulled at transfer " + std::to_string(n));
      unit.ArmFaults([n](sim::Faults& f) { f.unplugAtTransfer = n; });
      const PldReadOutcome out = p.Read(PldReadMode::Read, map);
      EXPECT_TRUE(out.code == ec::Ok ? Shown(p) == whole : Shown(p) == file) << p.e.status.Last();
      EXPECT_NE(p.e.status.Last(), CategoryLine(kCategoryError, " " + Msg(S_elHaveEro)));
      through = unit.Plugged();
      unit.ArmFaults([](sim::Faults& f) { f.unplugAtTransfer = 0; });
      unit.Replug();
      reopen();
    }
    EXPECT_TRUE(through);
    for (int k = 1; k <= pumps; k += stride) {
      SCOPED_TRACE("Exit pressed at pump " + std::to_string(k));
      int seen = 0;
      p.e.rig().app.ctx.pump = [&] {
        if (++seen == k && p.run) p.run->Cancelled = true;
      };
      const PldReadOutcome out = p.Read(PldReadMode::Read, map);
      EXPECT_TRUE(out.code == ec::Ok ? Shown(p) == whole : Shown(p) == file) << p.e.status.Last();
      if (out.code == ec::UserCancel) {
        EXPECT_EQ(p.e.status.Last(), CategoryLine(kCategoryStatus, " " + Msg(S_elUserCancel)));
      }
      reopen();
    }
    p.e.rig().app.ctx.pump = [] {};
    ASSERT_EQ(p.Read(PldReadMode::Read, map).code, ec::Ok);
    EXPECT_EQ(Shown(p), whole);
  }
}

// A finished read tells the map's listeners (the checksum) once; a map locked while the read runs
// keeps every fuse it had.
TEST(PldOnTheSimulator, AReadTellsTheMapOnceAndALockedMapKeepsItsFuses) {
  CatalogPld p("GAL16V8", "LATTICE");
  const std::vector<std::uint8_t> file = RandomFuses(p.Size(), 31);
  ASSERT_TRUE(p.readBack.SetBinData(0, p.Size(), file.data(), false));
  int changes = 0;
  p.readBack.OnProtectedChange = [&](int, int, std::uint8_t&, bool&) { ++changes; };
  ASSERT_EQ(p.Read(PldReadMode::Read).code, ec::Ok) << p.e.status.Last();
  EXPECT_EQ(changes, 1);
  ASSERT_NE(AllFuses(p.readBack), file);

  ASSERT_TRUE(p.readBack.SetBinData(0, p.Size(), file.data(), false));
  p.e.rig().app.ctx.pump = [&] { p.readBack.SetLocked(true); };
  EXPECT_EQ(p.Read(PldReadMode::Read).code, ec::Read);
  p.readBack.SetLocked(false);
  EXPECT_EQ(AllFuses(p.readBack), file);
}

TEST(PldProgramPress, OperationLineAndList) {
  struct Case {
    PldProgramSteps steps;
    const char* line;
    std::vector<std::uint32_t> list;
  };
  const Case cases[] = {
      {{false, false, false}, "操作|Program ", {opProgram}},
      {{true, false, false}, "操作|Erase -> Program ", {opErase, opProgram}},
      {{false, true, true}, "操作|Blank -> Program -> Verify", {opBlank, opProgram, opVerify}},
      {{true, true, true}, "操作|Erase -> Blank -> Program -> Verify", {opErase, opBlank, opProgram, opVerify}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PldOperationLine(c.steps), c.line);
    OperationCodes want;
    want.fill(kOperationListEnd);
    std::copy(c.list.begin(), c.list.end(), want.begin());
    EXPECT_EQ(ComposePldOperationList(c.steps), want) << c.line;
  }
}

// A chip the programmer refuses at power-on has had no ID read: the run's detail is empty, not the
// ID of the chip before it.
TEST(PldOnTheSimulator, AChipRefusedAtPowerOnLeavesNoIdOfTheChipBefore) {
  CatalogPld p("EPM3032A", "ALTERA");
  CProgramPLDModule& engine = p.Engine({opReadId});
  ASSERT_EQ(engine.RunOperations(), ec::Ok) << p.e.Lines().back();
  EXPECT_FALSE(engine.IdText.empty());
  p.e.rig().unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0x01, 0x02}; });
  EXPECT_EQ(engine.RunOperations(), ec::ChipId);
  EXPECT_EQ(engine.IdText, "");
}

// One press of the program dialog: the counter, the ID box with the link's own code, the closing
// line; a counter that is no number sends nothing.
TEST(PldProgramPress, CounterIdCheckAndOutcome) {
  CatalogPld p("EPM3032A", "ALTERA");
  CProgramPLDModule& engine = p.Engine({});
  CPldProgramRun press(p.e.rig().app.ctx, p.e.comm(), engine, p.e.status, p.e.progress);
  OperationCodes list{};
  PldProgramSettings s;
  s.code.Checked = true;
  s.readId = true;
  s.steps.verifyAfter = true;

  s.counterText = "7x";
  PldProgramOutcome o = press.Run(s, list);
  EXPECT_TRUE(o.refused);
  EXPECT_EQ(p.e.rig().app.prompt.asked.size(), 1u);
  EXPECT_TRUE(p.e.rig().link.Frames().empty());

  s.counterText = "";
  o = press.Run(s, list);
  ASSERT_EQ(o.code, ec::Ok) << p.e.status.Last();
  EXPECT_EQ(o.counterText, "1");
  EXPECT_EQ(list, ComposePldOperationList(s.steps));
  EXPECT_EQ(p.e.status.Last().rfind(CategoryLine(kCategorySuccess, Msg(S_Time)), 0), 0u) << p.e.status.Last();
  EXPECT_EQ(p.e.host.programmerStates.back(), 0);

  // A wrong chip: the ID code, no sound, the counter kept; a lost link: its own code.
  p.e.rig().unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0x01, 0x70, 0x64}; });
  s.counterText = "41";
  o = press.Run(s, list);
  EXPECT_EQ(o.code, ec::ChipId);
  EXPECT_FALSE(o.errorSound);
  EXPECT_EQ(o.counterText, "41");
  p.e.rig().unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0x01, 0x70, 0x32}; });
  // The ID frame (opcode 0x2A) lost on the way.
  p.e.rig().link.failWrite = [](int pipe, std::span<const std::uint8_t> bytes) {
    return pipe == 3 && bytes.size() > 1 && bytes[1] == 0x2A;
  };
  o = press.Run(s, list);
  p.e.rig().link.failWrite = nullptr;
  EXPECT_EQ(o.code, ec::Communication);
}

// A tripped supply (the simulator tool's over-current) fails the press: nothing is programmed, the
// counter stays, the error sound follows and the reporter adds the supply's line.
TEST(PldProgramPress, AnOverCurrentFailsThePress) {
  CatalogPld p("GAL16V8", "LATTICE");
  const std::vector<std::uint8_t> fuses = RandomFuses(p.Size(), 5);
  ASSERT_TRUE(p.fuses.SetBinData(0, p.Size(), fuses.data(), false));
  CProgramPLDModule& engine = p.Engine({});
  CPldProgramRun press(p.e.rig().app.ctx, p.e.comm(), engine, p.e.status, p.e.progress);
  OperationCodes list{};
  PldProgramSettings s;
  s.code.Checked = true;
  s.steps.verifyAfter = true;
  s.counterText = "9";
  const sim::SparseMemory blank = p.e.rig().unit().State().socket.zones[0].memory;
  p.e.rig().unit().UpdateState([](sim::UnitState& u) { u.overcurrent = 1; });
  p.e.host.overcurrent = 1;
  const PldProgramOutcome o = press.Run(s, list);
  EXPECT_NE(o.code, ec::Ok);
  EXPECT_TRUE(o.errorSound);
  EXPECT_EQ(o.counterText, "9");
  EXPECT_EQ(p.e.status.Last(), CategoryLine(kCategoryError, " " + Msg(S_elOvercurrent1) + "(1)."));
  EXPECT_EQ(p.e.host.programmerStates.back(), 2);
  EXPECT_FALSE(p.e.rig().unit().State().chipPowered);
  EXPECT_TRUE(p.e.rig().unit().State().socket.zones[0].memory == blank) << "nothing programmed";
}

// The PLD chips of the catalogue, with a design for each: random fuses in the fuse map, or (for a
// map-driven chip) a pattern in zone 0 and a security setting of 0 in zone 3.
struct CatalogueDesign {
  const char* chip;
  const char* maker;
};
const CatalogueDesign kCataloguePlds[] = {
    {"GAL16V8", "LATTICE"}, {"ATF16LV8C", "LATTICE"}, {"GAL20V8", "LATTICE"}, {"GAL22V10", "LATTICE"}, {"EPM3032A", "ALTERA"}};

void LayDesign(CatalogPld& p, unsigned seed) {
  if (p.e.info().Capabilities.fuseMapData) {
    const std::vector<std::uint8_t> fuses = RandomFuses(p.Size(), seed);
    ASSERT_TRUE(p.fuses.SetBinData(0, p.Size(), fuses.data(), false));
    ASSERT_TRUE(p.readBack.SetBinData(0, p.Size(), fuses.data(), false));
    return;
  }
  const std::vector<std::uint8_t> zone0 = testing::Pattern(static_cast<std::uint32_t>(p.e.info().Zone[0].Size), seed);
  ASSERT_TRUE(p.e.z.buffer.StoreData(0, 0, static_cast<std::uint32_t>(zone0.size()), zone0.data()));
  const std::uint8_t security = 0;
  ASSERT_TRUE(p.e.z.buffer.StoreData(3, 0, 1, &security));
}

// A programmed chip, then a press with the program dialog's steps (erase, program, verify) and only
// the security fuse ticked: the run goes on to the fuse, its verify saying that nothing was ticked
// to compare (the rows were not programmed, and the fuse comes after it). A verify with nothing
// ticked and no Program entry before it still fails and says why. Every PLD of the catalogue.
TEST(PldOnTheSimulator, OnlyTheSecurityFuseTickedIsSetAfterAVerifyThatComparesNothing) {
  unsigned seed = 21;
  for (const CatalogueDesign& c : kCataloguePlds) {
    SCOPED_TRACE(c.chip);
    CatalogPld p(c.chip, c.maker);
    ASSERT_NO_FATAL_FAILURE(LayDesign(p, seed++));
    CProgramPLDModule& engine = p.Engine({});
    CPldProgramRun press(p.e.rig().app.ctx, p.e.comm(), engine, p.e.status, p.e.progress);
    OperationCodes list{};
    PldProgramSettings s;
    s.steps = {.eraseFirst = true, .blankFirst = false, .verifyAfter = true};
    s.code.Checked = true;
    s.counterText = "0";
    ASSERT_EQ(press.Run(s, list).code, ec::Ok) << p.e.status.Last();
    const std::vector<std::uint8_t> open = p.e.rig().SocketBytes(3, 0, 1);
    ASSERT_NE(open, std::vector<std::uint8_t>{0}) << "the fuse is not set by a run that does not ask for it";

    s.code.Checked = false;
    s.encrypt.Checked = true;
    s.counterText = "1";
    p.e.status.lines.clear();
    const PldProgramOutcome o = press.Run(s, list);
    ASSERT_EQ(o.code, ec::Ok) << p.e.status.Last();
    EXPECT_EQ(o.counterText, "2");
    EXPECT_EQ(p.e.rig().SocketBytes(3, 0, 1), std::vector<std::uint8_t>{0}) << "the security fuse is set";
    const std::vector<std::string> lines = p.e.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), CategoryLine(kCategoryStatus, Txt(T_NothingToVerify))),
              lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), CategoryLine(kCategoryStatus, Txt(T_ProgrammedNotCompared))),
              lines.end())
        << "nothing was programmed before the verify";
    EXPECT_NE(std::find(lines.begin(), lines.end(), CategoryLine(kCategoryStatus, Msg(S_EncryptOK))), lines.end());

    TContentBox none, encrypt;
    encrypt.Checked = true;
    engine.SetContentBoxes(none, encrypt, none);
    engine.OperationList.fill(kOperationListEnd);
    engine.OperationList[0] = opVerify;
    EXPECT_EQ(engine.RunOperations(), ec::NothingToVerify);
  }
}

// The batch wizard's engine (One Touch runs the same one) asks the design as the program dialog
// does: an EPM3032A whose Lock Bits do not ask for security is refused before its first frame, in
// the words the runs' logs show, and secured once they ask for it.
TEST(PldOnTheSimulator, TheBatchEngineSetsOnlyASecurityTheDesignAsksFor) {
  CatalogPld p("EPM3032A", "ALTERA");
  ASSERT_NO_FATAL_FAILURE(LayDesign(p, 4));
  const std::unique_ptr<IGuideEngine> batch = MakeGuidePldEngine(PldModuleLinks{.app = p.e.rig().app.ctx,
                                                                               .comm = p.e.comm(),
                                                                               .fuses = p.fuses,
                                                                               .buffer = p.e.z.buffer,
                                                                               .host = p.e.host,
                                                                               .progressBar = &p.e.progress});
  ProgramSettings s;
  s.CodeBox.Checked = true;
  s.ParameterBoxes[0].Checked = true;
  s.Operations[0] = opProgram;
  s.Operations[1] = opVerify;
  batch->SetSettings(s);
  const sim::Descriptor d = p.e.rig().Descriptor();
  for (std::uint8_t setting : {std::uint8_t{0xFF}, std::uint8_t{0x01}, std::uint8_t{0x5A}}) {
    SCOPED_TRACE(static_cast<int>(setting));
    ASSERT_TRUE(p.e.z.buffer.StoreData(3, 0, 1, &setting));
    // Known at the batch's start, before any chip: the same answer.
    EXPECT_EQ(batch->BatchRefusal(), ec::SecurityNotAsked);
    std::string detail;
    EXPECT_EQ(batch->RunChip(1, detail), ec::SecurityNotAsked);
    EXPECT_TRUE(p.e.rig().link.Frames().empty());
    EXPECT_FALSE(sim::PldSecured(d, p.e.rig().unit().State().socket));
  }
  EXPECT_EQ(ErrorCodeText(p.e.rig().app.ctx, ec::SecurityNotAsked), Txt(T_PldSecurityNotAsked));
  const std::uint8_t asks = kPldSecuritySet;
  ASSERT_TRUE(p.e.z.buffer.StoreData(3, 0, 1, &asks));
  EXPECT_EQ(batch->BatchRefusal(), ec::Ok);
  std::string detail;
  EXPECT_EQ(batch->RunChip(1, detail), ec::Ok);
  EXPECT_TRUE(sim::PldSecured(d, p.e.rig().unit().State().socket));
}

// A verify that finds the chip different from its design names the zone, the place (a GAL's fuse
// numbered as the fuse map numbers it, a map-driven chip's zone-0 byte) and what each side holds,
// on every path: the program dialog's error line, the batch's detail and the verify dialog's red
// line. The chip is changed as the press's verify begins, after its rows went out.
TEST(PldOnTheSimulator, AFailedVerifyNamesTheZoneThePlaceAndWhatEachSideHolds) {
  struct Case {
    const char* chip;
    const char* maker;
    int zone;
    std::uint32_t offset;  // in the chip's zone
    const char* place;     // the zone and the place, as the line says them
  };
  const Case cases[] = {
      // Chip row 5, its fuse 7: the map's row 7, column 5 (32 fuses a row).
      {"GAL16V8", "LATTICE", 0, 5 * 64 + 7, "熔丝区 熔丝 229"},
      // The extra row's position 100 takes the fuse 145 behind the array of 2048.
      {"GAL16V8", "LATTICE", 1, 100, "附加熔丝 熔丝 2193"},
      {"ATF16LV8C", "LATTICE", 1, 64, "附加熔丝 熔丝 2194"},
      // Rows as bulk transfers: the last fuse of the last row.
      {"GAL20V8", "LATTICE", 0, 39 * 64 + 63, "熔丝区 熔丝 2559"},
      // The S0/S1 pairs go swapped: position 64 takes the fuse 1 behind the array of 5808.
      {"GAL22V10", "LATTICE", 1, 64, "附加熔丝 熔丝 5809"},
      // Chip row 3, cell 10 of the shipped map: zone-0 byte 10 x 96 + 3.
      {"EPM3032A", "ALTERA", 0, 3 * 23 + 10, "数据区 地址 0x000003C3"},
  };
  unsigned seed = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    CatalogPld p(c.chip, c.maker);
    ASSERT_NO_FATAL_FAILURE(LayDesign(p, seed++));
    const bool fuseMap = p.e.info().Capabilities.fuseMapData;
    if (!fuseMap) {
      ASSERT_EQ(pld_writer::Epm3032aMap().cells[c.offset], 0x3C3u);
    }
    CProgramPLDModule& engine = p.Engine({});
    CPldProgramRun press(p.e.rig().app.ctx, p.e.comm(), engine, p.e.status, p.e.progress);
    OperationCodes list{};
    PldProgramSettings s;
    s.steps.verifyAfter = true;
    s.code.Checked = true;
    s.counterText = "0";
    std::uint8_t design = 0;
    bool changed = false;
    p.e.rig().app.ctx.pump = [&] {
      if (changed || p.e.status.Last() != CategoryLine(kCategoryStatus, Msg(S_Verifying))) return;
      design = p.e.rig().SocketBytes(c.zone, c.offset, 1).at(0);
      p.e.rig().SetSocketByte(c.zone, c.offset, design ^ 1);
      changed = true;
    };
    const PldProgramOutcome o = press.Run(s, list);
    p.e.rig().app.ctx.pump = [] {};
    ASSERT_TRUE(changed);
    EXPECT_EQ(o.code, ec::Verify);
    auto number = [&](int value) {
      return fuseMap ? std::to_string(value) : "0x" + HexUpper(static_cast<std::uint64_t>(value), 2);
    };
    const std::string area = std::string(c.place) + ": 芯片为 " + number(design ^ 1) +
                             (fuseMap ? ", 熔丝图为 " : ", 缓冲区为 ") + number(design);
    EXPECT_TRUE(p.e.status.Last().ends_with("(" + area + ").")) << p.e.status.Last();

    CGuidePldEngine batch(engine);
    ProgramSettings settings;
    settings.CodeBox.Checked = true;
    settings.Operations[0] = opVerify;
    batch.SetSettings(settings);
    std::string detail;
    EXPECT_EQ(batch.RunChip(1, detail), ec::Verify);
    EXPECT_EQ(detail, area);

    EXPECT_EQ(p.Read(PldReadMode::Verify).code, ec::Verify);
    EXPECT_EQ(p.e.status.Last(), Txt(T_PldVerifyFailed) + area);
    if (!fuseMap) {
      // EPM3032A's line as an English window shows it.
      const auto english = ExistingProgramPath("Lang\\ENU.lng");
      ASSERT_TRUE(english && LoadLanguageFile(*english));
      EXPECT_EQ(p.Read(PldReadMode::Verify).code, ec::Verify);
      EXPECT_EQ(p.e.status.Last(), "Verify error!|Data, address 0x000003C3: the chip holds 0x" +
                                       HexUpper(static_cast<std::uint64_t>(design ^ 1), 2) + ", the buffer 0x" +
                                       HexUpper(design, 2));
      UseBuiltInLanguage();
    }
  }
}

}  // namespace
}  // namespace fb
