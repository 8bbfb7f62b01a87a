// A stop asked while one step runs ends the run before the next step: Exit, the close box, the
// batch wizard's Stop, on chips of both protocols, in each production dialog. And the keyboard
// during a run: Space must not reach the Exit button.

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>

#include "base/messages.h"
#include "fusebay/controls/ui/line_memo.h"
#include "fusebay/operations/guide_run.h"
#include "fusebay/operations/operation_list.h"
#include "fusebay/operations/ui/frm_one_touch.h"
#include "fusebay/operations/ui/frm_program_guide.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"

namespace fb {
namespace {

using testing::Bytes;
using testing::Named;
using testing::ReadDialogRig;

// Runs act at the first pump (of a run started after this call) at which ready holds.
void AtPumpWhen(QWidget& d, std::function<bool()> ready, std::function<void()> act) {
  auto* timer = new QTimer(&d);
  QObject::connect(timer, &QTimer::timeout, &d, [timer, ready = std::move(ready), act = std::move(act)] {
    if (!ready()) return;
    timer->stop();
    act();
  });
  timer->start(0);
}

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

std::vector<std::string> MemoTexts(const QWidget& d) {
  std::vector<std::string> out;
  const LineMemoModel& lines = Named<TLineMemo>(d, "LineMemo")->Lines();
  for (std::size_t i = 0; i < lines.Count(); ++i) out.push_back(lines.At(i).text);
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

Bytes Pattern(std::size_t n, unsigned seed) {
  Bytes v(n);
  for (auto& b : v) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  return v;
}

bool LastLineHas(const THintBar& bar, MsgId id) { return testing::LastLine(bar).find(Msg(id)) != std::string::npos; }

struct Rig : ReadDialogRig {
  using ReadDialogRig::ReadDialogRig;
  bool WithOneTouch(const std::function<void(TfrmOneTouch&)>& act) {
    auto answer = testing::ModalAnswer::For<TfrmOneTouch>([&](TfrmOneTouch& d) { act(d); });
    Named<QToolButton>(main(), "BtnOneTouch")->click();
    return answer->answered() == 1;
  }
  bool WithGuide(const std::function<void(TfrmProgramGuide&)>& act) {
    auto answer = testing::ModalAnswer::For<TfrmProgramGuide>([&](TfrmProgramGuide& d) { act(d); });
    Named<QToolButton>(main(), "BtnBatch")->click();
    return answer->answered() == 1;
  }
};

// AT27C010, an old-protocol EPROM that can be programmed once: Exit during the Read ID step stops
// the Read before it replaces the buffer and the Program before it spends the chip; the lines say
// the ID was read and nothing after it; the same command then runs in the same window.
TEST(StopBeforeStep, AnOldProtocolEpromStoppedDuringReadIdIsNeitherReadNorWritten) {
  Rig r;
  TfrmMain& w = r.Start("ATMEL", "AT27C010", 32);
  const std::size_t size = static_cast<std::size_t>(w.pBasicInfo()->Zone[0].Size);
  const Bytes file = r.FillBuffer(3);
  w.State().OperationList = {opReadId, opProgram, opVerify, kOperationListEnd};

  // Read of a chip holding other bytes than the buffer: stopped during its Read ID it keeps the
  // buffer; the next Read reads.
  const Bytes chip = Pattern(size, 4);
  r.SocketWrite(0, 0, chip);
  ASSERT_TRUE(r.WithReadDialog(82, [&](TfrmRead& d) {
    const THintBar& bar = *Named<THintBar>(d, "HintBar1");
    AtPumpWhen(d, [&] { return LastLineHas(bar, S_ReadingID); }, [&] { Named<QPushButton>(d, "Button2")->click(); });
    Named<QPushButton>(d, "BtnRead")->click();
    EXPECT_FALSE(Contains(testing::Lines(bar), Msg(S_ReadOK)));
    EXPECT_EQ(testing::LastLine(bar), CategoryLine(kCategoryStatus, " " + Msg(S_elUserCancel)));
    EXPECT_EQ(r.BufferZone(0), file);
    Named<QPushButton>(d, "BtnRead")->click();
    EXPECT_TRUE(testing::Succeeded(testing::Lines(bar)));
    EXPECT_EQ(r.BufferZone(0), chip);
    Named<QPushButton>(d, "Button2")->click();
  }));

  // Program of the blank chip: stopped during Read ID it spends nothing.
  r.InsertBlankChip();
  r.FillBuffer(3);
  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    AtPumpWhen(d, [&] { return LastLineHas(*ui.HintBar1, S_ReadingID); }, [&] { ui.BtnCancel->click(); });
    ui.BtnProgram->click();
    EXPECT_TRUE(d.isVisible());
    const auto lines = testing::Lines(*ui.HintBar1);
    EXPECT_TRUE(Contains(lines, Msg(S_ReadIDOK))) << "the step under way ends\n" << Joined(lines);
    EXPECT_FALSE(Contains(lines, Msg(S_Programming))) << "no step after it starts";
    EXPECT_EQ(testing::LastLine(*ui.HintBar1), CategoryLine(kCategoryStatus, " " + Msg(S_elUserCancel)));
    EXPECT_EQ(r.SocketZone(0, size), Bytes(size, 0xFF)) << "the one-time chip is still blank";
    EXPECT_EQ(ui.edCNT->text(), "0");
    // Program again: the stop was this run's only.
    ui.BtnProgram->click();
    EXPECT_TRUE(testing::LastLine(*ui.HintBar1).starts_with(CategoryLine(kCategorySuccess, Msg(S_Time))));
    EXPECT_EQ(r.SocketZone(0, size), r.BufferZone(0));
    ui.BtnCancel->click();
  }));
}

