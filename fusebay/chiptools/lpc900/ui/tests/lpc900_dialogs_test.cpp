// The LPC900 dialogs on the simulated programmer, offscreen, with their screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "fusebay/buffer/ui/another_edit.h"
#include "fusebay/chiptools/lpc900/lpc900_layout.h"
#include "fusebay/chiptools/lpc900/ui/frm_config900.h"
#include "fusebay/chiptools/lpc900/ui/frm_erase900.h"
#include "fusebay/chiptools/lpc900/ui/frm_read900.h"
#include "fusebay/chiptools/lpc900/ui/frm_verify900.h"
#include "base/messages.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/link/tests/zone_rig.h"
#include "sim/chip/lpc900_chip.h"

namespace fb {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Shows the widget and handles pending events in any case, but saves a picture only when
// FB_TEST_OUTPUT names a directory. The name read900 then ends up as lpc900/read900.png below it.
void Screenshot(QWidget& w, const QString& name) {
  if (!w.isVisible()) w.show();
  QApplication::processEvents();
  const QByteArray root = qgetenv("FB_TEST_OUTPUT");
  if (root.isEmpty()) return;
  const QString dir = QString::fromLocal8Bit(root) + "/lpc900";
  QDir().mkpath(dir);
  w.grab().save(dir + "/" + name + ".png");
}

QString Text(TAnotherEdit* e) { return e->Text(); }
std::string FirstLine(const THintBar& bar) { return bar.History().Count() ? bar.History().At(0).text : std::string(); }
// The count is tested first because Count() - 1 is no index into an empty history; an empty
// history gives an empty string, as in FirstLine.
std::string LastLine(const THintBar& bar) {
  return bar.History().Count() ? bar.History().At(bar.History().Count() - 1).text : std::string();
}

// Every test gets a fresh rig z with a simulated unit, its chip and the buffer. The tests press
// the dialogs' real buttons, then compare what the dialog shows with what the rig recorded:
// frames, lights, buzzes and buffer bytes.
class Lpc900Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The setting is static and outlives the fixture, so TearDown has to switch it back for tests
    // that run later in the same process.
    DialogTimer::SetManual(true);
    Select("P89LPC932A1");
  }
  void TearDown() override { DialogTimer::SetManual(false); }
  // Tests that change the chip go through here and not straight to z.Select, because CanBatch has
  // to be cleared again after each selection.
  void Select(const std::string& chip) {
    z.Select(chip, "NXP");
    // No pin test: the socket is taken as seated.
    z.rig().app.state.ModelFlags.CanBatch = false;
  }
  // The host holds pointers into z and a callback on this fixture, so no dialog may outlive the
  // test. runOnWorker stays null, which makes an erase run at once.
  Lpc900DialogHost Host() {
    Lpc900DialogHost h;
    h.app = &z.rig().app.ctx;
    h.chip = &z.info();
    h.comm = &z.comm();
    h.buffer = &z.buffer;
    h.showConfigInfo = [this] { ++configShown; };
    return h;
  }
  // The chip's flash, configuration and EEPROM (when it has one), and the same in the buffer.
  void FillChipAndBuffer() {
    // The flash is one pattern cut in two at zone0Size: the first part goes to zone 0, the rest to
    // zone 1. On the P89LPC932A1 that is 7680 and 512 bytes, 8192 together.
    const Lpc900Geometry g = Lpc900Geometry::Of(z.info());
    const auto code = static_cast<std::size_t>(g.zone0Size);
    const Bytes flash = testing::Pattern(static_cast<std::size_t>(g.FlashSize()), 11), eeprom = testing::Pattern(512, 12);
    const bool hasEeprom = z.info().Zone[2].Present;
    Bytes config{0x63, 0x5A, 0x12, 0x01};
    // Four fixed bytes come first, then a counting tail: i = 4 gives 1, i = 10 gives 7 and i = 11
    // gives 0. A zone of 12 bytes therefore ends in 01 to 07 and 00, and a wrong order would show.
    for (int i = 4; i < z.info().Zone[3].Size; ++i) config.push_back(static_cast<std::uint8_t>((i - 3) % 8));
    z.rig().unit().UpdateState([&](sim::UnitState& s) {
      s.socket.zones[0].memory.Write(0, std::span(flash).first(code));
      s.socket.zones[1].memory.Write(0, std::span(flash).subspan(code));
      if (hasEeprom) s.socket.zones[2].memory.Write(0, eeprom);
      s.socket.zones[3].memory.Write(0, config);
    });
    const auto size = [](const Bytes& b) { return static_cast<std::uint32_t>(b.size()); };
    // A failing ASSERT returns from this helper only, which is why it has to be void. The test is
    // marked as failed but still goes on after the call.
    ASSERT_TRUE(z.buffer.SetData(0, 0, static_cast<std::uint32_t>(code), flash.data(), true));
    ASSERT_TRUE(z.buffer.SetData(1, 0, size(flash) - static_cast<std::uint32_t>(code), flash.data() + code, true));
    if (hasEeprom) {
      ASSERT_TRUE(z.buffer.SetData(2, 0, size(eeprom), eeprom.data(), true));
    }
    ASSERT_TRUE(z.buffer.SetData(3, 0, size(config), config.data(), true));
  }
  // EXPECT is used because ASSERT cannot stand in a function that returns a value. The result has
  // n bytes even when GetData refuses, and the refusal is recorded as a failure.
  Bytes BufferZone(int zone, std::uint32_t n) {
    Bytes out(n);
    EXPECT_TRUE(z.buffer.GetData(zone, 0, n, out.data()));
    return out;
  }
  std::vector<int>& Lights() { return z.bulk.host.programmerStates; }
  // The lights seen in these tests are 1 during a run, 0 after a success and 2 after a failure; -1
  // means that none was set.
  int LastLight() { return Lights().empty() ? -1 : Lights().back(); }

  testing::ZoneRig z;
  // Counts the calls of showConfigInfo over the whole test, not per run.
  int configShown = 0;
};

