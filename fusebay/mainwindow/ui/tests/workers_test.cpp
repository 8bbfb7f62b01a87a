// The erase worker, the link helpers, the listener binding and calls from other threads.

#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <atomic>
#include <thread>

#include "base/messages.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/common/usb_listener.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/frm_float_info.h"
#include "fusebay/mainwindow/ui/frm_type.h"
#include "fusebay/mainwindow/ui/status_bar_ex.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"

namespace fb {
namespace {

using testing::MainWindowRig;
using testing::ModalAnswer;

// Counts the events of some types a widget receives.
class EventCounter : public QObject {
 public:
  // The filter goes on the target itself, so events are counted as Qt delivers them; one still
  // waiting in the queue is not in the count.
  EventCounter(QObject* target, std::initializer_list<QEvent::Type> types) : types_(types) {
    target->installEventFilter(this);
  }
  // Atomic because the erase test reads it on the worker while the window's thread adds to it.
  std::atomic<int> count{0};

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    for (QEvent::Type t : types_)
      if (event->type() == t) ++count;
    // False passes the event on to the target, so counting changes nothing in how the widget
    // behaves.
    return false;
  }

 private:
  std::vector<QEvent::Type> types_;
};

// The erase operation and the window wait on each other here: the worker spins until a timer and a
// paint have run, and those can run only if EraseOnWorker keeps handling events. If it blocked the
// window's thread outright, the test would hang rather than fail.
TEST(Workers, EraseRunsOnTheWorkerWhileTheWindowPaintsButTakesNoInput) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  EventCounter paints(&testing::StatusBarOf(w), {QEvent::Paint});
  auto* target = new QPushButton("target", &w);
  target->show();
  EventCounter presses(target, {QEvent::MouseButtonPress});
  testing::Pump();
  // The first showing has already painted the status bar; without this reset those paints would
  // end the worker's wait too early.
  paints.count = 0;

  std::atomic<bool> timerRan{false};
  // Starts at -1 so that an erase operation that never ran can't pass for one that saw no presses.
  std::atomic<int> pressesDuringErase{-1};
  std::atomic<bool> onWorker{false};
  const auto gui = std::this_thread::get_id();
  EraseOperations ops;
  ops.EraseChip = [&] {
    onWorker = std::this_thread::get_id() != gui;
    // Done only once the window has run a timer and repainted meanwhile.
    while (!timerRan || paints.count == 0) std::this_thread::yield();
    pressesDuringErase = presses.count.load();
    return ec::Ok;
  };
  w.Links().SetEraseOperations(ops);
  // A zero timer fires only once events are handled, which first happens inside EraseOnWorker. Its
  // update() then asks for the repaint the worker waits for.
  QTimer::singleShot(0, &w, [&] {
    timerRan = true;
    testing::StatusBarOf(w).update();
    w.close();  // refused while the erase runs
  });
  // A click that arrives during the erase waits until it is over.
  QPointF at(5, 5);
  QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, at, target->mapToGlobal(at),
                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));

  const auto sleptBefore = rig.clock.SleptMs();
  EXPECT_TRUE(w.Links().EraseOnWorker(false));
  EXPECT_TRUE(onWorker);
  EXPECT_EQ(pressesDuringErase, 0);
  EXPECT_TRUE(w.State().EraseThreadState.EraseDone);
  EXPECT_TRUE(w.State().EraseThreadState.EraseOk);
  // How often the wait looks at the worker depends on thread timing, so only the step is checked:
  // the simulated clock must have moved by a whole multiple of kEraseLookMs.
  EXPECT_EQ((rig.clock.SleptMs() - sleptBefore) % kEraseLookMs, 0u);
  // Gives a press still in the queue its chance to arrive, so the zero below covers the time after
  // the erase too.
  testing::Pump();
  EXPECT_EQ(presses.count, 0) << "a click during the erase is not taken";
  EXPECT_FALSE(w.Closed());
  EXPECT_TRUE(w.isVisible());
}