// MX25L25645G, a new-protocol flash holding other data: a stop during Unprotect or Read ID leaves
// it unerased and unprogrammed, whichever way the user stops: Exit or the close box of the program
// dialog, Exit of the one-touch run, the batch wizard's Stop.
TEST(StopBeforeStep, ANewProtocolFlashStoppedBeforeItsEraseKeepsItsData) {
  Rig r(testing::MatchingSocket());
  TfrmMain& w = r.rig.Start();
  {
    testing::ModalWatch notices;  // the chip's notices, read and closed
    ASSERT_EQ(w.SelectChip("MXIC", "MX25L25645G"), 1);
  }
  const Bytes held = {0x12, 0x34, 0x56, 0x78};
  r.FillBuffer(9);
  auto chipKept = [&] { return r.SocketZone(0, held.size()) == held; };
  const MsgId steps[] = {S_OffProtecting, S_ReadingID};
  w.State().OperationList = {opUnProtect, opReadId, opErase, opProgram, opVerify, kOperationListEnd};

  for (const MsgId step : steps)
    for (const bool closeBox : {false, true}) {
      SCOPED_TRACE(Msg(step) + (closeBox ? " / close box" : " / Exit"));
      r.SocketWrite(0, 0, held);
      ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
        const testing::ProgramControls ui(d);
        AtPumpWhen(d, [&] { return LastLineHas(*ui.HintBar1, step); }, [&] {
          if (closeBox)
            d.close();
          else
            ui.BtnCancel->click();
        });
        ui.BtnProgram->click();
        const auto lines = testing::Lines(*ui.HintBar1);
        EXPECT_FALSE(Contains(lines, Msg(S_Erasing)));
        EXPECT_FALSE(Contains(lines, Msg(S_Programming)));
        EXPECT_TRUE(chipKept());
        EXPECT_EQ(ui.edCNT->text(), "0");
        if (d.isVisible()) ui.BtnCancel->click();
      }));
    }

  // One Touch: its own list (Read ID, Erase, Program, Verify by default).
  r.SocketWrite(0, 0, held);
  ASSERT_TRUE(r.WithOneTouch([&](TfrmOneTouch& d) {
    auto* run = Named<QPushButton>(d, "BtnRun");
    AtPumpWhen(d, [&] { return Contains(MemoTexts(d), Msg(S_ReadingID)); },
               [&] { Named<QPushButton>(d, "BtnClose")->click(); });
    run->click();
    const auto texts = MemoTexts(d);
    EXPECT_FALSE(Contains(texts, Msg(S_Erasing)));
    EXPECT_TRUE(Contains(texts, Msg(S_elUserCancel)));
    EXPECT_TRUE(chipKept());
    EXPECT_EQ(Named<QLineEdit>(d, "edCNT")->text(), "0");
    Named<QPushButton>(d, "BtnClose")->click();
  }));

  // The batch wizard: Stop while the first chip's Read ID runs.
  r.SocketWrite(0, 0, held);
  ASSERT_TRUE(r.WithGuide([&](TfrmProgramGuide& d) {
    for (int i = 0; i < 3; ++i) Named<QPushButton>(d, "BtnNext")->click();
    AtPumpWhen(d, [&] { return Contains(MemoTexts(d), Msg(S_ReadingID)); },
               [&] { Named<QPushButton>(d, "BtnNext")->click(); });
    Named<QPushButton>(d, "BtnNext")->click();
    CGuideRun& m = *d.Machine();
    ASSERT_TRUE(testing::RunUntil([&] { return !m.Running() && !m.InHandler(); }));
    const auto texts = MemoTexts(d);
    EXPECT_TRUE(Contains(texts, Msg(S_ExitBatch)));
    EXPECT_FALSE(Contains(texts, Msg(S_Erasing)));
    EXPECT_TRUE(chipKept());
    EXPECT_EQ(m.Succeeded(), 0u);
    Named<QPushButton>(d, "BtnClose")->click();
  }));
}