TEST_F(Lpc900Dialogs, ReadShowsTheChipAndWritesZoneThreeAndTheEeprom) {
  FillChipAndBuffer();
  // Zone 3 is blanked in the buffer so that the bytes found there after the read can only have
  // come from the chip.
  const Bytes blank3(12, 0);
  ASSERT_TRUE(z.buffer.SetData(3, 0, 12, blank3.data(), true));
  TfrmRead900 dlg(Host());
  dlg.show();
  EXPECT_TRUE(testing::Named<QCheckBox>(dlg, "ckbEEP")->isEnabled());
  // The spin box counts sectors from 0, so eight sectors end at 7.
  EXPECT_EQ(testing::Named<QSpinBox>(dlg, "UpDown1")->maximum(), 7);
  testing::Named<QCheckBox>(dlg, "ckbEEP")->click();
  EXPECT_EQ(FirstLine(*testing::Named<THintBar>(dlg, "HintBar1")), Msg(S_HintBar_Operation) + "|Read Configuration -> Global CRC -> Sector CRC -> EEPROM");
  testing::Named<QPushButton>(dlg, "BtnRead")->click();
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edUCFG1")), "63");
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edBootVector")), "12");
  // Each byte is shown as two hex digits and a space, the last byte too, hence the space at the
  // end of the expected text.
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edSecret")), "01 02 03 04 05 06 07 00 ");
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edChipIdentify")), "15 DD 4B ");
  EXPECT_TRUE(Text(testing::Named<TAnotherEdit>(dlg, "edEEPROM")).endsWith("..."));
  EXPECT_EQ(BufferZone(3, 12), (Bytes{0x63, 0x5A, 0x12, 0x01, 1, 2, 3, 4, 5, 6, 7, 0}));
  EXPECT_EQ(BufferZone(2, 512), testing::Pattern(512, 12));
  // The expected CRCs are worked out from the buffer's 7680 + 512 bytes, which equal the chip's
  // flash, so they do not depend on what the dialog itself read.
  const Lpc900BufferCrcs crcs = BufferCrcs(Lpc900Geometry::Of(z.info()), BufferZone(0, 7680), BufferZone(1, 512));
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edCRC")).toStdString(), CrcText(crcs.global));
  testing::Named<QSpinBox>(dlg, "UpDown1")->setValue(3);
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edSecCRC")).toStdString(), "Sector3 CRC:  " + CrcText(crcs.sectors[3]));
  EXPECT_EQ(configShown, 1);
  EXPECT_EQ(LastLight(), 0);
  EXPECT_FALSE(dlg.EroTimer.Active());
  EXPECT_FALSE(z.rig().unit().State().chipPowered);
  Screenshot(dlg, "read900");

  // A locked buffer keeps its bytes, and the status line says so.
  z.buffer.SetReadOnly(true);
  // The chip now holds 0x11 where the buffer has 0x63. The field has to show the new byte while
  // the buffer keeps the old one, which tells showing from storing.
  z.rig().SetSocketByte(3, 0, 0x11);
  testing::Named<QPushButton>(dlg, "BtnRead")->click();
  EXPECT_EQ(BufferZone(3, 1), Bytes{0x63});
  const StatusLineModel& lines = testing::Named<THintBar>(dlg, "HintBar1")->History();
  bool said = false;
  // The whole history is searched because other lines of the run may follow this one.
  for (std::size_t i = 0; i < lines.Count(); ++i) said = said || lines.At(i).text == CategoryLine(kCategoryStatus, " " + Txt(T_ReadNotStored));
  EXPECT_TRUE(said);

  // A read that fails before it reads anything leaves none of the last read's values beside its
  // failure.
  ASSERT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edUCFG1")), "11");
  z.rig().unit().Unplug();
  testing::Named<QPushButton>(dlg, "BtnRead")->click();
  EXPECT_NE(LastLine(*testing::Named<THintBar>(dlg, "HintBar1")).find(Msg(S_elCommunication)), std::string::npos);
  for (const char* field : {"edChipIdentify", "edCRC", "edUCFG1", "edUCFG2", "edBootVector", "edStatusByte", "edSecret", "edEEPROM"})
    EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, field)), "") << field;
  // Turning to another sector draws the CRC field anew. It must show the bare caption, which
  // proves that the sector CRCs kept from the earlier read are gone and not just the visible text.
  testing::Named<QSpinBox>(dlg, "UpDown1")->setValue(2);
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edSecCRC")), "Sector2 CRC:");
}

