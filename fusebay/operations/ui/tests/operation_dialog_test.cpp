// What every operation dialog shares, on a dialog of its own: a close asked for during a run as
// the close rules say, the sound switch and the delayed error sound.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "fusebay/operations/ui/operation_dialog.h"

namespace fb {
namespace {

// A bare dialog with just the sound switch. It turns the protected parts of the base class into
// public calls and counts the hooks, so the tests can tell what happened during a run from what
// happened after it.
class ProbeDialog : public TOperationDialog {
 public:
  explicit ProbeDialog(CloseRules rules) : TOperationDialog(nullptr, rules, nullptr) {
    sound = new QCheckBox(this);
    sound->setChecked(true);
    picture = new QLabel(this);
    SetSoundSwitch(sound, picture);
    ShowBeepImage();
  }
  // A run during which act happens, as the messages the link processes would bring it.
  void RunWith(const std::function<void()>& act) {
    // GuardedRun is what makes the dialog count as running. What is true inside it has to be
    // recorded here, because a postponed close is carried out before the caller can look.
    GuardedRun([&] {
      visibleInRun = isVisible();
      act();
      pendingInRun = ClosePending();
      stillVisibleInRun = isVisible();
      formClosesInRun = formCloses;
    });
  }
  void ErrorLater(ErrorCode code) { SoundErrorLater(code); }

  QCheckBox* sound;
  QLabel* picture;
  // Starts at -1, so that 0 can only come from a run that really took place with no close in it.
  int cancels = 0, formCloses = 0, formClosesInRun = -1;
  bool visibleInRun = false, stillVisibleInRun = false, pendingInRun = false;

 protected:
  void CancelRun() override { ++cancels; }
  void FormClose() override { ++formCloses; }
};

using Rules = TOperationDialog::CloseRules;

// Each row gives the close rules, the way of asking, and what must come of it. "Escape ignored"
// and "refused" look the same here, and both must leave a dialog that can still be closed
// afterwards.
TEST(OperationDialog, ACloseDuringARunIsDeferredRefusedOrIgnoredAsTheRulesSay) {
  const Rules waitAndCancel{.waitForRun = true, .cancelsRun = true, .escapeDuringRun = true};
  const Rules waitOnly{.waitForRun = true, .cancelsRun = false, .escapeDuringRun = true};
  const Rules noEscape{.waitForRun = true, .cancelsRun = true, .escapeDuringRun = false};
  const Rules refuse{.waitForRun = false, .cancelsRun = true, .escapeDuringRun = true};
  enum class Ask { CloseBox, Escape, Reject };
  struct Case {
    const char* what;
    Rules rules;
    Ask ask;
    // A false value also means that the request is forgotten: the dialog stays open when the run
    // ends. The number of cancels is separate, as a run may go on to its end with the close still
    // waiting.
    bool deferred;  // remembered, and the dialog closes at the run's end
    int cancels;
  } cases[] = {
      {"close box, the run cancelled", waitAndCancel, Ask::CloseBox, true, 1},
      {"close box, the run goes on", waitOnly, Ask::CloseBox, true, 0},
      {"Escape like the close box", waitAndCancel, Ask::Escape, true, 1},
      {"Escape ignored during a run", noEscape, Ask::Escape, false, 0},
      {"a reject from elsewhere", waitOnly, Ask::Reject, true, 0},
      {"close refused and forgotten", refuse, Ask::CloseBox, false, 0},
      {"Escape refused and forgotten", refuse, Ask::Escape, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeDialog d(c.rules);
    d.show();
    // Started before the run, so that it can be seen whether the dialog closed: closing stops the
    // timer, staying open leaves it running.
    d.EroTimer.Start(TOperationDialog::kErrorSoundDelayMs);
    EXPECT_FALSE(d.Running());
    d.RunWith([&] {
      EXPECT_TRUE(d.Running());
      switch (c.ask) {
        case Ask::CloseBox: d.close(); break;
        case Ask::Escape: QTest::keyClick(&d, Qt::Key_Escape); break;
        case Ask::Reject: d.reject(); break;
      }
    });
    EXPECT_TRUE(d.visibleInRun);
    EXPECT_TRUE(d.stillVisibleInRun) << "never closed under the run";
    // The hook for closing must wait for the end of the run even in the cases where the close is
    // accepted.
    EXPECT_EQ(d.formClosesInRun, 0) << "nothing the run uses goes away";
    EXPECT_EQ(d.pendingInRun, c.deferred);
    EXPECT_EQ(d.cancels, c.cancels);
    EXPECT_FALSE(d.Running());
    // The pending mark is used up when the run ends, so it cannot close the dialog after some
    // later run.
    EXPECT_FALSE(d.ClosePending());
    EXPECT_EQ(d.isVisible(), !c.deferred);
    EXPECT_EQ(d.formCloses, c.deferred ? 1 : 0);
    EXPECT_EQ(d.EroTimer.Active(), !c.deferred) << "a close stops the error sound";
    if (!c.deferred) {
      // Outside a run every way closes at once.
      QTest::keyClick(&d, Qt::Key_Escape);
      EXPECT_FALSE(d.isVisible());
      EXPECT_EQ(d.formCloses, 1);
    }
  }
}

TEST(OperationDialog, ThePictureTogglesTheSoundAndTheErrorSoundWaitsUnlessCancelled) {
  // In manual mode the timeout comes from Fire() and not from the clock. The setting is static and
  // shared by other dialogs, so it is switched back at the end.
  DialogTimer::SetManual(true);
  ProbeDialog d({});
  d.show();
  // The pictures are compared by their pixels: the one for sound off must differ, and the second
  // click must bring back the very same one.
  const QImage on = d.picture->pixmap().toImage();
  QTest::mouseClick(d.picture, Qt::LeftButton);
  EXPECT_FALSE(d.sound->isChecked());
  EXPECT_NE(d.picture->pixmap().toImage(), on);
  QTest::mouseClick(d.picture, Qt::LeftButton);
  EXPECT_TRUE(d.sound->isChecked());
  EXPECT_EQ(d.picture->pixmap().toImage(), on);

  // The error code decides: a cancel starts no timer at all, while any failure such as the verify
  // error below does.
  d.ErrorLater(ec::UserCancel);
  EXPECT_FALSE(d.EroTimer.Active()) << "no error sound after a cancel";
  d.ErrorLater(ec::Verify);
  ASSERT_TRUE(d.EroTimer.Active());
  EXPECT_EQ(d.EroTimer.Interval(), TOperationDialog::kErrorSoundDelayMs);
  d.EroTimer.Fire();
  EXPECT_FALSE(d.EroTimer.Active()) << "one sound";
  DialogTimer::SetManual(false);
}

}  // namespace
}  // namespace fb