// Space pressed while a Program or One Touch run goes on reaches no button: the focus left the
// button that started the run, and not for Exit.
TEST(StopBeforeStep, SpaceDuringARunDoesNotStopIt) {
  Rig r;
  r.Start("ATMEL", "AT24C02", 8);
  const Bytes data = r.FillBuffer(21);
  // To the control the window's focus is on (the window need not be the active one).
  auto pressSpace = [](QWidget& d) {
    QWidget* focused = d.focusWidget();
    EXPECT_FALSE(focused && focused->objectName().startsWith("Btn")) << focused->objectName().toStdString();
    QTest::keyClick(focused ? focused : &d, Qt::Key_Space);
  };
  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    ui.BtnProgram->setFocus();
    AtPumpWhen(d, [&] { return d.Running(); }, [&] { pressSpace(d); });
    QTest::keyClick(ui.BtnProgram, Qt::Key_Space);
    EXPECT_TRUE(testing::LastLine(*ui.HintBar1).starts_with(CategoryLine(kCategorySuccess, Msg(S_Time))));
    EXPECT_EQ(d.focusWidget(), ui.BtnProgram) << "back on Program after the run";
    ui.BtnCancel->click();
  }));
  EXPECT_EQ(r.SocketZone(0, data.size()), data);
  ASSERT_TRUE(r.WithOneTouch([&](TfrmOneTouch& d) {
    auto* run = Named<QPushButton>(d, "BtnRun");
    run->setFocus();
    AtPumpWhen(d, [&] { return !run->isEnabled(); }, [&] { pressSpace(d); });
    QTest::keyClick(run, Qt::Key_Space);
    EXPECT_FALSE(Contains(MemoTexts(d), Msg(S_elUserCancel)));
    EXPECT_EQ(Named<QLineEdit>(d, "edCNT")->text(), "1");
    Named<QPushButton>(d, "BtnClose")->click();
  }));
}

// AT24C02, whose list is Erase, Program, Verify: Exit taken while the erase runs (it cannot be
// stopped) ends the run after it, and the line keeps the erase done before the stop, in both
// languages; the chip is erased, not programmed, and not counted.
TEST(StopBeforeStep, ExitDuringTheEraseKeepsTheEraseLineBeforeTheStop) {
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Chinese");
    Rig r;
    r.rig.english = english;
    TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
    const std::size_t size = static_cast<std::size_t>(w.pBasicInfo()->Zone[0].Size);
    r.FillBuffer(7);
    w.State().OperationList = {opErase, opProgram, opVerify, kOperationListEnd};
    r.SocketWrite(0, 0, Pattern(size, 8));
    ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
      const testing::ProgramControls ui(d);
      // Pressed as the worker sends the erase: the click is queued while it runs.
      std::atomic<bool> pressed = false;
      const std::function<void()> exit = testing::ClickPoster(*ui.BtnCancel);
      r.rig.link->beforeTransfer = [&] {
        if (QThread::currentThread() != QCoreApplication::instance()->thread() && !pressed.exchange(true)) exit();
      };
      ui.BtnProgram->click();
      r.rig.link->beforeTransfer = nullptr;
      EXPECT_TRUE(pressed.load());
      const auto lines = testing::Lines(*ui.HintBar1);
      const bool erased = lines.size() >= 3 && lines[lines.size() - 2].find(Msg(S_EraseSuccess)) != std::string::npos;
      EXPECT_TRUE(erased) << "the erase's own line, then the stop's\n" << Joined(lines);
      EXPECT_EQ(testing::LastLine(*ui.HintBar1), CategoryLine(kCategoryStatus, " " + Msg(S_elUserCancel)));
      EXPECT_FALSE(Contains(lines, Msg(S_Programming)));
      EXPECT_EQ(r.SocketZone(0, size), Bytes(size, 0xFF)) << "erased, and nothing written";
      EXPECT_EQ(ui.edCNT->text(), "0");
      ui.BtnCancel->click();
    }));
  }
}