// This chip has no EEPROM, so the box is disabled and the field says None. It has sixteen sectors
// with one byte each in edSecret, and at three characters a byte that makes 48.
TEST_F(Lpc900Dialogs, ReadOf954WritesTwentyBytes) {
  Select("P89LPC954");
  TfrmRead900 dlg(Host());
  dlg.show();
  EXPECT_FALSE(testing::Named<QCheckBox>(dlg, "ckbEEP")->isEnabled());
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edEEPROM")), "None.");
  testing::Named<QPushButton>(dlg, "BtnRead")->click();
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edSecret")).size(), 16 * 3);
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edChipIdentify")), "15 DD 54 ");
}

TEST_F(Lpc900Dialogs, VerifyMarksTheFlippedSectorAndTheEepromDifference) {
  FillChipAndBuffer();
  // One flash byte of sector 3 and EEPROM byte 0x10 differ on the chip.
  z.rig().SetSocketByte(0, 3 * 1024 + 5, static_cast<std::uint8_t>(~testing::Pattern(8192, 11)[3 * 1024 + 5]));
  // Offset 0x10 of zone 2 appears as 0x2010 in the dialog, since the EEPROM addresses shown there
  // start at 0x2000. The flash byte changed above is at 3 * 1024 + 5 = 3077, inside sector 3, and
  // its complement is sure to differ.
  z.rig().SetSocketByte(2, 0x10, 0xA5);
  TfrmVerify900 dlg(Host());
  dlg.show();
  testing::Named<QCheckBox>(dlg, "ckbEEP")->click();
  testing::Named<QPushButton>(dlg, "BtnVerify")->click();
  // Only row 3 may fail among the sectors. The global CRC covers the same byte and fails with it,
  // while the configuration was left alone and still passes.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, qPrintable(QStringLiteral("edResultSec%1").arg(i)))),
              i == 3 ? "Failed!" : "Successful!")
        << i;
  EXPECT_EQ(testing::Named<TAnotherEdit>(dlg, "edResultSec3")->GetFontColor(), clRed);
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edResultTotal")), "Failed!");
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edResultData")), "Successful!");
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edChipEEP")), "Adr: 0x2010 (A5)");
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edBuffEEP")), QString::asprintf("Adr: 0x2010 (%02X)", testing::Pattern(512, 12)[0x10]));
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edResultEEP")), "Failed!");
  // The failed rows fail the run, and its error line names them.
  EXPECT_EQ(LastLine(*testing::Named<THintBar>(dlg, "HintBar1")),
            CategoryLine(kCategoryError, " " + Msg(S_elVerify) + "(Sector3 CRC, Global CRC, EEPROM)."));
  EXPECT_EQ(LastLight(), 2);
  EXPECT_TRUE(dlg.EroTimer.Active());
  Screenshot(dlg, "verify900");
}

