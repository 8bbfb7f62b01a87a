// The PLD engine and the PLD read run end to end: chips of the default catalogue on the simulated
// programmer, whose rows the programmer takes by row index. JEDEC files in and out through
// jedutil where it is installed.

#include <random>

#include "fusebay/buffer/fuse_map/fuse_map.h"
#include "fusebay/buffer/fuse_map/jedec_file.h"
#include "fusebay/common/messages.h"
#include "fusebay/common/paths.h"
#include "fusebay/common/testing/jedutil.h"
#include "fusebay/common/testing/test_folder.h"
#include "fusebay/link/feedback.h"
#include "fusebay/mainwindow/chip_display.h"
#include "fusebay/operations/pld_module.h"
#include "fusebay/operations/pld_program_run.h"
#include "fusebay/operations/pld_read_run.h"
#include "fusebay/operations/tests/engine_rig.h"
#include "libs/pld/pld.h"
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

}  // namespace
}  // namespace fb
