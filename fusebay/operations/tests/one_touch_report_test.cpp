// The one-touch run's report of a result in its log, code by code, with the over-current lines,
// the counter and the link light; and the run's refusal of a counter that is not a number.

#include "base/messages.h"
#include "fusebay/operations/one_touch_run.h"
#include "fusebay/operations/tests/engine_rig.h"

namespace fb {
namespace {

using testing::EngineRig;

// Each test gets its own fixture, with an AT24C02 selected and nothing run yet. A test either
// hands ReportResult a code directly or drives a whole chip through RunOnce, then reads what
// reached the log, the counter text, the progress bar and the host's recorded calls. The run is
// built on the first call of Run() and kept, so a ChipNumber set once holds for the later reports
// of that test.
struct OneTouchReport : ::testing::Test {
  OneTouchReport() { e.z.Select("AT24C02", "ATMEL"); }
  COneTouchRun& Run() {
    if (!run) run = std::make_unique<COneTouchRun>(OneTouchLinks{rig().app.ctx, e.comm(), &e.Build(true), e.log, e.progress});
    return *run;
  }
  testing::ChipRig& rig() { return e.rig(); }

  EngineRig e;
  // Declared after e because it holds pointers into the rig: members are destroyed in reverse
  // order, so the run goes before the engine, log and progress it was given.
  std::unique_ptr<COneTouchRun> run;
};

// Feeds the codes one after another to a single run, clearing the log before each, so a count of
// one line means that this code alone wrote it.
TEST_F(OneTouchReport, EachCodeItsLine) {
  struct Row {
    ErrorCode code;
    std::string text;
    TColor colour;
    // Expected both as the line's flash and as ReportResult's return value; in this table only the
    // loss of communication sets it.
    bool flash;
  };
  const std::vector<Row> rows = {
      {ec::BadRequest, Msg(S_elUnkown), clRed, false},
      {ec::UserCancel, Msg(S_elUserCancel), clBlue, false},
      {ec::Communication, Msg(S_elCommunication), clBlue, true},
      {ec::PowerOn, Msg(S_elPowerOn), clRed, false},
      {ec::PowerOff, Msg(S_elPowerOff), clRed, false},
      {ec::Read, Msg(S_elRead), clRed, false},
      {ec::Program, Msg(S_elProgram), clRed, false},
      {ec::Blank, Msg(S_elBlank), clRed, false},
      {ec::Verify, Msg(S_elVerify), clRed, false},
      {ec::Erase, Msg(S_elErase), clRed, false},
      {ec::ChipId, Msg(S_elID) + "(1E 23 ).", clRed, false},
      {ec::Protect, Msg(S_elProtect), clRed, false},
      {ec::Unprotect, Msg(S_elUnProtect), clRed, false},
      {ec::FrameRefused, Msg(S_elOrder), clRed, false},
      {ec::PoorContact, Msg(S_elContact1) + "3,7" + Msg(S_elContact2), clRed, false},
      {ec::NoChip, Msg(S_elNoChip), clRed, false},
      {ec::ChipTooHigh, Msg(S_elChipPosition), clRed, false},
      {ec::ChipTooLow, Msg(S_elChipPosition), clRed, false},
      {ec::FewerPins, Msg(S_elPinsMoreOrLess), clRed, false},
      {ec::MorePins, Msg(S_elPinsMoreOrLess), clRed, false},
      {ec::PinCountUnknown, Msg(S_elPinsMoreOrLess), clRed, false},
      // The detail of a serial-number step is its reason (the file and the cause).
      {ec::SnBeforeProgram, Msg(S_SN_EroBeforePro) + "(1E 23 ).", clRed, false},
      {ec::SnAfterProgram, Msg(S_SN_EroAfterPro) + "(1E 23 ).", clRed, false},
      {ec::ChipProtected, Msg(S_elChipProtected), clRed, false},
      {ec::NoModel, Msg(S_elUnkownDevice), clRed, false},
  };
  // The poor-contact line takes its pins from this state and not from the detail, so its row
  // expects "3,7" although the detail passed is "1E 23 ".
  rig().app.state.PinCheckState.PinCheckText = "3,7";
  COneTouchRun& r = Run();
  // Differs from the counter's "4", so a failure wrongly counted as a success would show up as
  // "5".
  r.ChipNumber = 5;
  for (const Row& row : rows) {
    e.log.lines.clear();
    // Refilled for each row because ReportResult empties it, even for codes whose line does not
    // quote it. Where it is quoted, it is wrapped: "1E 23 " becomes "(1E 23 )." after the message.
    std::string detail = "1E 23 ";
    std::string counter = "4";
    EXPECT_EQ(r.ReportResult(row.code, detail, counter), row.flash) << std::hex << row.code;
    ASSERT_EQ(e.log.lines.size(), 1u) << std::hex << row.code;
    EXPECT_EQ(e.log.lines[0].text, row.text);
    EXPECT_EQ(e.log.lines[0].colour, row.colour) << std::hex << row.code;
    EXPECT_EQ(e.log.lines[0].flash, row.flash) << std::hex << row.code;
    EXPECT_EQ(counter, "4") << "a failure keeps the counter";
    EXPECT_TRUE(detail.empty()) << "the detail is used once";
  }
  std::string detail, counter = "4";
  e.log.lines.clear();
  r.ReportResult(ec::Ok, detail, counter);
  EXPECT_TRUE(e.log.lines.empty()) << "a success has no line of its own";
  // A failure the table does not list gets the line the program dialog shows for it.
  const std::vector<std::pair<ErrorCode, std::string>> unlisted = {
      {ec::StatusBlock, Msg(S_elHaveEro)}, {ec::FileMissing, Msg(S_elHaveEro)}, {ec::BadStatus, Msg(S_elHaveEro)},
      {ec::NothingToProgram, Txt(T_NothingToProgram)}};
  for (const auto& [code, text] : unlisted) {
    e.log.lines.clear();
    // Set back because the success reported above has written the chip number, 5, into it.
    counter = "4";
    EXPECT_FALSE(r.ReportResult(code, detail, counter)) << std::hex << code;
    ASSERT_EQ(e.log.lines.size(), 1u) << std::hex << code;
    EXPECT_EQ(e.log.lines[0].text, text);
    EXPECT_EQ(e.log.lines[0].colour, clRed);
    EXPECT_EQ(counter, "4");
  }
}

TEST_F(OneTouchReport, SuccessCountsTheChipAndFillsTheBar) {
  COneTouchRun& r = Run();
  r.ChipNumber = 12;
  std::string detail, counter = "11";
  // A maximum is needed for a full bar to be recognisable: no step runs here, so reaching 300 is
  // the work of ReportResult alone.
  e.progress.SetMaxValue(300);
  r.ReportResult(ec::Ok, detail, counter);
  EXPECT_EQ(counter, "12");
  EXPECT_EQ(e.progress.Progress(), 300);
}

TEST_F(OneTouchReport, OverCurrentAfterEveryFailureButTheLinksLoss) {
  // The over-current line comes second, after the failure's own. State 3 with the alternative flag
  // gives S_elOvercurrent2 followed by "(1+2)."; states 0 and 4 add nothing, and the result is
  // then false, as no flashing line was logged.
  COneTouchRun& r = Run();
  auto& host = e.host;
  struct Row {
    int state;
    bool alternative;
    std::string suffix;  // empty: no line
  } rows[] = {{1, false, "(1)."}, {2, false, "(2)."}, {3, true, "(1+2)."}, {0, false, ""}, {4, false, ""}};
  for (const Row& row : rows) {
    host.overcurrent = row.state;
    rig().app.state.ModelFlags.OvercurrentTextAlt = row.alternative;
    e.log.lines.clear();
    std::string detail, counter;
    EXPECT_EQ(r.ReportResult(ec::Program, detail, counter), !row.suffix.empty()) << row.state;
    if (row.suffix.empty()) {
      EXPECT_EQ(e.log.lines.size(), 1u) << row.state;
      continue;
    }
    ASSERT_EQ(e.log.lines.size(), 2u) << row.state;
    EXPECT_EQ(e.log.lines[1].text, Msg(row.alternative ? S_elOvercurrent2 : S_elOvercurrent1) + row.suffix);
    EXPECT_EQ(e.log.lines[1].colour, clRed);
    EXPECT_TRUE(e.log.lines[1].flash);
  }
  // A state that does add a line after a programming failure, so its absence below is due to the
  // code reported.
  host.overcurrent = 3;
  for (ErrorCode code : {ec::Ok, ec::Communication}) {
    e.log.lines.clear();
    host.linkStatusCalls.clear();
    std::string detail, counter;
    r.ReportResult(code, detail, counter);
    EXPECT_LE(e.log.lines.size(), 1u) << "no over-current line after " << code;
    // The last call decides the light's colour. An empty list counts as not red, and testing for
    // it first keeps back() off an empty vector.
    const bool red = !host.linkStatusCalls.empty() && !host.linkStatusCalls.back();
    EXPECT_EQ(red, code == ec::Communication) << "only the link's loss turns the link light red";
  }
}

TEST_F(OneTouchReport, ACounterThatIsNoNumberSendsNothing) {
  COneTouchRun& r = Run();
  // Trailing letter, hexadecimal prefix, a value beyond a 32-bit integer and a doubled sign: the
  // whole text must be a decimal number that fits.
  for (const char* bad : {"12a", "0x10", "99999999999", "--1"}) {
    // The rig is shared by all four texts, so its records are emptied to let the checks see this
    // attempt only.
    rig().link.Clear();
    rig().app.prompt.asked.clear();
    e.host.programmerStates.clear();
    OneTouchRequest request;
    request.counterText = bad;
    std::string counter = bad;
    const OneTouchOutcome out = r.RunOnce(request, counter);
    EXPECT_EQ(out.end, OneTouchOutcome::End::Refused) << bad;
    EXPECT_FALSE(out.errorSound);
    EXPECT_EQ(counter, bad);
    EXPECT_TRUE(rig().link.transfers.empty()) << bad;
    EXPECT_TRUE(e.host.programmerStates.empty()) << "the light never goes to running";
    ASSERT_EQ(rig().app.prompt.asked.size(), 1u);
    EXPECT_NE(rig().app.prompt.asked[0].text.find(bad), std::string::npos);
  }
}

TEST_F(OneTouchReport, ASerialNumberRefusedAfterProgrammingFailsTheChip) {
  e.FillZone(0, 256);
  COneTouchRun& r = Run();
  MainState& state = rig().app.state;
  state.Settings.PinsCheck = false;  // no pins seated in this socket
  state.SnSettings.Exist = true;
  state.SnSettings.UseUserDll = true;
  e.sn.plugin = true;
  // The step before programming succeeds and the one after it refuses, so the failure arrives when
  // the chip has already been through programming.
  e.sn.afterOk = false;
  OneTouchRequest request;
  request.boxes[OneTouchBox::Program] = {.ticked = true, .visible = true, .place = 0};
  request.content.CodeBox.Checked = true;
  request.content.IncBox.Checked = true;
  request.content.SoundBox.Checked = true;
  // Hexadecimal, the last of the 256 bytes filled above.
  request.content.EndText = "FF";
  request.counterText = "41";
  std::string counter = request.counterText;
  const OneTouchOutcome out = r.RunOnce(request, counter);
  EXPECT_EQ(out.end, OneTouchOutcome::End::Reported);
  EXPECT_EQ(out.code, ec::SnAfterProgram);
  EXPECT_TRUE(out.errorSound);
  // The counter holds the chips already done: "41" makes this chip number 42, and both
  // serial-number steps receive that same number.
  EXPECT_EQ(e.sn.before, std::vector<int>{42});
  EXPECT_EQ(e.sn.after, std::vector<int>{42});
  // The new number reaches the counter only with a success, so the next attempt would use 42
  // again.
  EXPECT_EQ(counter, "41") << "the chip is not counted";
  ASSERT_GE(e.log.lines.size(), 2u);
  EXPECT_EQ(e.log.lines.front().text, Msg(S_SN_OKBeforePro));
  // No bracketed reason follows the message here, unlike the table's row for this code, which
  // passes a detail.
  EXPECT_EQ(e.log.lines.back().text, Msg(S_SN_EroAfterPro));
  EXPECT_EQ(e.log.lines.back().colour, clRed);
  EXPECT_EQ(e.host.programmerStates, (std::vector<int>{1, 2})) << "running, then failed";
}

}  // namespace
}  // namespace fb