// An address the record leaves unverified gets the buffer's byte as any other does (only a verify
// that compares bytes leaves it out): the chip's signatures are of what it holds there, and the
// dialog signs the buffer the same way.
TEST_F(Lpc900Dialogs, VerifySignsTheBytesTheProgramGaveTheChip) {
  // UpdateRules has to run after both texts are set and before the dialog is made. The address
  // that matters is 0x10, which the check below looks at.
  z.info().SpecialKey = "SS_NO_VERIFY";
  z.info().NoVerifyText = "10";
  z.info().UpdateRules();
  FillChipAndBuffer();
  // If the pattern held 0xFF here, a buffer side that replaced the unverified byte by a blank one
  // would give the same CRC and the test would prove nothing.
  ASSERT_NE(BufferZone(0, 0x11)[0x10], 0xFF);
  TfrmVerify900 dlg(Host());
  dlg.show();
  testing::Named<QPushButton>(dlg, "BtnVerify")->click();
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edResultSec0")), "Successful!");
  EXPECT_EQ(Text(testing::Named<TAnotherEdit>(dlg, "edResultTotal")), "Successful!");
}

// A failed row makes the run a verify failure in both dialogs: the error line names the row, the
// light shows the failure and the error sound comes instead of the success sound. A chip that
// matches the buffer still ends in success.
TEST_F(Lpc900Dialogs, AFailedRowEndsTheRunAsAVerifyFailure) {
  using Make = std::function<std::unique_ptr<TOperationDialog>(const Lpc900DialogHost&)>;
  // Both factories return the base class so that one loop can drive either dialog; the controls
  // are then found by their object names, which the two share.
  const Make verify = [](const Lpc900DialogHost& h) { return std::make_unique<TfrmVerify900>(h); };
  const Make verify954 = [](const Lpc900DialogHost& h) { return std::make_unique<TfrmVerifyLPC954>(h); };
  // Flash offset 12 * 1024 + 7 = 12295 lies in sector 12, so that sector's row and the global one
  // fail. A changed zone 3 byte fails the configuration row alone, as the CRCs do not cover it.
  // The two dialogs caption that row differently.
  struct Case {
    const char* chip;
    Make make;
    int zone;  // the chip's byte that differs from the buffer; -1: none
    std::uint32_t offset;
    const char* failedRows;  // null: the run succeeds
  } cases[] = {
      {"P89LPC932A1", verify, 3, 2, "UCFG/BV/SB"},
      {"P89LPC954", verify954, 0, 12 * 1024 + 7, "Sector12 CRC, Global CRC"},
      {"P89LPC954", verify954, 3, 0, "UCFG1/BV/SB"},
      {"P89LPC932A1", verify, -1, 0, nullptr},
      {"P89LPC954", verify954, -1, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + (c.failedRows ? std::string(": ") + c.failedRows : ""));
    // Chip and buffer are filled again for each case, which removes the difference the case before
    // left. The byte below must be changed after this, or the fill would overwrite it.
    Select(c.chip);
    FillChipAndBuffer();
    if (c.zone >= 0) {
      // The complement differs from any held value: 0x12 becomes 0xED.
      const std::uint8_t held = z.rig().unit().State().socket.zones[static_cast<std::size_t>(c.zone)].memory.Get(c.offset);
      z.rig().SetSocketByte(c.zone, c.offset, static_cast<std::uint8_t>(~held));
    }
    std::unique_ptr<TOperationDialog> dlg = c.make(Host());
    dlg->show();
    // Lights and buzzes are taken after the dialog is shown, so that only what the run itself does
    // is counted.
    Lights().clear();
    const int buzzes = z.rig().unit().State().buzzCount;
    dlg->findChild<QPushButton*>("BtnVerify")->click();
    const std::string last = LastLine(*dlg->findChild<THintBar*>("HintBar1"));
    if (c.failedRows) {
      EXPECT_EQ(last, CategoryLine(kCategoryError, " " + Msg(S_elVerify) + "(" + c.failedRows + ")."));
      EXPECT_EQ(LastLight(), 2);
      EXPECT_EQ(z.rig().unit().State().buzzCount, buzzes) << "no success sound";
      EXPECT_TRUE(dlg->EroTimer.Active()) << "the error sound follows";
    } else {
      // The success line goes on after this text, so only its start is compared: rfind from
      // position 0 gives 0 just when the line begins with it.
      EXPECT_EQ(last.rfind(CategoryLine(kCategorySuccess, Msg(S_Time)), 0), 0u) << last;
      EXPECT_EQ(LastLight(), 0);
      EXPECT_EQ(z.rig().unit().State().buzzCount, buzzes + 1);
      EXPECT_FALSE(dlg->EroTimer.Active());
    }
    // Either way the button must be enabled again, or the dialog could not start a second run.
    EXPECT_TRUE(dlg->findChild<QPushButton*>("BtnVerify")->isEnabled());
  }
}

