// Every chip of the default catalogue, Verify pressed in the dialog the window's Verify opens with
// every content box unticked: the dialog says that nothing ticked can be compared (the chip that
// offers nothing to compare, that it cannot be read back), the chip gets nothing (no power, no
// ID read), and a second press says the same. With the code box ticked again the same dialog
// verifies: the refusal left nothing behind.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/mainwindow/operation_routes.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/operations/ui/frm_read_pld.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"

namespace fb {
namespace {

using testing::Named;
using testing::ReadDialogRig;

struct NothingTickedChip {
  const char* maker;
  const char* chip;
  // Why the window offers no Verify for the chip; empty: it does.
  const char* noVerify = "";
  // Why the chip's verify dialog has no box that leaves it nothing to compare; empty: it has.
  const char* alwaysCompares = "";
  // What the refusal says, and why when it is not "nothing ticked".
  ErrorCode refusal = ec::NothingToVerify;
  const char* why = "";
};

constexpr const char* kLpc900 = "the sectors' CRCs and the configuration bytes are always compared; only the EEPROM has a box";
constexpr const char* kPlugin = "the chip-family plug-in's verify compares its rows without boxes";

const std::vector<NothingTickedChip>& Chips() {
  static const std::vector<NothingTickedChip> chips = {
      {.maker = "ATMEL", .chip = "AT27C010"},
      {.maker = "ATMEL", .chip = "AT24C02"},
      {.maker = "ATMEL", .chip = "AT89S52"},
      {.maker = "ATMEL", .chip = "AT89S52@PLCC44"},
      {.maker = "WINBOND", .chip = "W25Q64JV"},
      {.maker = "MXIC", .chip = "MX25L25645G"},
      {.maker = "MICROCHIP", .chip = "PIC16F628A"},
      {.maker = "MICROCHIP", .chip = "HCS301", .refusal = ec::NotReadBack,
       .why = "its dialog offers no code zone and its encoder's words cannot be read back"},
      {.maker = "SAMSUNG", .chip = "K9F1G08U0D"},
      {.maker = "MAXIM", .chip = "DS2460"},
      {.maker = "MAXIM", .chip = "DS28E01"},
      {.maker = "HITACHI", .chip = "HM62256", .noVerify = "an SRAM holds nothing once powered off: the window offers its Test"},
      {.maker = "NXP", .chip = "P89LV51RD2"},
      {.maker = "NXP", .chip = "P89V51RD2", .alwaysCompares = kPlugin},
      {.maker = "NXP", .chip = "LPC2103"},
      {.maker = "NXP", .chip = "74HC00", .noVerify = "a logic chip holds nothing to compare: the window offers its Test"},
      {.maker = "NXP", .chip = "P89LPC932A1", .alwaysCompares = kLpc900},
      {.maker = "NXP", .chip = "P89LPC936", .alwaysCompares = kLpc900},
      {.maker = "NXP", .chip = "P89LPC972", .alwaysCompares = kLpc900},
      {.maker = "NXP", .chip = "P89LPC952", .alwaysCompares = kLpc900},
      {.maker = "NXP", .chip = "P89LPC9151", .alwaysCompares = kLpc900},
      {.maker = "NXP", .chip = "P89LPC9321", .alwaysCompares = kLpc900},
      {.maker = "NXP", .chip = "P89LPC9102", .alwaysCompares = kLpc900},
      {.maker = "NXP", .chip = "P89LPC954", .alwaysCompares = kLpc900},
      {.maker = "FUSEBAY", .chip = "FB8C05"},
      {.maker = "LATTICE", .chip = "GAL16V8"},
      {.maker = "LATTICE", .chip = "ATF16LV8C"},
      {.maker = "LATTICE", .chip = "GAL20V8"},
      {.maker = "LATTICE", .chip = "GAL22V10"},
      {.maker = "INFINEON", .chip = "XC888"},
      {.maker = "AMIC", .chip = "A25L016"},
      {.maker = "ALTERA", .chip = "EPM3032A"},
  };
  return chips;
}

// One press of the dialog's Verify: the status line's last line and whether the chip got anything.
struct Press {
  std::string line;
  bool chipTouched = false;
};

// The memory verify dialog or the PLD one, open: its boxes and its button.
struct OpenVerify {
  QDialog& dialog;
  QPushButton* run;
  THintBar* bar;
  // Every content box, ticked or not, shown or not.
  std::vector<QCheckBox*> contentBoxes;
  QCheckBox* code;
};

Press PressVerify(ReadDialogRig& r, OpenVerify& d) {
  r.unit().ClearChipWork();
  d.run->click();
  Press p;
  p.line = testing::LastLine(*d.bar);
  p.chipTouched = !r.unit().ChipWorkDone().empty() || r.unit().State().chipPowered;
  return p;
}

// The window's Verify opened, act run on its dialog, the dialog closed. False when none showed.
bool WithVerifyDialog(ReadDialogRig& r, const std::function<void(OpenVerify&)>& act) {
  auto boxes = [](QDialog& d) {
    std::vector<QCheckBox*> out;
    for (const char* name : {"ckbCode", "ckbParameter1", "ckbParameter2", "ckbParameter3", "ckbParameter4"})
      if (auto* b = d.findChild<QCheckBox*>(name)) out.push_back(b);
    return out;
  };
  auto memory = testing::ModalAnswer::For<TfrmRead>([&](TfrmRead& d) {
    OpenVerify open{d, Named<QPushButton>(d, "BtnRead"), Named<THintBar>(d, "HintBar1"), boxes(d),
                    Named<QCheckBox>(d, "ckbCode")};
    act(open);
    Named<QPushButton>(d, "Button2")->click();
  });
  auto pld = testing::ModalAnswer::For<TfrmReadPLD>([&](TfrmReadPLD& d) {
    OpenVerify open{d, Named<QPushButton>(d, "BtnRead"), Named<THintBar>(d, "HintBar1"), boxes(d),
                    Named<QCheckBox>(d, "ckbCode")};
    act(open);
    d.reject();
  });
  EXPECT_TRUE(r.main().Operations().Run(OperationCommand::Verify));
  return memory->answered() + pld->answered() == 1;
}

class VerifyNothingTicked : public ::testing::TestWithParam<NothingTickedChip> {};

TEST_P(VerifyNothingTicked, IsRefusedWithItsReasonBeforeTheChipGetsAnything) {
  const NothingTickedChip& c = GetParam();
  ReadDialogRig r(testing::MatchingSocket());
  TfrmMain& w = r.rig.Start();
  {
    testing::ModalWatch notices;  // a chip's notices, read and closed
    ASSERT_EQ(w.SelectChip(c.maker, c.chip), 1);
  }
  const QToolButton* button = Named<QToolButton>(w, "BtnVerify");
  const bool offered = button->isVisibleTo(&w) && button->isEnabled();
  if (*c.noVerify) {
    EXPECT_FALSE(offered) << "the table says: " << c.noVerify;
    GTEST_SKIP() << c.noVerify;
  }
  ASSERT_TRUE(offered) << "the window offers no Verify";
  const OperationDialog dialog = RouteFor(OperationCommand::Verify, *w.pBasicInfo()).dialog;
  if (*c.alwaysCompares) {
    EXPECT_TRUE(dialog == OperationDialog::PluginVerify || dialog == OperationDialog::Verify900 ||
                dialog == OperationDialog::VerifyLPC954)
        << "the table says: " << c.alwaysCompares;
    GTEST_SKIP() << c.alwaysCompares;
  }

  const std::string refused = CategoryLine(kCategoryError, " " + ErrorCodeText(w.Context(), c.refusal));
  ASSERT_TRUE(WithVerifyDialog(r, [&](OpenVerify& d) {
    for (QCheckBox* b : d.contentBoxes)
      if (b->isVisible() && b->isEnabled() && b->isChecked()) b->click();
    for (int press = 1; press <= 2; ++press) {
      SCOPED_TRACE("press " + std::to_string(press));
      const Press p = PressVerify(r, d);
      EXPECT_EQ(p.line, refused) << c.why;
      EXPECT_FALSE(p.chipTouched) << "the chip was powered for a verify of nothing";
      EXPECT_EQ(r.Light(), testing::kLightFailed);
    }
    // The code box ticked again, over one address: the same dialog compares it.
    if (!d.code->isEnabled() || !d.code->isVisible()) return;
    d.code->click();
    if (auto* end = d.dialog.findChild<QLineEdit*>("edEndAdr"); end && end->isEnabled())
      end->setText(d.dialog.findChild<QLineEdit*>("edBgnAdr")->text());
    // A run to the end shows its report.
    auto report = testing::ModalAnswer::For<TfrmResult>([](TfrmResult& window) { window.close(); });
    const Press again = PressVerify(r, d);
    EXPECT_NE(again.line, refused);
    EXPECT_TRUE(again.chipTouched) << again.line;
  }));
}

void PrintTo(const NothingTickedChip& c, std::ostream* out) { *out << c.chip; }

INSTANTIATE_TEST_SUITE_P(Chips, VerifyNothingTicked, ::testing::ValuesIn(Chips()), testing::ChipRowName());

// The table is the catalogue: every chip the programmer's catalogue lists, and no other.
TEST(VerifyNothingTickedTable, ListsEveryChipOfTheCatalogue) {
  EXPECT_EQ(testing::TabledChips(Chips()), testing::DefaultCatalogueChips());
}

}  // namespace
}  // namespace fb
