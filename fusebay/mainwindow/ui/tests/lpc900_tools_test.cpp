// The LPC900 family's dialogs and hooks in the main window, on the simulated programmer.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QToolButton>

#include "fusebay/chiptools/lpc900/lpc900_layout.h"
#include "fusebay/chiptools/lpc900/ui/frm_config900.h"
#include "fusebay/chiptools/lpc900/ui/frm_erase900.h"
#include "fusebay/chiptools/lpc900/ui/frm_read900.h"
#include "fusebay/chiptools/lpc900/ui/frm_verify900.h"
#include "fusebay/buffer/ui/another_edit.h"
#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/controls/ui/explore_list.h"
#include "fusebay/controls/ui/explorer.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/link/basic_comm.h"
#include "base/ccrc.h"
#include "fusebay/mainwindow/ui/features/explorer_pane.h"
#include "fusebay/mainwindow/ui/features/link_binding.h"
#include "fusebay/mainwindow/ui/features/operation_commands.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "sim/chip/chip_core.h"
#include "sim/chip/lpc900_chip.h"

namespace fb {
namespace {

using testing::MainWindowRig;
using testing::ModalAnswer;
using testing::Named;

template <typename T>
int Opens(TfrmMain& w, const char* button, const char* objectName = nullptr) {
  std::string seen;
  auto answer = ModalAnswer::For<T>([&](T& d) {
    seen = d.objectName().toStdString();
    d.reject();
  });
  Named<QToolButton>(w, button)->click();
  if (objectName) {
    EXPECT_EQ(seen, objectName);
  }
  return answer->answered();
}

// A chip holding code in the socket, powered as an operation leaves it.
void InsertChip(MainWindowRig& rig, TfrmMain& w, const std::vector<std::uint8_t>& code) {
  ASSERT_EQ(w.Workspace().link->PowerOn(false, nullptr, 0), ec::Ok);
  rig.unit().UpdateState([&](sim::UnitState& s) {
    sim::Descriptor d;
    const std::string_view text(reinterpret_cast<const char*>(s.algorithmCode.data()), s.algorithmCode.size());
    ASSERT_TRUE(sim::ParseDescriptor(text, d));
    s.socket = sim::BlankChipFor(d);
    s.socket.inserted = true;
    s.socket.zones[0].memory.Write(0, std::span(code).first(7680));
    s.socket.zones[1].memory.Write(0, std::span(code).subspan(7680));
  });
}

TEST(Lpc900Tools, CommandsOpenTheFamilysDialogsAndTheHooksReachTheChip) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  ASSERT_EQ(w.SelectChip("NXP", "P89LPC932A1"), 1);
  // Blank checks are not offered for these chips: their flash is compared through CRCs.
  EXPECT_FALSE(w.MenuItem("menuBlank")->isVisible());
  EXPECT_FALSE(Named<QToolButton>(w, "BtnBlank")->isVisible());
  for (const char* item : {"menuRead", "menuVerify", "menuErase", "menuConfig"}) {
    EXPECT_TRUE(w.MenuItem(item)->isVisible()) << item;
    EXPECT_TRUE(w.MenuItem(item)->isEnabled()) << item;
  }
  EXPECT_EQ(Opens<TfrmRead900>(w, "BtnRead"), 1);
  EXPECT_EQ(Opens<TfrmVerify900>(w, "BtnVerify"), 1);
  EXPECT_EQ(Opens<TfrmErase900>(w, "BtnErase"), 1);
  EXPECT_EQ(Opens<TfrmLpc900Config>(w, "BtnConfig", "TfrmConfig900"), 1);