// The unit refuses a frame of the run, so the chip side is never complete and nothing is compared.
// An empty result is not the same as a failed row: the total must not say Failed! when no CRC was
// compared.
TEST_F(Lpc900Dialogs, VerifyFailureSoundsLaterAndComparesNothing) {
  FillChipAndBuffer();
  z.rig().unit().UpdateState([](sim::UnitState& s) { s.socket.defects.refusedFrame = 0x33; });
  TfrmVerify900 dlg(Host());
  dlg.show();
  testing::Named<QPushButton>(dlg, "BtnVerify")->click();
  EXPECT_TRUE(Text(testing::Named<TAnotherEdit>(dlg, "edResultTotal")).isEmpty());
  EXPECT_TRUE(dlg.EroTimer.Active());
  EXPECT_TRUE(testing::Named<QPushButton>(dlg, "BtnVerify")->isEnabled());
}

// Nothing is filled here; the fresh chip and the fresh buffer already agree. The list has 18 rows:
// sectors 0 to 15, the global CRC at 16 and the configuration at 17. The light goes on once and
// ends idle, with no other state between.
TEST_F(Lpc900Dialogs, Verify954FillsItsListAndTheLightEndsIdle) {
  Select("P89LPC954");
  TfrmVerifyLPC954 dlg(Host());
  dlg.show();
  Lights().clear();
  testing::Named<QPushButton>(dlg, "BtnVerify")->click();
  ASSERT_EQ(testing::Named<QTreeWidget>(dlg, "ListView1")->topLevelItemCount(), 18);
  EXPECT_EQ(testing::Named<QTreeWidget>(dlg, "ListView1")->topLevelItem(15)->text(3), "Successful!");
  EXPECT_EQ(testing::Named<QTreeWidget>(dlg, "ListView1")->topLevelItem(16)->text(0), "Global CRC");
  EXPECT_EQ(testing::Named<QTreeWidget>(dlg, "ListView1")->topLevelItem(16)->text(3), "Successful!");
  EXPECT_EQ(testing::Named<QTreeWidget>(dlg, "ListView1")->topLevelItem(17)->text(1), "00 00 00");
  EXPECT_EQ(Lights(), (std::vector<int>{1, 0}));
  Screenshot(dlg, "verify954");
}

TEST_F(Lpc900Dialogs, EraseDefaultsSelectorsAndRuns) {
  TfrmErase900 dlg(Host());
  dlg.show();
  EXPECT_TRUE(testing::Named<QRadioButton>(dlg, "rbEraseNoISP")->isChecked());
  EXPECT_EQ(FirstLine(*testing::Named<THintBar>(dlg, "HintBar1")), Msg(S_HintBar_Operation) + "|Erase All(expect ISP)");
  // Eight sectors and the entry for all make nine, with that entry at index 8. The pages work the
  // same way: sixteen, then the entry for all at index 16.
  ASSERT_EQ(testing::Named<QComboBox>(dlg, "cbSector")->count(), 9);
  EXPECT_EQ(testing::Named<QComboBox>(dlg, "cbSector")->itemText(7), "Sector 7");
  EXPECT_EQ(testing::Named<QComboBox>(dlg, "cbSector")->itemText(8), "All Sectors");
  ASSERT_EQ(testing::Named<QComboBox>(dlg, "cbPage")->count(), 17);
  EXPECT_EQ(testing::Named<QComboBox>(dlg, "cbPage")->itemText(16), "All Pages");
  // The selectors stay disabled until rbAppoint is chosen, which is done further down.
  EXPECT_FALSE(testing::Named<QComboBox>(dlg, "cbSector")->isEnabled());
  int onWorker = 0;
  Lpc900DialogHost host = Host();
  // Counts the call and runs the erase in place, so the result is that of a direct run and the
  // count shows that the dialog went through the hook exactly once.
  host.runOnWorker = [&](std::function<ErrorCode()> erase) {
    ++onWorker;
    return erase();
  };
  TfrmErase900 worker(host);
  worker.show();
  testing::Named<QPushButton>(worker, "BtnErase")->click();
  EXPECT_EQ(onWorker, 1);
  // The counts fit an erase that spares the end of the flash: seven sectors of 1024 bytes and
  // eight pages of 64 make 7680, the size of zone 0.
  EXPECT_EQ(z.rig().link.CountFrames(0x38), 7);
  EXPECT_EQ(z.rig().link.CountFrames(0x39), 8);
  EXPECT_EQ(LastLight(), 0);
  EXPECT_EQ(LastLine(*testing::Named<THintBar>(worker, "HintBar1")).rfind(CategoryLine(kCategorySuccess, Msg(S_Time)), 0), 0u);
  Screenshot(worker, "erase900");

  // "All Sectors" with "Page 3": one page frame per sector.
  z.rig().link.Clear();
  testing::Named<QRadioButton>(dlg, "rbAppoint")->click();
  EXPECT_EQ(FirstLine(*testing::Named<THintBar>(dlg, "HintBar1")), Msg(S_HintBar_Operation) + "|Erase Sectors/Pages");
  testing::Named<QComboBox>(dlg, "cbSector")->setCurrentIndex(8);
  testing::Named<QComboBox>(dlg, "cbPage")->setCurrentIndex(3);
  testing::Named<QPushButton>(dlg, "BtnErase")->click();
  EXPECT_EQ(z.rig().link.CountFrames(0x39), 8);
  const auto frames = z.rig().link.Frames();
  // The search runs backwards to find the page frame of sector 7. Its page 3 starts at 7 * 1024 +
  // 3 * 64 = 7360 = 0x1CC0, sent low byte first: 0xC0 in byte 4, 0x1C in byte 5.
  const auto last = std::find_if(frames.rbegin(), frames.rend(), [](const Bytes& f) { return f[1] == 0x39; });
  ASSERT_NE(last, frames.rend());
  EXPECT_EQ((*last)[4], 0xC0);
  EXPECT_EQ((*last)[5], 0x1C);
}

