// The program dialog's automatic mode on the simulated programmer: an operator inserts and
// removes chips on the virtual clock while the dialog polls the socket every 150 ms.

#include <QPushButton>

#include "base/messages.h"
#include "fusebay/operations/ui/tests/program_dialog_rig.h"

namespace fb {
namespace {

using testing::Bytes;
using testing::ErrorLineStart;
using testing::LastColour;
using testing::LastLine;
using testing::ProgramRig;

// The pin count handed to the rig together with the chip, so each test starts with the same
// seating.
constexpr int kPins = 40;
// Four polls of 150 ms, one more than the three the dialog takes to decide, so it can settle on
// the socket's state before the operator changes it again.
constexpr std::uint64_t kOperatorDelayMs = 600;

// One poll of the dialog, 150 ms of virtual time after the last.
void Tick(ProgramRig& r, TfrmProgram& d) {
  // The clock moves before the timer is fired by hand, so the poll and the operations it starts
  // see the later time.
  r.rig.clock.Advance(TfrmProgram::kAutoTimerMs);
  d.AutoRunTimer().Fire();
}

class AutoProgram : public ::testing::Test {
 protected:
  // Must run before the dialog is opened: it selects the chip, sets the operations of one pass,
  // fills the buffer and queues one answer. What it leaves in data_ is what the programmed chips
  // are compared with.
  TfrmMain& Start() {
    TfrmMain& w = r_.Start("ATMEL", "AT89S52", kPins);
    w.State().OperationList = {opErase, opReadId, opProgram, opVerify, kOperationListEnd};
    data_ = r_.FillBuffer(21);
    r_.rig.prompt.answers = {PromptAnswer::Yes};  // the warning
    return w;
  }
  // With true as the last argument the polling is already active when act is called; no click on
  // BtnAutoRun is needed.
  bool Run(const std::function<void(TfrmProgram&)>& act) { return r_.WithProgramDialog(act, true); }

