// The erase dialog on the simulated programmer, its 400 ms timer fired by hand on virtual time:
// the erase on the worker, the time of the erase, a failure with its code, closing refused during
// an erase, two erases in a row with the animation going on, and the busy bar's steps.

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <thread>

#include "fusebay/common/messages.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"

namespace fb {
namespace {

using testing::Bytes;
using testing::kLightEnded;
using testing::kLightFailed;
using testing::ReadDialogRig;

// Lets the worker finish (it makes one link call and ends).
void WaitForWorker(TfrmErase& d) {
  while (!d.Job().EraseDone()) std::this_thread::yield();
}

// The speaker beside the sound box is only a picture: the box itself says what it switches.
TEST(EraseDialog, SoundBoxHasItsCaption) {
  ReadDialogRig r;
  r.Start("ATMEL", "AT89S52", 40);
  EXPECT_TRUE(r.WithEraseDialog([&](TfrmErase& d) {
    EXPECT_EQ(d.ckbSound->text(), QString::fromUtf8("声音提示"));
    EXPECT_TRUE(d.ckbSound->isVisibleTo(&d));
    d.BtnClose->click();
  }));
}

TEST(EraseDialog, ErasesOnTheWorkerAndShowsTheTimeOnTheVirtualClock) {
  ReadDialogRig r;
  TfrmMain& w = r.Start("ATMEL", "AT89S52", 40);
  r.SocketWrite(0, 0x10, {0x00, 0x12});
  bool shown = r.WithEraseDialog([&](TfrmErase& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "擦除");
    EXPECT_EQ(d.lblInfor->text().toStdString(), Msg(S_ChipName) + w.pBasicInfo()->ChipName);
    EXPECT_EQ(testing::FirstLine(*d.HintBar1), "操作|Erase");
    EXPECT_TRUE(d.PaintBox->isHidden());
    d.ckbSound->setChecked(true);
    std::vector<int> steps = {7, 19};
    d.Random = [&steps] {
      const int s = steps.front();
      steps.push_back(s);
      steps.erase(steps.begin());
      return s;
    };

    d.BtnErase->click();
    EXPECT_TRUE(d.Erasing());
    EXPECT_FALSE(d.BtnErase->isEnabled());
    EXPECT_FALSE(d.PaintBox->isHidden());
    EXPECT_FALSE(d.ProgressBar->isHidden());
    EXPECT_EQ(d.lblInfor->text().toStdString(), Msg(S_EraseHint0) + "\n" + Msg(S_EraseHint1));
    EXPECT_EQ(testing::LastLine(*d.HintBar1), CategoryLine(kCategoryStatus, Msg(S_Erasing)));
    EXPECT_TRUE(d.Timer.Active());
    EXPECT_EQ(d.Timer.Interval(), TfrmErase::kTimerMs);
    testing::SaveShot(d, "frmErase-erasing");

    // Closing is refused while the erase runs.
    QTest::keyClick(&d, Qt::Key_Escape);
    d.BtnClose->click();
    d.close();
    EXPECT_TRUE(d.isVisible());

    WaitForWorker(d);
    r.rig.clock.Advance(61);
    const int buzzes = r.Buzzes();
    d.Timer.Fire();
    EXPECT_FALSE(d.Erasing());
    EXPECT_FALSE(d.Timer.Active());
    EXPECT_EQ(d.lblInfor->text().toStdString(), Msg(S_EraseSuccess));
    const std::vector<std::string> lines = testing::Lines(*d.HintBar1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], CategoryLine(kCategoryStatus, Msg(S_EraseSuccess)));
    EXPECT_EQ(lines[2], CategoryLine(kCategorySuccess, Msg(S_Time) + "0.061s"));
    EXPECT_EQ(d.ProgressBar->value(), d.ProgressBar->maximum());
    EXPECT_TRUE(d.PaintBox->isHidden());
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
    d.ckbSound->setChecked(true);
    d.BtnErase->click();
    WaitForWorker(d);
    const int buzzes = r.Buzzes();
    d.Timer.Fire();
    EXPECT_EQ(d.lblInfor->text().toStdString(), Msg(S_EraseFailed));
    EXPECT_EQ(testing::LastLine(*d.HintBar1),
              CategoryLine(kCategoryError, Msg(S_EraseFailed) + " " + Msg(ReporterMessage(d.Job().Code()))));
    EXPECT_EQ(d.Job().Code(), ec::Erase);
    EXPECT_EQ(testing::LastColour(*d.HintBar1), clRed);
    EXPECT_EQ(r.Light(), kLightFailed);
    EXPECT_EQ(r.Buzzes(), buzzes) << "not yet";
    EXPECT_TRUE(d.EroTimer.Active());
    EXPECT_EQ(d.EroTimer.Interval(), TfrmErase::kErrorSoundDelayMs);
    d.EroTimer.Fire();
    EXPECT_EQ(r.Buzzes(), buzzes + 1) << "400 ms later, once";
    EXPECT_FALSE(d.EroTimer.Active());
    EXPECT_TRUE(d.BtnErase->isEnabled());
    d.BtnClose->click();
  });
}

TEST(EraseDialog, TwoErasesInARowGoOnWithTheAnimation) {
  ReadDialogRig r;
  r.Start("ATMEL", "AT89S52", 40);
  r.WithEraseDialog([&](TfrmErase& d) {
    d.Random = [] { return 33; };  // steps of 13
    d.BtnErase->click();
    WaitForWorker(d);
    // The bar moves at every tick while the worker runs; here it is done at the first.
    d.Timer.Fire();
    const int frame = TfrmErase::WaitFrame;
    EXPECT_EQ(d.ShownFrame(), (frame + 3) % 4);
    r.SocketWrite(0, 0, {0x00});
    d.BtnErase->click();
    EXPECT_EQ(d.ProgressBar->value(), 0) << "the bar starts again";
    WaitForWorker(d);
    d.Timer.Fire();
    EXPECT_EQ(d.ShownFrame(), frame) << "where the first erase left it";
    EXPECT_EQ(r.SocketZone(0, 1), Bytes(1, 0xFF));
    d.BtnClose->click();
  });
  // A new dialog goes on from the same frame.
  const int frame = TfrmErase::WaitFrame;
  r.WithEraseDialog([&](TfrmErase& d) {
    d.BtnErase->click();
    WaitForWorker(d);
    d.Timer.Fire();
    EXPECT_EQ(d.ShownFrame(), frame);
    d.BtnClose->click();
  });
}

TEST(EraseDialog, APowerOnFailureStartsNoErase) {
  ReadDialogRig r;
  r.Start("ATMEL", "AT89S52", 40);
  r.Behave([](sim::Descriptor& d) { d.replies.push_back({sim::Role::PowerOn, 0xE1, {}}); });
  r.SocketWrite(0, 0, {0x00});
  r.WithEraseDialog([&](TfrmErase& d) {
    d.BtnErase->click();
    EXPECT_FALSE(d.Erasing());
    EXPECT_FALSE(d.Timer.Active());
    EXPECT_EQ(testing::LastLine(*d.HintBar1), CategoryLine(kCategoryError, " " + Msg(S_elPowerOn)));
    EXPECT_EQ(r.Light(), kLightFailed);
    EXPECT_TRUE(d.EroTimer.Active());
    EXPECT_EQ(r.SocketZone(0, 1), Bytes(1, 0x00));
    d.BtnClose->click();
  });
}

}  // namespace
}  // namespace fb