// The refused frame must end the run: no 0x3A frame follows it, yet the chip is still powered off,
// the light shows the failure and the error sound is pending.
TEST_F(Lpc900Dialogs, RefusedEraseFramePowersOffAndShowsFailure) {
  z.rig().unit().UpdateState([](sim::UnitState& s) { s.socket.defects.refusedFrame = 0x37; });
  TfrmErase900 dlg(Host());
  dlg.show();
  testing::Named<QRadioButton>(dlg, "rbEraseAll")->click();
  testing::Named<QPushButton>(dlg, "BtnErase")->click();
  EXPECT_EQ(LastLine(*testing::Named<THintBar>(dlg, "HintBar1")), CategoryLine(kCategoryStatus, Msg(S_EraseFailed)));
  EXPECT_FALSE(z.rig().unit().State().chipPowered);
  EXPECT_EQ(LastLight(), 2);
  EXPECT_TRUE(dlg.EroTimer.Active());
  EXPECT_EQ(z.rig().link.CountFrames(0x3A), 0);
}

TEST_F(Lpc900Dialogs, ConfigDialogsWriteZoneThree) {
  const Bytes zone{0x63, 0x5A, 0x12, 0x01, 7, 7, 7, 7, 7, 7, 7, 7};
  ASSERT_TRUE(z.buffer.SetData(3, 0, 12, zone.data(), true));
  {
    TfrmLpc900Config dlg(Host(), Lpc900Form::Config900, 0);
    EXPECT_EQ(dlg.objectName(), "TfrmConfig900");
    EXPECT_TRUE(dlg.findChild<QRadioButton*>("rdbInnerReset")->isChecked());
    EXPECT_TRUE(dlg.findChild<QRadioButton*>("rdbInnerFreq")->isChecked());
    EXPECT_EQ(testing::Named<QComboBox>(dlg, "cbSector")->currentText(), "All Sectors");
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("chkISP")->isChecked());
    EXPECT_TRUE(testing::Named<QLineEdit>(dlg, "edBootVect")->isEnabled());
    Screenshot(dlg, "config900");
    // The selector stands at All Sectors, so the two clicks change all eight sector bytes. Each
    // goes from 7 to 1, as the two boxes take away the bits worth 2 and 4; the four bytes before
    // them stay as they were.
    dlg.findChild<QCheckBox*>("chkISP")->click();
    dlg.findChild<QCheckBox*>("chkProgram")->click();
    testing::Named<QPushButton>(dlg, "BtnSetting")->click();
  }
  EXPECT_EQ(BufferZone(3, 12), (Bytes{0x63, 0x5A, 0x12, 0x01, 1, 1, 1, 1, 1, 1, 1, 1}));

  // rows is the number of sector rows the form must build for that chip. The same form gives 8 for
  // the P89LPC952 and 16 for the P89LPC954, so the count has to come from the chip.
  struct Case {
    const char* chip;
    Lpc900Form form;
    int subFamily;
    const char* name;
    int rows;
  } cases[] = {
      {"P89LPC972", Lpc900Form::Lpc98x, 5, "TfrmCfgLPC98X", 8},
      {"P89LPC952", Lpc900Form::Lpc952, 0, "TfrmCfgLPC952", 8},
      {"P89LPC954", Lpc900Form::Lpc952, 0, "TfrmCfgLPC952", 16},
      {"P89LPC9151", Lpc900Form::Lpc9151, 7, "TfrmCfgLpc9151", 8},
      {"P89LPC9102", Lpc900Form::Lpc9102, 6, "TfrmCfgLPC9102", 4},
  };
  for (const Case& c : cases) {
    Select(c.chip);
    const std::uint32_t size = static_cast<std::uint32_t>(z.info().Zone[3].Size);
    Bytes before(size, 0x03);
    before[0] = 0x0B;  // the brown-out level the 9151 dialog falls back on
    before[1] = 0x01;  // a reset-pin mode bit and other bits nobody shows
    ASSERT_TRUE(z.buffer.SetData(3, 0, size, before.data(), true));
    EXPECT_FALSE(Lpc900ConfigRefusal(z.info(), c.form).has_value()) << c.chip;
    TfrmLpc900Config dlg(Host(), c.form, c.subFamily);
    EXPECT_EQ(dlg.objectName(), c.name);
    // Rows are numbered from 0, so with 8 rows chkISP7 must exist and chkISP8 must not.
    EXPECT_NE(dlg.findChild<QCheckBox*>(QStringLiteral("chkISP%1").arg(c.rows - 1)), nullptr) << c.chip;
    EXPECT_EQ(dlg.findChild<QCheckBox*>(QStringLiteral("chkISP%1").arg(c.rows)), nullptr) << c.chip;
    Screenshot(dlg, QString("config-%1").arg(c.chip));
    // The button is pressed with nothing changed, and zone 3 must come back byte for byte. A form
    // that rebuilt the bytes from its controls alone would lose the bits it does not show.
    testing::Named<QPushButton>(dlg, "BtnSetting")->click();
    EXPECT_EQ(BufferZone(3, size), before) << c.chip;
  }
  // A chip with more sectors than the dialog's rows is refused.
  z.info().ReadBlockSize = 1024;
  // This relies on the P89LPC9102 still being selected from the last case: smaller blocks give the
  // same flash more sectors than the form's four rows.
  EXPECT_TRUE(Lpc900ConfigRefusal(z.info(), Lpc900Form::Lpc9102).has_value());
}