  ProgramRig r_;
  Bytes data_;
};

TEST_F(AutoProgram, ProgramsThreeChipsInsertedOneAfterAnotherAndStopsWhenAsked) {
  Start();
  r_.RemoveChip();
  std::vector<Bytes> removed;
  int programs = 0;
  bool sawInsertLine = false, sawRemoveLine = false;
  ASSERT_TRUE(Run([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    EXPECT_TRUE(d.AutoRunTimer().Active());
    EXPECT_EQ(d.AutoRunTimer().Interval(), TfrmProgram::kAutoTimerMs);
    bool present = false;
    int inserted = 0;
    // The virtual time of the operator's next action: an insertion while the socket is empty, a
    // removal once the chip in it has been programmed.
    std::uint64_t changeAt = r_.rig.clock.NowMs() + kOperatorDelayMs;
    // The first chip stays long after it is programmed: it must not be programmed again.
    std::uint64_t stay = 5 * kOperatorDelayMs;
    QString count = ui.edCNT->text();
    // The bound of 1000 polls, 150 s of virtual time, ends the loop if the mode stalls; the size
    // check after it then fails.
    for (int tick = 0; tick < 1000 && removed.size() < 3; ++tick) {
      const std::uint64_t now = r_.rig.clock.NowMs();
      if (!present && now >= changeAt) {
        r_.InsertBlankChip();
        present = true;
        ++inserted;
      }
      ASSERT_TRUE(d.AutoRunTimer().Active()) << LastLine(d);
      Tick(r_, d);
      sawInsertLine |= LastLine(d) == CategoryLine(kCategoryStatus, Msg(S_InsertANewChip));
      sawRemoveLine |= LastLine(d) == CategoryLine(kCategoryStatus, Msg(S_CheckoutChip));
      // A changed counter is the sign that a chip was programmed. The first chip then stays 3000
      // ms, 20 polls. Were it programmed again, programs would be 2 with inserted at 1, the
      // removal below would not come and the test would fail.
      if (ui.edCNT->text() != count) {
        count = ui.edCNT->text();
        ++programs;
        changeAt = r_.rig.clock.NowMs() + stay;
        stay = kOperatorDelayMs;
      }
      // Until the counter changes, changeAt still holds the past time of the insertion, so without
      // comparing programs with inserted the chip would be pulled out before it was programmed.
      if (present && programs == inserted && r_.rig.clock.NowMs() >= changeAt) {
        removed.push_back(r_.SocketZone(0, data_.size()));
        r_.RemoveChip();
        present = false;
        changeAt = r_.rig.clock.NowMs() + kOperatorDelayMs;
      }
    }
    ASSERT_EQ(removed.size(), 3u);
    EXPECT_EQ(programs, 3) << "each chip once";
    EXPECT_EQ(ui.edCNT->text(), "3");
    for (int i = 0; i < TfrmProgram::kPollsToDecide; ++i) Tick(r_, d);
    EXPECT_TRUE(TfrmProgram::WaitingForChip()) << "three polls without a chip";

    // Asked to stop: the polls end and the mode can be started again.
    ui.BtnCancel->click();
    EXPECT_FALSE(d.AutoRunTimer().Active());
    EXPECT_TRUE(ui.BtnAutoRun->isEnabled());
    EXPECT_EQ(LastLine(d), CategoryLine(kCategoryStatus, Msg(S_ExitAutoProgaram)));
    EXPECT_TRUE(d.isVisible());
    ui.BtnAutoRun->click();
    EXPECT_TRUE(d.AutoRunTimer().Active());
    EXPECT_FALSE(ui.BtnAutoRun->isEnabled());
    // The first click stops the running mode, the second closes the dialog.
    ui.BtnCancel->click();
    ui.BtnCancel->click();
    EXPECT_FALSE(d.isVisible());
  }));
  for (const Bytes& chip : removed) EXPECT_EQ(chip, data_);
  EXPECT_TRUE(sawInsertLine);
  EXPECT_TRUE(sawRemoveLine);
}

TEST_F(AutoProgram, AChipAlreadyInTheSocketIsProgrammedAfterThreePolls) {
  Start();
  ASSERT_TRUE(Run([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    // Two polls are one short of a decision: the counter stays at 0 and the dialog still asks for
    // a chip, though one is seated.
    Tick(r_, d);
    Tick(r_, d);
    EXPECT_EQ(ui.edCNT->text(), "0");
    EXPECT_EQ(LastLine(d), CategoryLine(kCategoryStatus, Msg(S_InsertANewChip)));
    EXPECT_TRUE(testing::FirstLine(d).starts_with("操作|")) << "the poll line never replaces the list";
    Tick(r_, d);
    EXPECT_EQ(ui.edCNT->text(), "1");
    EXPECT_EQ(r_.SocketZone(0, data_.size()), data_);
    EXPECT_FALSE(TfrmProgram::WaitingForChip());
    EXPECT_TRUE(d.AutoRunTimer().Active());
    ui.BtnCancel->click();
    ui.BtnCancel->click();
  }));
}

TEST_F(AutoProgram, APinCheckFailureStopsTheModeInsteadOfWaitingForTheChipsRemoval) {
  Start();
  r_.Seat(0);  // the chip answers with its ID but its pins do not touch
  ASSERT_TRUE(Run([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    for (int i = 0; i < TfrmProgram::kPollsToDecide; ++i) Tick(r_, d);
    EXPECT_EQ(ui.edCNT->text(), "0");
    EXPECT_TRUE(LastLine(d).starts_with(ErrorLineStart(ec::NoChip))) << LastLine(d);
    EXPECT_EQ(LastColour(d), clRed);
    EXPECT_EQ(r_.Light(), 2);
    EXPECT_FALSE(d.AutoRunTimer().Active()) << "the mode stopped";
    EXPECT_TRUE(ui.BtnAutoRun->isEnabled());
    EXPECT_TRUE(TfrmProgram::WaitingForChip()) << "still waiting for a chip to program";
    // The cells still read blank, so the pass ended before anything was written to them.
    EXPECT_EQ(r_.SocketZone(0, 16), Bytes(16, 0xFF));
    // One click is enough here, since the mode has already stopped by itself.
    ui.BtnCancel->click();
  }));
}

}  // namespace
}  // namespace fb
