// The LPC900 family through the main window's commands on the simulated programmer: every chip of
// the catalogue programmed, verified and erased sector by sector with its own geometry, and the
// sector-security bytes checked by what the chip keeps of them.

#include <QComboBox>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <random>

#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/common/app_context.h"
#include "fusebay/buffer/ui/another_edit.h"
#include "fusebay/chiptools/chip_index.h"
#include "fusebay/chiptools/lpc900/lpc900_layout.h"
#include "fusebay/chiptools/lpc900/ui/frm_erase900.h"
#include "fusebay/chiptools/lpc900/ui/frm_verify900.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/operations/ui/tests/program_dialog_rig.h"

namespace fb::lpc900_family {
namespace {

using testing::Bytes;
using testing::Named;
using testing::ProgramRig;

// Every chip of the catalogue whose record is of the LPC900 family, as (maker, chip).
std::vector<std::pair<std::string, std::string>> Lpc900Chips(const MainState& window) {
  std::vector<std::pair<std::string, std::string>> found;
  CChipIndex index;
  const auto file = ExistingProgramPath(window.Folders.LibFolder + "index.dvx");
  if (!file || !index.Load(*file)) return found;
  MainState state;
  state.Folders = window.Folders;
  AppContext ctx;
  ctx.state = &state;
  ctx.options = &state;
  std::vector<CChipIndex::TreeMaker> tree;
  EXPECT_TRUE(index.BuildTree(kTypeAll, "", tree));
  for (const auto& maker : tree) {
    CChipIndex::ChipList chips;
    EXPECT_TRUE(index.ListMakerChips(maker.name, kTypeAll, "", chips));
    for (std::uint32_t c : chips) {
      CBasicInfo info(ctx);
      if (info.LoadChip(index.Name(c), maker.name) && info.Rules.family == ChipFamily::Lpc900)
        found.emplace_back(maker.name, index.Name(c));
    }
  }
  return found;
}

Bytes Random(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

void SetZone(TfrmMain& w, int zone, const Bytes& bytes) {
  if (bytes.empty()) return;
  EXPECT_TRUE(testing::HexView(w).Buffer().SetData(zone, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data(), true));
}

// The flash of the chip in the socket: zone 0, then zone 1.
Bytes ChipFlash(ProgramRig& r) {
  const sim::UnitState s = r.unit().State();
  Bytes out;
  for (int k : {0, 1}) {
    const sim::SocketZone& z = s.socket.zones[static_cast<std::size_t>(k)];
    Bytes part(z.present ? z.memory.Size() : 0);
    z.memory.Read(0, part);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

std::string LastLine(const THintBar& bar) {
  const StatusLineModel& h = bar.History();
  return h.Count() ? h.At(h.Count() - 1).text : std::string();
}

std::string SuccessTimeStart() { return CategoryLine(kCategorySuccess, Msg(S_Time)); }

// Programs the buffer with the operation list Program, Verify and every parameter box ticked;
// whether the run ended as a success.
bool ProgramEverything(ProgramRig& r) {
  r.main().State().OperationList.fill(kOperationListEnd);
  r.main().State().OperationList[0] = opProgram;
  r.main().State().OperationList[1] = opVerify;
  bool succeeded = false;
  EXPECT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    for (QCheckBox* b : {ui.ckbParameter1, ui.ckbParameter2, ui.ckbParameter3, ui.ckbParameter4})
      b->setChecked(!b->isHidden() && b->isEnabled());
    ui.BtnProgram->click();
    succeeded = testing::LastLine(d).starts_with(SuccessTimeStart());
    EXPECT_TRUE(succeeded) << testing::LastLine(d);
    ui.BtnCancel->click();
  }));
  return succeeded;
}

// A socket that takes the chip selected, as the default run's does: each chip of the family is
// the one its record describes; programmed from the buffer, its verify passes on every row, and
// erasing one sector blanks exactly that sector.
TEST(Lpc900Family, EveryChipProgramsVerifiesAndErasesItsOwnSectors) {
  ProgramRig r;
  r.unit().UpdateState([](sim::UnitState& s) { s.socketMode = sim::SocketMode::Match; });
  TfrmMain& w = r.rig.Start();
  const auto chips = Lpc900Chips(w.State());
  ASSERT_GE(chips.size(), 8u);
  unsigned seed = 1;
  for (const auto& [maker, name] : chips) {
    SCOPED_TRACE(name);
    ASSERT_EQ(w.SelectChip(maker, name), 1);
    const CBasicInfo& chip = *w.pBasicInfo();
    const Lpc900Geometry g = Lpc900Geometry::Of(chip);
    const int sectors = g.SectorCount();
    const Bytes flash = Random(static_cast<std::size_t>(g.FlashSize()), ++seed);
    SetZone(w, 0, Bytes(flash.begin(), flash.begin() + g.zone0Size));
    SetZone(w, 1, Bytes(flash.begin() + g.zone0Size, flash.end()));
    const bool eeprom = chip.Zone[2].Present && chip.Zone[2].Size > 0;
    if (eeprom) SetZone(w, 2, Random(static_cast<std::size_t>(chip.Zone[2].Size), ++seed));
    Bytes config{0x63, 0x5A, 0x12, 0x01};
    for (int s = 4; s < chip.Zone[3].Size; ++s) config.push_back(static_cast<std::uint8_t>(s % 8));
    SetZone(w, 3, config);

    ASSERT_TRUE(ProgramEverything(r));
    const sim::SocketState socket = r.unit().State().socket;
    for (int k = 0; k < kZoneCount; ++k) {
      const tgZoneInfo& zone = chip.Zone[static_cast<std::size_t>(k)];
      const sim::SocketZone& held = socket.zones[static_cast<std::size_t>(k)];
      EXPECT_EQ(held.present, zone.Present && zone.Size > 0) << "zone " << k;
      if (held.present && zone.Present) {
        EXPECT_EQ(held.memory.Size(), static_cast<std::uint32_t>(zone.Size)) << "zone " << k;
      }
    }
    EXPECT_EQ(ChipFlash(r), flash);
    EXPECT_EQ(r.SocketZone(3, config.size()), config);

    if (chip.Capabilities.lpc954) {
      auto verify = testing::ModalAnswer::For<TfrmVerifyLPC954>([&](TfrmVerifyLPC954& d) {
        const QTreeWidget& list = *Named<QTreeWidget>(d, "ListView1");
        // A row for each of the chip's sectors, the global CRC and the configuration: none that
        // could never hold anything.
        int shown = 0;
        for (int row = 0; row < list.topLevelItemCount(); ++row) shown += !list.topLevelItem(row)->isHidden();
        EXPECT_EQ(shown, sectors + 2);
        Named<QPushButton>(d, "BtnVerify")->click();
        for (int row = 0; row < list.topLevelItemCount(); ++row)
          if (!list.topLevelItem(row)->isHidden()) {
            EXPECT_EQ(list.topLevelItem(row)->text(3), "Successful!") << list.topLevelItem(row)->text(0).toStdString();
          }
        EXPECT_TRUE(LastLine(*Named<THintBar>(d, "HintBar1")).starts_with(SuccessTimeStart()));
        d.reject();
      });
      Named<QToolButton>(w, "BtnVerify")->click();
      EXPECT_EQ(verify->answered(), 1);
    } else {
      auto verify = testing::ModalAnswer::For<TfrmVerify900>([&](TfrmVerify900& d) {
        // A row for each of the chip's sectors and none that could never hold anything.
        for (int s = 0; s < 8; ++s)
          for (const char* field : {"edChipSec%1", "edBuffSec%1", "edResultSec%1"})
            EXPECT_EQ(Named<TAnotherEdit>(d, qPrintable(QString::fromUtf8(field).arg(s)))->isVisibleTo(&d), s < sectors)
                << field << " " << s;
        Named<QCheckBox>(d, "ckbEEP")->setChecked(eeprom);
        Named<QPushButton>(d, "BtnVerify")->click();
        QStringList rows{"edResultTotal", "edResultData"};
        for (int s = 0; s < sectors; ++s) rows << QStringLiteral("edResultSec%1").arg(s);
        if (eeprom) rows << "edResultEEP";
        for (const QString& row : rows) EXPECT_EQ(Named<TAnotherEdit>(d, qPrintable(row))->Text(), "Successful!") << row.toStdString();
        EXPECT_TRUE(LastLine(*Named<THintBar>(d, "HintBar1")).starts_with(SuccessTimeStart()));
        d.reject();
      });
      Named<QToolButton>(w, "BtnVerify")->click();
      EXPECT_EQ(verify->answered(), 1);
    }

    auto erase = testing::ModalAnswer::For<TfrmErase900>([&](TfrmErase900& d) {
      Named<QRadioButton>(d, "rbAppoint")->click();
      QComboBox& sector = *Named<QComboBox>(d, "cbSector");
      QComboBox& page = *Named<QComboBox>(d, "cbPage");
      EXPECT_EQ(sector.count(), sectors + 1);
      page.setCurrentIndex(page.count() - 1);  // "All Pages"
      for (int s = 0; s < sectors && s + 1 < sector.count(); ++s) {
        r.unit().UpdateState([&](sim::UnitState& st) {
          st.socket.zones[0].memory.Write(0, std::span(flash).first(static_cast<std::size_t>(g.zone0Size)));
          st.socket.zones[1].memory.Write(0, std::span(flash).subspan(static_cast<std::size_t>(g.zone0Size)));
        });
        sector.setCurrentIndex(s);
        Named<QPushButton>(d, "BtnErase")->click();
        EXPECT_TRUE(LastLine(*Named<THintBar>(d, "HintBar1")).starts_with(SuccessTimeStart())) << "sector " << s;
        Bytes expected = flash;
        const auto from = static_cast<std::size_t>(s) * static_cast<std::size_t>(g.sectorSize);
        const std::size_t to = s == sectors - 1 ? expected.size() : from + static_cast<std::size_t>(g.sectorSize);
        std::fill(expected.begin() + static_cast<std::ptrdiff_t>(from), expected.begin() + static_cast<std::ptrdiff_t>(to), 0xFF);
        EXPECT_EQ(ChipFlash(r), expected) << "sector " << s;
      }
      d.reject();
    });
    Named<QToolButton>(w, "BtnErase")->click();
    EXPECT_EQ(erase->answered(), 1);
  }
}

// The chip keeps only the three flags of a sector-security byte. Program and its verify after the
// list compare those flags, for the eight-sector chips and the P89LPC954's two halves alike.
TEST(Lpc900Family, SecurityBytesAreComparedByTheFlagsTheChipKeeps) {
  for (const char* name : {"P89LPC932A1", "P89LPC954"}) {
    SCOPED_TRACE(name);
    ProgramRig r;
    TfrmMain& w = r.Start("NXP", name, 20);
    r.FillBuffer(3);
    const int size = w.pBasicInfo()->Zone[3].Size;
    Bytes config{0x63, 0x5A, 0x12, 0x01}, kept = config;
    for (int s = 4; s < size; ++s) {
      config.push_back(static_cast<std::uint8_t>(0xF8 | s % 8));
      kept.push_back(static_cast<std::uint8_t>(s % 8));
    }
    SetZone(w, 3, config);
    EXPECT_TRUE(ProgramEverything(r));
    EXPECT_EQ(r.SocketZone(3, kept.size()), kept);
  }
}

}  // namespace
}  // namespace fb::lpc900_family