TEST(Workers, EraseChoosesTheOperationForTheChipAndReportsFailure) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  std::vector<std::string> ran;
  EraseOperations ops;
  // The comma notes the operation's name first and then yields its result code, here a failure.
  ops.EraseChip = [&] { return ran.push_back("chip"), ec::Erase; };
  ops.Lpc900EraseAll = [&] { return ran.push_back("all"), ec::Ok; };
  ops.Lpc900EraseAllButIsp = [&] { return ran.push_back("all but isp"), ec::Ok; };
  w.Links().SetEraseOperations(ops);

  EXPECT_FALSE(w.Links().EraseOnWorker(false));  // the chip erase failed
  // The rules are updated after the family changes, so the next two erases are chosen for the new
  // family; the flag then picks between them, false for all but isp and true for all.
  w.pBasicInfo()->Family = "P89LPC9xx";
  w.pBasicInfo()->UpdateRules();
  w.pBasicInfo()->Zone[1].Present = true;
  EXPECT_TRUE(w.Links().EraseOnWorker(false));
  EXPECT_TRUE(w.Links().EraseOnWorker(true));
  EXPECT_TRUE(w.State().EraseThreadState.EraseWholeChip);
  // Three calls left three names, so each ran exactly one operation, and the failed chip erase was
  // not tried again.
  EXPECT_EQ(ran, (std::vector<std::string>{"chip", "all but isp", "all"}));

  // Nothing bound: a failure, never a success.
  w.Links().SetEraseOperations({});
  EXPECT_FALSE(w.Links().EraseOnWorker(true));
}

TEST(Workers, LinkIndicator) {
  MainWindowRig rig;
  rig.unit().Unplug();
  // Set up before Start so that a model dialog opened while starting gets its OK click instead of
  // waiting for a user.
  auto answer = ModalAnswer::For<TfrmType>([](TfrmType& d) { testing::Named<QPushButton>(d, "BtnOK")->click(); });
  TfrmMain& w = rig.Start();
  // Created red; no programmer answered since.
  EXPECT_EQ(w.Links().LinkMark(), 'E');
  EXPECT_EQ(testing::Named<QLabel>(w, "imgStatus")->property("Tag").toInt(), 'E');
  EXPECT_EQ(testing::StatusBarOf(w).PanelText(4).toStdString(), Msg(S_Communication_Ero));

  // The same state again changes nothing.
  testing::StatusBarOf(w).SetPanelText(4, "untouched");
  // Setting the state anew would write the panel text again and replace the marker.
  w.SetLinkStatus(false);
  EXPECT_EQ(testing::StatusBarOf(w).PanelText(4), "untouched");

  w.SetLinkStatus(true);
  EXPECT_EQ(w.Links().LinkMark(), 'O');
  EXPECT_EQ(testing::StatusBarOf(w).PanelText(4).toStdString(), Msg(S_Communication_OK));
  auto* light = testing::Named<QLabel>(w, "imgStatus");
  EXPECT_EQ(light->pixmap().toImage(), testing::Named<QLabel>(w, "imgGreen")->pixmap().toImage());

  // From another thread the change waits for the window's own thread.
  std::thread([&] { w.SetLinkStatus(false); }).join();
  // The thread has been joined, so its call has returned, yet the mark is still the old one: the
  // change is queued. A call that waited for the window's thread would deadlock with the join.
  EXPECT_EQ(w.Links().LinkMark(), 'O');
  testing::Pump();
  EXPECT_EQ(w.Links().LinkMark(), 'E');
  EXPECT_EQ(light->pixmap().toImage(), testing::Named<QLabel>(w, "imgRed")->pixmap().toImage());
}

TEST(Workers, StatusLightAndOvercurrentQuery) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  // Indexed by programmer state, giving the led value the unit must end up with: state 0 gives 4,
  // state 3 gives 0.
  const int lights[4] = {4, 1, 2, 0};
  for (int state = 0; state < 4; ++state) {
    EXPECT_EQ(w.SetProgrammerState(state), 0);
    EXPECT_EQ(rig.unit().State().led, lights[state]);
  }
  // Rows past the light are other commands: never sent as a light.
  const auto commands = rig.unit().Commands().size();
  EXPECT_EQ(w.SetProgrammerState(4), ec::BadRequest);
  EXPECT_EQ(w.SetProgrammerState(-1), ec::BadRequest);
  EXPECT_EQ(rig.unit().Commands().size(), commands);

  for (std::uint8_t tripped : {0, 1, 2, 3}) {
    rig.unit().UpdateState([&](sim::UnitState& s) { s.overcurrent = tripped; });
    EXPECT_EQ(w.GetOvercurrentState(), tripped);
  }
  // A model without the query is not asked.
  w.State().ModelFlags.CanOvercurrent = false;
  const auto before = rig.unit().Commands().size();
  // The unit still holds 3 from the loop's last pass, so a 0 here cannot have come from it.
  EXPECT_EQ(w.GetOvercurrentState(), 0);
  EXPECT_EQ(rig.unit().Commands().size(), before);
  // A failed query reads as nothing tripped.
  w.State().ModelFlags.CanOvercurrent = true;
  rig.unit().Unplug();
  EXPECT_EQ(w.GetOvercurrentState(), 0);
}