// A protected project's configuration, or one a read-only buffer would drop, is shown, not set, in
// every form.
TEST_F(Lpc900Dialogs, ConfigDialogsSetNothingOfAProtectedProject) {
  struct Case {
    const char* chip;
    Lpc900Form form;
    int subFamily;
  } cases[] = {
      {"P89LPC932A1", Lpc900Form::Config900, 0}, {"P89LPC972", Lpc900Form::Lpc98x, 5},
      {"P89LPC952", Lpc900Form::Lpc952, 0},      {"P89LPC9151", Lpc900Form::Lpc9151, 7},
      {"P89LPC9102", Lpc900Form::Lpc9102, 6},
  };
  for (const Case& c : cases) {
    Select(c.chip);
    // A buffer left read-only (No to making it editable) would drop what is set: shown, not set.
    for (bool protect : {false, true})
      for (bool readOnly : {false, true}) {
        // All four combinations are tried, and only a project that is neither protected nor
        // read-only may enable the button. Both flags are set before the dialog is made, since its
        // state is checked right after construction.
        SCOPED_TRACE(std::string(c.chip) + (protect ? " protected" : "") + (readOnly ? " read-only" : ""));
        z.rig().app.state.ProjectState.ProtectMode = protect;
        z.buffer.SetReadOnly(readOnly);
        TfrmLpc900Config dlg(Host(), c.form, c.subFamily);
        EXPECT_EQ(testing::Named<QPushButton>(dlg, "BtnSetting")->isEnabled(), !protect && !readOnly);
      }
  }
}