  std::vector<std::uint8_t> code(8192);
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<std::uint8_t>(i * 7 + 3);
  InsertChip(rig, w, code);
  // The engine's and the program dialog's hooks.
  const ProgramDialogHost host = w.Operations().ProgramHost();
  std::array<std::uint8_t, 4> crc{};
  ASSERT_EQ(host.lpc900.ReadGlobalCrc(crc), ec::Ok);
  Lpc900Crc want{};
  CCRC().Calculate(code.data(), code.size(), want.data());
  EXPECT_EQ(crc, want);
  std::string id;
  EXPECT_EQ(host.lpc900.ReadId(id), ec::Ok);
  EXPECT_EQ(id, "15 DD 4B ");
  // The main window's erase worker erases all but the ISP code.
  EXPECT_TRUE(w.Links().EraseOnWorker(false));
  const sim::SocketState socket = rig.unit().State().socket;
  EXPECT_EQ(socket.zones[0].memory.Get(0x1DFF), 0xFF);
  EXPECT_EQ(socket.zones[1].memory.Get(0x10), code[7680 + 0x10]);
  EXPECT_TRUE(w.Links().EraseOnWorker(true));
  EXPECT_EQ(rig.unit().State().socket.zones[1].memory.Get(0x10), 0xFF);
}

// A chip of fewer sectors than the verify dialog has rows: the rows it shows are as far apart as a
// chip's that fills every row, and the dialog keeps the size they need, not the room of the
// sectors hidden.
TEST(Lpc900Tools, TheVerifyDialogFitsTheRowsItShows) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  int fullPitch = 0;
  for (const char* chip : {"P89LPC932A1", "P89LPC9102"}) {
    SCOPED_TRACE(chip);
    ASSERT_EQ(w.SelectChip("NXP", chip), 1);
    const int sectors = Lpc900Geometry::Of(*w.pBasicInfo()).SectorCount();
    auto answer = ModalAnswer::For<TfrmVerify900>([&](TfrmVerify900& d) {
      testing::Pump();
      auto* first = Named<TAnotherEdit>(d, "edChipSec0");
      auto* total = Named<TAnotherEdit>(d, "edChipTotal");
      auto* data = Named<TAnotherEdit>(d, "edChipData");
      EXPECT_TRUE(Named<TAnotherEdit>(d, ("edChipSec" + std::to_string(sectors - 1)).c_str())->isVisibleTo(&d));
      if (sectors < 8) {
        EXPECT_FALSE(Named<TAnotherEdit>(d, ("edChipSec" + std::to_string(sectors)).c_str())->isVisibleTo(&d));
      }
      // From one row to the next as far as from the global row to the configuration row.
      const int pitch = data->y() - total->y();
      EXPECT_EQ((total->y() - first->y()) / sectors, pitch);
      if (fullPitch == 0) fullPitch = pitch;
      EXPECT_EQ(pitch, fullPitch) << "rows stretched over the hidden ones' room";
      EXPECT_EQ(d.height(), d.sizeHint().height());
      testing::SaveFormShot(d, std::string("verify900-") + chip);
      d.reject();
    });
    Named<QToolButton>(w, "BtnVerify")->click();
    EXPECT_EQ(answer->answered(), 1);
  }
}

TEST(Lpc900Tools, AReadRefreshesTheSidePanesConfigurationSection) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  ASSERT_EQ(w.SelectChip("NXP", "P89LPC932A1"), 1);
  InsertChip(rig, w, std::vector<std::uint8_t>(8192, 0x5A));
  rig.unit().UpdateState([](sim::UnitState& s) {
    const std::uint8_t config[] = {0x63, 0x5A, 0x12, 0x01, 1, 2, 3, 4, 5, 6, 7, 8};
    s.socket.zones[3].memory.Write(0, config);
    s.pins = sim::SocketPins{};
    s.pins.chipPins = 20;  // seated for the pin check
  });
  // What the section showed before the read: it must not outlive it.
  TExplorer& explorer = w.Explorer().Explorer();
  ASSERT_TRUE(explorer.SetExploreItems(2, 1, "stale", elList));
  ASSERT_TRUE(explorer.AddExploreString(2, 0, "stale", "stale"));
  auto answer = ModalAnswer::For<TfrmRead900>([&](TfrmRead900& d) {
    Named<QPushButton>(d, "BtnRead")->click();
    const THintBar& hints = *Named<THintBar>(d, "HintBar1");
    EXPECT_EQ(Named<TAnotherEdit>(d, "edUCFG1")->Text(), "63") << hints.History().At(hints.History().Count() - 1).text;
    d.reject();
  });
  Named<QToolButton>(w, "BtnRead")->click();
  ASSERT_EQ(answer->answered(), 1);
  std::uint8_t zone3 = 0;
  EXPECT_TRUE(w.Workspace().hexView.Buffer().GetData(3, 0, 1, &zone3));
  EXPECT_EQ(zone3, 0x63);
  // The section was shown afresh, from the bytes read.
  const TExploreList& section = *explorer.List(2);
  EXPECT_EQ(section.Items(), 2);
  QStringList lines;
  for (int k = 0; k < section.GetListLines(); ++k) {
    bool title = false;
    lines << section.Line(k, title);
  }
  EXPECT_TRUE(lines.contains("UCFG1=0x63")) << lines.join('|').toStdString();
  EXPECT_FALSE(lines.contains("stale"));
}

TEST(Lpc900Tools, EachChipGetsItsConfigurationDialog) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  const std::pair<const char*, const char*> chips[] = {
      {"P89LPC936", "TfrmConfig900"},   {"P89LPC972", "TfrmCfgLPC98X"},   {"P89LPC952", "TfrmCfgLPC952"},
      {"P89LPC954", "TfrmCfgLPC952"},   {"P89LPC9151", "TfrmCfgLpc9151"}, {"P89LPC9321", "TfrmCfgLpc9151"},
      {"P89LPC9102", "TfrmCfgLPC9102"},
  };
  for (auto [chip, dialog] : chips) {
    SCOPED_TRACE(chip);
    ASSERT_EQ(w.SelectChip("NXP", chip), 1);
    EXPECT_EQ(Opens<TfrmLpc900Config>(w, "BtnConfig", dialog), 1);
  }
  ASSERT_EQ(w.SelectChip("NXP", "P89LPC954"), 1);
  EXPECT_EQ(Opens<TfrmVerifyLPC954>(w, "BtnVerify"), 1);
}

}  // namespace
}  // namespace fb
