// The erase dialog on the simulated programmer, its 400 ms timer fired by hand on virtual time:
// the erase on the worker, the time of the erase, a failure with its code, closing refused during
// an erase, two erases in a row with the animation going on, and the busy bar's steps.

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <thread>

#include "base/messages.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/sound_picture.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"

namespace fb {
namespace {

using testing::Bytes;
using testing::kLightEnded;
using testing::kLightFailed;
using testing::ReadDialogRig;

// The dialog's controls, found by their form names.
struct EraseControls {
  explicit EraseControls(const TfrmErase& d)
      : lblInfor(testing::Named<QLabel>(d, "lblInfor")),
        PaintBox(testing::Named<QWidget>(d, "PaintBox")),
        ProgressBar(testing::Named<QProgressBar>(d, "ProgressBar")),
        ckbSound(testing::Named<QCheckBox>(d, "ckbSound")),
        BtnErase(testing::Named<QPushButton>(d, "BtnErase")),
        BtnClose(testing::Named<QPushButton>(d, "BtnClose")),
        HintBar1(testing::Named<THintBar>(d, "HintBar1")) {}
  QLabel* lblInfor;
  QWidget* PaintBox;
  QProgressBar* ProgressBar;
  QCheckBox* ckbSound;
  QPushButton* BtnErase;
  QPushButton* BtnClose;
  THintBar* HintBar1;
};

// Lets the worker finish (it makes one link call and ends).
void WaitForWorker(TfrmErase& d) {
  while (!d.Job().EraseDone()) std::this_thread::yield();
}

// The speaker beside the sound box is only a picture: the box itself says what it switches.
TEST(EraseDialog, SoundBoxHasItsCaption) {
  ReadDialogRig r;
  r.Start("ATMEL", "AT89S52", 40);
  EXPECT_TRUE(r.WithEraseDialog([&](TfrmErase& d) {
    const EraseControls c(d);
    EXPECT_EQ(c.ckbSound->text(), QString::fromUtf8("声音提示"));
    EXPECT_TRUE(c.ckbSound->isVisibleTo(&d));
    c.BtnClose->click();
  }));
}

TEST(EraseDialog, ErasesOnTheWorkerAndShowsTheTimeOnTheVirtualClock) {
  ReadDialogRig r;
  TfrmMain& w = r.Start("ATMEL", "AT89S52", 40);
  r.SocketWrite(0, 0x10, {0x00, 0x12});
  bool shown = r.WithEraseDialog([&](TfrmErase& d) {
    const EraseControls c(d);
    EXPECT_EQ(d.windowTitle().toStdString(), "擦除");
    EXPECT_EQ(c.lblInfor->text().toStdString(), Msg(S_ChipName) + w.pBasicInfo()->ChipName);
    EXPECT_EQ(testing::FirstLine(*c.HintBar1), "操作|Erase");
    EXPECT_TRUE(c.PaintBox->isHidden());
    c.ckbSound->setChecked(true);
    std::vector<int> steps = {7, 19};
    d.SetBusySteps([&steps] {
      const int s = steps.front();
      steps.push_back(s);
      steps.erase(steps.begin());
      return s;
    });

    c.BtnErase->click();
    EXPECT_TRUE(d.Erasing());
    EXPECT_FALSE(c.BtnErase->isEnabled());
    EXPECT_FALSE(c.PaintBox->isHidden());
    EXPECT_FALSE(c.ProgressBar->isHidden());
    EXPECT_EQ(c.lblInfor->text().toStdString(), Msg(S_EraseHint0) + "\n" + Msg(S_EraseHint1));
    EXPECT_EQ(testing::LastLine(*c.HintBar1), CategoryLine(kCategoryStatus, Msg(S_Erasing)));
    EXPECT_TRUE(d.Timer().Active());
    EXPECT_EQ(d.Timer().Interval(), TfrmErase::kTimerMs);
    testing::SaveShot(d, "frmErase-erasing");

    // Closing is refused while the erase runs.
    QTest::keyClick(&d, Qt::Key_Escape);
    c.BtnClose->click();
    d.close();
    EXPECT_TRUE(d.isVisible());

    WaitForWorker(d);
    r.rig.clock.Advance(61);
    const int buzzes = r.Buzzes();
    d.Timer().Fire();
    EXPECT_FALSE(d.Erasing());
    EXPECT_FALSE(d.Timer().Active());
    EXPECT_EQ(c.lblInfor->text().toStdString(), Msg(S_EraseSuccess));
    const std::vector<std::string> lines = testing::Lines(*c.HintBar1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], CategoryLine(kCategoryStatus, Msg(S_EraseSuccess)));
    EXPECT_EQ(lines[2], CategoryLine(kCategorySuccess, Msg(S_Time) + "0.061s"));
    EXPECT_EQ(c.ProgressBar->value(), c.ProgressBar->maximum());
    EXPECT_TRUE(c.PaintBox->isHidden());
    EXPECT_EQ(r.Light(), kLightEnded);
    EXPECT_EQ(r.Buzzes(), buzzes + 1);
    EXPECT_EQ(r.SocketZone(0, 0x20), Bytes(0x20, 0xFF));
    EXPECT_FALSE(r.unit().State().chipPowered);
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_TRUE(shown);
}

TEST(EraseDialog, AFailedEraseShowsItsCodeInRedThenTheErrorSound) {
  ReadDialogRig r;
  r.Start("ATMEL", "AT89S52", 40);
  r.Behave([](sim::Descriptor& d) { d.erase.style = sim::EraseStyle::None; });
  r.WithEraseDialog([&](TfrmErase& d) {
    const EraseControls c(d);
    c.ckbSound->setChecked(true);
    c.BtnErase->click();
    WaitForWorker(d);
    const int buzzes = r.Buzzes();
    d.Timer().Fire();
    EXPECT_EQ(c.lblInfor->text().toStdString(), Msg(S_EraseFailed));
    EXPECT_EQ(testing::LastLine(*c.HintBar1),
              CategoryLine(kCategoryError, Msg(S_EraseFailed) + " " + Msg(ReporterMessage(d.Job().Code()))));
    EXPECT_EQ(d.Job().Code(), ec::Erase);
    EXPECT_EQ(testing::LastColour(*c.HintBar1), clRed);
    EXPECT_EQ(r.Light(), kLightFailed);
    EXPECT_EQ(r.Buzzes(), buzzes) << "not yet";
    EXPECT_TRUE(d.EroTimer.Active());
    EXPECT_EQ(d.EroTimer.Interval(), TfrmErase::kErrorSoundDelayMs);
    d.EroTimer.Fire();
    EXPECT_EQ(r.Buzzes(), buzzes + 1) << "400 ms later, once";
    EXPECT_FALSE(d.EroTimer.Active());
    EXPECT_TRUE(c.BtnErase->isEnabled());
    c.BtnClose->click();
  });
}

TEST(EraseDialog, TwoErasesInARowGoOnWithTheAnimation) {
  ReadDialogRig r;
  r.Start("ATMEL", "AT89S52", 40);
  r.WithEraseDialog([&](TfrmErase& d) {
    const EraseControls c(d);
    d.SetBusySteps([] { return 33; });  // steps of 13
    c.BtnErase->click();
    WaitForWorker(d);
    // The bar moves at every tick while the worker runs; here it is done at the first.
    d.Timer().Fire();
    const int frame = TfrmErase::WaitFrame();
    EXPECT_EQ(d.ShownFrame(), (frame + 3) % 4);
    r.SocketWrite(0, 0, {0x00});
    c.BtnErase->click();
    EXPECT_EQ(c.ProgressBar->value(), 0) << "the bar starts again";
    WaitForWorker(d);
    d.Timer().Fire();
    EXPECT_EQ(d.ShownFrame(), frame) << "where the first erase left it";
    EXPECT_EQ(r.SocketZone(0, 1), Bytes(1, 0xFF));
    c.BtnClose->click();
  });
  // A new dialog goes on from the same frame.
  const int frame = TfrmErase::WaitFrame();
  r.WithEraseDialog([&](TfrmErase& d) {
    const EraseControls c(d);
    c.BtnErase->click();
    WaitForWorker(d);
    d.Timer().Fire();
    EXPECT_EQ(d.ShownFrame(), frame);
    c.BtnClose->click();
  });
}

TEST(EraseDialog, APowerOnFailureStartsNoErase) {
  ReadDialogRig r;
  r.Start("ATMEL", "AT89S52", 40);
  r.Behave([](sim::Descriptor& d) { d.replies.push_back({sim::Role::PowerOn, 0xE1, {}}); });
  r.SocketWrite(0, 0, {0x00});
  r.WithEraseDialog([&](TfrmErase& d) {
    const EraseControls c(d);
    c.BtnErase->click();
    EXPECT_FALSE(d.Erasing());
    EXPECT_FALSE(d.Timer().Active());
    EXPECT_EQ(testing::LastLine(*c.HintBar1), CategoryLine(kCategoryError, " " + Msg(S_elPowerOn)));
    EXPECT_EQ(r.Light(), kLightFailed);
    EXPECT_TRUE(d.EroTimer.Active());
    EXPECT_EQ(r.SocketZone(0, 1), Bytes(1, 0x00));
    c.BtnClose->click();
  });
}

// An erase passes; the next one stops before it starts (the programmer pulled, an over-current, a
// pin without contact): the big label gives that erase's verdict, not the last one's "Erase OK!",
// and the bar does not stay full. In both languages. The speaker shows what the sound box says.
TEST(EraseDialog, AnEraseStoppedBeforeItStartsKeepsNoEarlierVerdict) {
  ReadDialogRig r;
  TfrmMain& w = r.Start("ATMEL", "AT89S52", 40);
  r.rig.prompt.defaultAnswer = PromptAnswer::Abort;  // the pin check's question: give up
  struct Stop {
    const char* what;
    std::function<void()> make, undo;
  } stops[] = {
      {"pulled", [&] { r.unit().Unplug(); }, [&] { r.unit().Replug(); }},
      {"over-current", [&] { r.unit().UpdateState([](sim::UnitState& s) { s.overcurrent = 1; }); },
       [&] { r.unit().UpdateState([](sim::UnitState& s) { s.overcurrent = 0; }); }},
      {"pins", [&] { r.unit().UpdateState([](sim::UnitState& s) { s.pins.lifted = {12}; }); }, [&] { r.Seat(40); }},
  };
  for (const char* language : {"cnsVersion", "enVersion"}) {
    w.MenuItem(language)->trigger();
    for (const Stop& stop : stops) {
      SCOPED_TRACE(std::string(stop.what) + ", " + language);
      r.WithEraseDialog([&](TfrmErase& d) {
        const EraseControls c(d);
        c.BtnErase->click();
        WaitForWorker(d);
        d.Timer().Fire();
        ASSERT_EQ(c.lblInfor->text().toStdString(), Msg(S_EraseSuccess));
        r.SocketWrite(0, 0, {0x00});
        stop.make();
        c.BtnErase->click();
        EXPECT_FALSE(d.Erasing());
        EXPECT_EQ(c.lblInfor->text().toStdString(), Msg(S_EraseFailed));
        EXPECT_NE(c.ProgressBar->isVisible() ? c.ProgressBar->value() : 0, c.ProgressBar->maximum());
        stop.undo();
        EXPECT_EQ(r.SocketZone(0, 1), Bytes(1, 0x00));
        c.BtnClose->click();
      });
      ASSERT_EQ(w.pBasicComm()->Resync(), ec::Ok);
    }
  }
  w.MenuItem("cnsVersion")->trigger();
  r.WithEraseDialog([&](TfrmErase& d) {
    const EraseControls c(d);
    auto* picture = testing::Named<QLabel>(d, "ImageBeep");
    for (bool on : {false, true, false}) {
      c.ckbSound->setChecked(on);
      EXPECT_EQ(picture->pixmap().toImage(), SoundPicture(on).toImage()) << on;
    }
    c.BtnClose->click();
  });
}

}  // namespace
}  // namespace fb