class CountingListener : public IUsbListener {
 public:
  void Start() override { ++starts; }
  void Stop() override { ++stops; }
  std::atomic<int> starts{0}, stops{0};
};

TEST(Workers, ListenerIsBoundByTheWindow) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  ILinkHost& host = *w.Context().host;
  host.StartUsbListener();  // none bound: nothing happens
  host.StopUsbListener();
  CountingListener listener;
  w.Links().SetUsbListener(&listener);
  host.StartUsbListener();
  host.StopUsbListener();
  host.StartUsbListener();
  // Two, not three: the start made before a listener was bound is not made up for later.
  EXPECT_EQ(listener.starts, 2);
  EXPECT_EQ(listener.stops, 1);
  // Stopped by hand while the listener still exists; it is declared after the rig and so is
  // destroyed before it.
  rig.Stop();
  EXPECT_EQ(listener.stops, 2) << "closing stops it";
}

TEST(Workers, WaitWindowShowsAndTurns) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  TfrmFloatInfo& wait = *rig.forms->frmFloatInfo;
  std::thread([&] { w.ShowWaitWindow(); }).join();
  testing::Pump();
  ASSERT_TRUE(wait.isVisible());
  EXPECT_TRUE(testing::Named<QTimer>(wait, "Timer")->isActive());
  EXPECT_EQ(wait.size(), QSize(223, 36));
  // The frame is static and outlives a window, so the test sets its own starting point. Each paint
  // moves it on by one and wraps after 3: from 2 it goes to 3, 0, 1, 2, 3.
  TfrmFloatInfo::SetNextWaitFrame(2);
  std::vector<int> next;
  for (int i = 0; i < 5; ++i) {
    // Unlike update(), repaint() paints before it returns, and no events are handled in this loop,
    // so the timer cannot add a step.
    testing::Named<QWidget>(wait, "PaintBox")->repaint();
    next.push_back(TfrmFloatInfo::NextWaitFrame());
  }
  EXPECT_EQ(next, (std::vector<int>{3, 0, 1, 2, 3}));
  w.HideWaitWindow();
  EXPECT_FALSE(wait.isVisible());
  EXPECT_FALSE(testing::Named<QTimer>(wait, "Timer")->isActive());
  // A new showing goes on where the last one stopped.
  EXPECT_EQ(TfrmFloatInfo::NextWaitFrame(), 3);
  w.ShowWaitWindow();
  EXPECT_EQ(TfrmFloatInfo::NextWaitFrame(), 3);
  w.HideWaitWindow();
}

TEST(Workers, QuestionsFromAnotherThreadAreAskedOnTheWindowsThread) {
  MainWindowRig rig;
  // With scripted prompts off the question appears as a real QMessageBox, which the answer below
  // can click.
  rig.scriptedPrompts = false;
  TfrmMain& w = rig.Start();
  bool answeredOnGui = false;
  const auto gui = std::this_thread::get_id();
  auto answer = ModalAnswer::For<QMessageBox>([&](QMessageBox& box) {
    answeredOnGui = std::this_thread::get_id() == gui;
    EXPECT_EQ(box.text(), "Retry?");
    box.button(QMessageBox::Retry)->click();
  });
  std::atomic<bool> done{false};
  // Starts as something other than Retry, so an answer that never arrives fails the test.
  PromptAnswer result = PromptAnswer::Ok;
  std::thread worker([&] {
    result = w.Context().prompt->Ask("Hint", "Retry?", PromptButtons::RetryCancel, PromptIcon::Question);
    done = true;
  });
  while (!done) QCoreApplication::processEvents();
  // Joined only after events were handled until done was set; joining earlier would stop the
  // window's thread from showing the box the worker waits on. The result is read after the join,
  // so it needs no atomic.
  worker.join();
  EXPECT_EQ(answer->answered(), 1);
  EXPECT_TRUE(answeredOnGui);
  EXPECT_EQ(result, PromptAnswer::Retry);
}

}  // namespace
}  // namespace fb