TEST_F(Lpc900Dialogs, CancelEndsARunWithoutASoundAndTheDialogClosesAfterIt) {
  using Make = std::function<std::unique_ptr<TOperationDialog>(const Lpc900DialogHost&)>;
  const Make read = [](const Lpc900DialogHost& h) { return std::make_unique<TfrmRead900>(h); };
  const Make verify = [](const Lpc900DialogHost& h) { return std::make_unique<TfrmVerify900>(h); };
  const Make verify954 = [](const Lpc900DialogHost& h) { return std::make_unique<TfrmVerifyLPC954>(h); };
  struct Case {
    const char* what;
    const char* chip;
    Make make;
    const char* runButton;
    bool escape;  // Escape instead of the exit button
  } cases[] = {
      {"read, exit button", "P89LPC932A1", read, "BtnRead", false},
      {"read, Escape", "P89LPC932A1", read, "BtnRead", true},
      {"verify, exit button", "P89LPC932A1", verify, "BtnVerify", false},
      {"LPC954 verify, exit button", "P89LPC954", verify954, "BtnVerify", false},
      {"LPC954 verify, Escape", "P89LPC954", verify954, "BtnVerify", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(c.chip);
    const Bytes zone3 = BufferZone(3, 12);
    std::unique_ptr<TOperationDialog> dlg = c.make(Host());
    dlg->show();
    bool asked = false, visibleAfterAsking = false;
    // The pump hook is called while the run is under way, which lets the test press cancel in the
    // middle of it although the click below returns only when the run has ended.
    z.bulk.onPump = [&](int) {
      if (asked) return;
      // Set before the click, so that a pump call caused by the click itself does not ask a second
      // time.
      asked = true;
      if (c.escape)
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
      else
        dlg->findChild<QPushButton*>("BtnCancel")->click();
      // The dialog must still be visible right after the request, because the run is still using
      // it; it closes when the run returns.
      visibleAfterAsking = dlg->isVisible();
    };
    const int buzzes = z.rig().unit().State().buzzCount;
    const std::size_t beeps = z.bulk.host.beeps.size();
    dlg->findChild<QPushButton*>(c.runButton)->click();
    // The hook refers to locals of this loop pass and must be gone before they are.
    z.bulk.onPump = nullptr;
    EXPECT_TRUE(asked);
    EXPECT_TRUE(visibleAfterAsking) << "the close waits for the run";
    EXPECT_EQ(LastLine(*dlg->findChild<THintBar*>("HintBar1")), CategoryLine(kCategoryStatus, " " + Msg(S_elUserCancel)));
    EXPECT_FALSE(dlg->EroTimer.Active()) << "no error sound after a cancel";
    EXPECT_EQ(z.rig().unit().State().buzzCount, buzzes) << "nor a success sound";
    EXPECT_EQ(z.bulk.host.beeps.size(), beeps);
    EXPECT_FALSE(dlg->isVisible()) << "closed once the run ended";
    EXPECT_FALSE(z.rig().unit().State().chipPowered);
    EXPECT_EQ(BufferZone(3, 12), zone3) << "a cancelled read writes nothing";
    // The count is never reset in the loop, so 0 here covers the earlier cases too.
    EXPECT_EQ(configShown, 0);
  }
}

// The status line shows the operation's head and the run's latest lines at one glance, as in the
// other operation dialogs.
TEST_F(Lpc900Dialogs, StatusLineShowsSeveralLines) {
  using Make = std::function<std::unique_ptr<QDialog>()>;
  // The dialogs are made inside the loop, so only one exists at a time.
  const std::pair<const char*, Make> dialogs[] = {
      {"read900", [this] { return std::make_unique<TfrmRead900>(Host()); }},
      {"verify900", [this] { return std::make_unique<TfrmVerify900>(Host()); }},
      {"erase900", [this] { return std::make_unique<TfrmErase900>(Host()); }},
  };
  for (const auto& [name, make] : dialogs) {
    SCOPED_TRACE(name);
    std::unique_ptr<QDialog> dlg = make();
    dlg->show();
    QApplication::processEvents();
    THintBar& bar = *testing::Named<THintBar>(*dlg, "HintBar1");
    // Five lines on top of the head are more than the four rows in view, so the check cannot pass
    // just because the history is short.
    for (int i = 1; i <= 5; ++i) bar.AddString("line " + std::to_string(i));
    EXPECT_EQ(bar.RowsInView().size(), 4u);
    const int lineHeight = QFontMetrics(bar.font()).height();
    EXPECT_GE(bar.height(), 4 * lineHeight);
    Screenshot(*dlg, QString(name) + "-status-lines");
  }
}

// The Lpc952 form is opened on the P89LPC932A1 that SetUp selected; only the room for its captions
// matters here, not the chip.
TEST_F(Lpc900Dialogs, WideCaptionsFit) {
  TfrmRead900 read(Host());
  EXPECT_TRUE(testing::CaptionsFitWhenWide(read, "read900-wide"));
  TfrmVerify900 verify(Host());
  EXPECT_TRUE(testing::CaptionsFitWhenWide(verify, "verify900-wide"));
  TfrmErase900 erase(Host());
  EXPECT_TRUE(testing::CaptionsFitWhenWide(erase, "erase900-wide"));
  TfrmLpc900Config config(Host(), Lpc900Form::Lpc952, 0);
  EXPECT_TRUE(testing::CaptionsFitWhenWide(config, "config952-wide"));
}

}  // namespace
}  // namespace fb