// The batch wizard with its ID check and Unprotect unticked (its list starts with the erase):
// Stop pressed while the first chip's algorithm goes in is taken before the chip is touched; and
// keys pressed once a batch of one chip has said it is done start no other batch.
TEST(StopBeforeStep, TheBatchStoppedBeforeItsFirstStepTouchesNoChipAndKeysAfterItsEndStartNoOther) {
  Rig r;
  TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
  const std::size_t size = static_cast<std::size_t>(w.pBasicInfo()->Zone[0].Size);
  const Bytes data = r.FillBuffer(11);
  const Bytes held = Pattern(size, 12);
  const std::vector<MsgId> steps = {S_Erasing, S_Programming, S_Verifying, S_ReadingID, S_OffProtecting};
  // One batch of one chip; act at the first transfer at which the log says ready.
  const auto batch = [&](const std::function<bool(const std::vector<std::string>&)>& ready,
                         const std::function<void(TfrmProgramGuide&)>& act, const std::function<void(TfrmProgramGuide&, CGuideRun&)>& check) {
    return r.WithGuide([&](TfrmProgramGuide& d) {
      Named<QPushButton>(d, "BtnNext")->click();
      for (const char* name : {"ckbID", "ckbUnProtect"}) Named<QCheckBox>(d, name)->setChecked(false);
      Named<QPushButton>(d, "BtnNext")->click();
      Named<QLineEdit>(d, "edWillProgrammed")->setText("1");
      Named<QPushButton>(d, "BtnNext")->click();
      ASSERT_EQ(d.Page(), 4);
      CGuideRun& m = *d.Machine();
      bool acted = false;
      {
        testing::GuiTransfers watch(r, [&](int) {
          if (!acted && ready(MemoTexts(d))) {
            acted = true;
            act(d);
          }
        });
        Named<QPushButton>(d, "BtnNext")->click();
        ASSERT_TRUE(testing::RunUntil([&] { return !m.Running() && !m.InHandler(); }));
        testing::Pump();
        ASSERT_TRUE(testing::RunUntil([&] { return !m.Running() && !m.InHandler(); }));
      }
      EXPECT_TRUE(acted);
      check(d, m);
      Named<QPushButton>(d, "BtnClose")->click();
    });
  };

  r.SocketWrite(0, 0, held);
  const std::string first = Msg(S_BatchProgramming1) + "1" + Msg(S_BatchProgramming2);
  ASSERT_TRUE(batch(
      [&](const std::vector<std::string>& log) {
        return Contains(log, first) && std::none_of(steps.begin(), steps.end(), [&](MsgId s) { return Contains(log, Msg(s)); });
      },
      [](TfrmProgramGuide& d) { testing::QueueClick(*Named<QPushButton>(d, "BtnNext")); },
      [&](TfrmProgramGuide& d, CGuideRun& m) {
        const auto log = MemoTexts(d);
        EXPECT_TRUE(Contains(log, Msg(S_ExitBatch))) << Joined(log);
        EXPECT_FALSE(Contains(log, Msg(S_Erasing))) << Joined(log);
        EXPECT_EQ(m.Succeeded(), 0u);
        EXPECT_EQ(r.SocketZone(0, size), held) << "the chip was touched";
      }));

  // Space and Enter once the batch said it is done: the Start it gives back is not pressed.
  ASSERT_TRUE(batch(
      [&](const std::vector<std::string>& log) { return Contains(log, Msg(S_BatchSuccess1)); },
      [](TfrmProgramGuide& d) { testing::QueueKeys(d, {Qt::Key_Space, Qt::Key_Return}); },
      [&](TfrmProgramGuide& d, CGuideRun& m) {
        EXPECT_EQ(m.Succeeded(), 1u) << Joined(MemoTexts(d));
        EXPECT_EQ(Named<QPushButton>(d, "BtnNext")->text(), QString::fromStdString(Msg(S_ButtonBgn)));
        EXPECT_EQ(r.SocketZone(0, size), data);
      }));
}

}  // namespace
}  // namespace fb
