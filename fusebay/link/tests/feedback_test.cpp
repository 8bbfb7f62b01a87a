/*
 * Feeds error codes, sounds and messages into the feedback functions and compares what the fakes
 * recorded. After ShowErrorCode the tests look at the words and colour on the status line, the
 * PowerOff calls on the device and the states passed to the host. ReporterTest starts with one
 * line on the bar, because an error replaces the last line instead of adding one. The plain tests
 * at the end cover the beeps, the status-line helpers and the log helpers.
 */
#include "fusebay/link/feedback.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/common/testing/fakes.h"

namespace fb {
namespace {

// Answers come from the public fields and calls to PowerOff and Buzz land in the vectors, so an
// empty vector proves that a call was not made.
class FakeFeedbackDevice : public IFeedbackDevice {
 public:
  ErrorCode PowerOff(bool force) override {
    powerOffs.push_back(force);
    return 0;
  }
  bool Buzz(int a, int b) override {
    buzzes.emplace_back(a, b);
    return true;
  }
  std::uint8_t CurrentModelCode() const override { return model; }
  std::string ExpectedIdText() const override { return expectedId; }
  bool SocketEmpty() override { return empty; }

  std::uint8_t model = 2;
  std::string expectedId;
  bool empty = false;
  std::vector<bool> powerOffs;
  std::vector<std::pair<int, int>> buzzes;
};

// The reporter puts a space after the bar; HintBarAddMessage, tested further down, puts none.
std::string Error(const std::string& text) { return Msg(S_HintBar_Ero) + "| " + text; }

class ReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language is shared by the whole process, so it is set before texts are compared.
    UseBuiltInLanguage();
    bar.AddString(Msg(S_HintBar_Operation) + "|" + Msg(S_Programming), clDefault);
  }
  void Report(ErrorCode code, const std::string& detail = {}) {
    ShowErrorCode(app.ctx, device, bar, code, detail);
  }

  testing::FakeApp app;
  FakeFeedbackDevice device;
  testing::RecordingStatusLine bar;
};

TEST_F(ReporterTest, EveryCodeIsWordedByItsEntryInTheErrorCategory) {
  // 0x12345 and -1 lie outside the 0x9xxxx codes of the other rows and get the general S_elHaveEro
  // text.
  const std::pair<ErrorCode, MsgId> table[] = {
      {0x90001, S_elHaveEro}, {0x90002, S_elHaveEro}, {0x90003, S_elHaveEro},
      {0x90004, S_elHaveEro}, {0x90005, S_elHaveEro}, {0x91001, S_elUnkown},
      {0x91004, S_elPowerOn}, {0x91005, S_elPowerOff}, {0x91006, S_elRead},
      {0x91007, S_elProgram}, {0x91008, S_elBlank}, {0x9100A, S_elErase},
      {0x9100C, S_elProtect}, {0x9100D, S_elUnProtect}, {0x9100E, S_elOrder},
      {0x9100F, S_elHaveEro}, {0x91010, S_elHaveEro}, {0x91011, S_elHaveEro},
      {0x91012, S_elHaveEro}, {0x91013, S_elHaveEro}, {0x91015, S_elNoChip},
      {0x91016, S_elChipPosition}, {0x91017, S_elChipPosition}, {0x91018, S_elPinsMoreOrLess},
      {0x91019, S_elPinsMoreOrLess}, {0x91020, S_elPinsMoreOrLess}, {0x91021, S_SN_EroBeforePro},
      {0x91022, S_SN_EroAfterPro}, {0x91023, S_elChipProtected}, {0x91024, S_elHaveEro},
      {0x91025, S_elHaveEro}, {0x92000, S_elUnkownDevice}, {0x92001, S_elHaveEro},
      {0x92002, S_elHaveEro}, {0x92003, S_elHaveEro}, {0x92004, S_elHaveEro},
      {0x92005, S_elCheckSum}, {0x92006, S_elHaveEro}, {0x12345, S_elHaveEro},
      {-1, S_elHaveEro},
  };
  for (auto [code, entry] : table) {
    SCOPED_TRACE(code);
    // A fresh line for each code keeps flashing from carrying over; its two entries tell a
    // replaced line from an added one.
    testing::RecordingStatusLine line;
    line.AddString("first", clDefault);
    line.AddString("running", clDefault);
    ShowErrorCode(app.ctx, device, line, code, "detail");
    ASSERT_EQ(line.lines.size(), 2u) << "the last line is replaced, not added";
    // A serial-number step's detail is its reason.
    const bool reason = code == ec::SnBeforeProgram || code == ec::SnAfterProgram;
    EXPECT_EQ(line.lines[1].text, Error(Msg(entry) + (reason ? "(detail)." : "")));
    EXPECT_EQ(line.lines[1].colour, clRed);
    EXPECT_TRUE(line.flashing);
  }
  // device and app serve the whole loop, so each code must have added exactly one PowerOff(false)
  // and one programmer state 2.
  EXPECT_EQ(device.powerOffs, std::vector<bool>(std::size(table), false));
  EXPECT_EQ(app.host.programmerStates, std::vector<int>(std::size(table), 2));
  EXPECT_TRUE(app.host.linkStatusCalls.empty());
}

TEST_F(ReporterTest, UserCancelIsOnlyAStatusLine) {
  Report(ec::UserCancel, "ignored");
  EXPECT_EQ(bar.Last(), Msg(S_HintBar_Status) + "| " + Msg(S_elUserCancel));
  EXPECT_EQ(bar.lines.back().colour, clDefault);
  // A cancel still calls PowerOff, but passes no programmer state to the host.
  EXPECT_EQ(device.powerOffs.size(), 1u);
  EXPECT_TRUE(app.host.programmerStates.empty());
  EXPECT_TRUE(app.host.linkStatusCalls.empty());
  EXPECT_FALSE(bar.flashing);
}

TEST_F(ReporterTest, CommunicationFailureMarksLinkAndProgrammerButAsksNoOvercurrent) {
  // An overcurrent of 3 would add a second line if the host were asked, so the single line below
  // shows that it was not.
  app.host.overcurrent = 3;
  app.host.linkOk = true;
  Report(ec::Communication);
  EXPECT_EQ(bar.lines.size(), 1u);
  EXPECT_EQ(bar.Last(), Error(Msg(S_elCommunication)));
  EXPECT_EQ(app.host.linkStatusCalls, std::vector<bool>{false});
  EXPECT_EQ(app.host.programmerStates, std::vector<int>{2});
  EXPECT_FALSE(bar.flashing);
}

TEST_F(ReporterTest, DetailOnlyForVerifyIdAndSerialNumbers) {
  Report(ec::Verify, "0x0010");
  EXPECT_EQ(bar.Last(), Error(Msg(S_elVerify) + "(0x0010)."));
  // The ID read against the chip's own; none read at all; an empty socket said as such.
  device.expectedId = "1E5206";
  // The trailing space of the ID read is dropped and the expected ID is split into pairs: "1E5206"
  // shows as "1E 52 06". With nothing read, a question mark stands in its place.
  Report(ec::ChipId, "1F 25 ");
  EXPECT_EQ(bar.Last(), Error(Msg(S_elID) + "(1F 25 / 1E 52 06)."));
  Report(ec::ChipId, "");
  EXPECT_EQ(bar.Last(), Error(Msg(S_elID) + "(? / 1E 52 06)."));
  device.empty = true;
  Report(ec::ChipId, "FF FF FF ");
  EXPECT_EQ(bar.Last(), Error(Msg(S_elNoChip)));
  Report(ec::ChipId, "1F 25 ");  // a chip answered: whatever the pins say, its ID was wrong
  EXPECT_EQ(bar.Last(), Error(Msg(S_elID) + "(1F 25 / 1E 52 06)."));
  device.empty = false;
  Report(ec::Program, "0x0010");
  EXPECT_EQ(bar.Last(), Error(Msg(S_elProgram)));
  // The file and the cause of a serial number that could not be kept; none for a plug-in's.
  Report(ec::SnBeforeProgram, "cannot write the initial-value file s.bin: File too large");
  EXPECT_EQ(bar.Last(), Error(Msg(S_SN_EroBeforePro) + "(cannot write the initial-value file s.bin: File too large)."));
  Report(ec::SnAfterProgram, "");
  EXPECT_EQ(bar.Last(), Error(Msg(S_SN_EroAfterPro)));
}

TEST_F(ReporterTest, PoorContactListsThePinsOfTheLastCheck) {
  // The pins come from the shared state left by the pin check; the detail argument is dropped.
  app.state.PinCheckState.PinCheckText = "3,7";
  Report(ec::PoorContact, "ignored");
  EXPECT_EQ(bar.Last(), Error(Msg(S_elContact1) + "3,7" + Msg(S_elContact2)));
}

TEST_F(ReporterTest, OvercurrentLineNamesTheTrippedSupplies) {
  // State 3 is 1 and 2 together, hence the suffix (1+2).
  const std::pair<int, const char*> states[] = {{1, "(1)."}, {2, "(2)."}, {3, "(1+2)."}};
  for (bool alt : {false, true}) {
    for (auto [state, suffix] : states) {
      testing::RecordingStatusLine line;
      app.host.overcurrent = state;
      app.state.ModelFlags.OvercurrentTextAlt = alt;
      // The line starts empty, so the power-on error is added as the first entry and the
      // overcurrent text follows as a second one, which must not replace it.
      ShowErrorCode(app.ctx, device, line, ec::PowerOn, {});
      ASSERT_EQ(line.lines.size(), 2u);
      EXPECT_EQ(line.lines[0].text, Error(Msg(S_elPowerOn)));
      EXPECT_EQ(line.lines[1].text,
                Error(Msg(alt ? S_elOvercurrent2 : S_elOvercurrent1) + suffix));
      EXPECT_EQ(line.lines[1].colour, clRed);
      EXPECT_TRUE(line.flashing);
    }
  }
}

TEST_F(ReporterTest, ErrorOnAFreshBarIsStillShown) {
  testing::RecordingStatusLine empty;
  ShowErrorCode(app.ctx, device, empty, ec::Read, {});
  ASSERT_EQ(empty.lines.size(), 1u);
  EXPECT_EQ(empty.Last(), Error(Msg(S_elRead)));
}

TEST_F(ReporterTest, CodeZeroIsWordedButNothingElseHappens) {
  // With the overcurrent set, a code that did ask the host would end with the overcurrent line;
  // code zero ends with the general text. PowerOff is still called once.
  app.host.overcurrent = 1;
  Report(ec::Ok);
  EXPECT_EQ(bar.Last(), Error(Msg(S_elHaveEro)));
  EXPECT_EQ(device.powerOffs.size(), 1u);
  EXPECT_TRUE(app.host.programmerStates.empty());
  EXPECT_FALSE(bar.flashing);
}

TEST_F(ReporterTest, WordsFollowTheActiveLanguage) {
  const auto file = ProgramFolder() / "Lang" / "ENU.lng";
  std::string error;
  ASSERT_TRUE(LoadLanguageFile(file, &error)) << error;
  Report(ec::Erase);
  EXPECT_EQ(bar.Last(), "Error| " + Msg(S_elErase));
  // The check above uses Msg on both sides, so this one shows that the entry itself changed with
  // the language.
  EXPECT_NE(Msg(S_elErase), "擦除出错.");
  UseBuiltInLanguage();
}

TEST(Feedback, SoundsGoToTheBuzzerExceptTheSmallModelsSuccess) {
  testing::FakeLinkHost host;
  FakeFeedbackDevice device;
  // The last argument switches the sound off: with false neither the device nor the host gets a
  // call.
  BeepSuccess(device, host, false);
  BeepError(device, false);
  EXPECT_TRUE(device.buzzes.empty());
  EXPECT_TRUE(host.beeps.empty());

  BeepSuccess(device, host, true);
  BeepError(device, true);
  EXPECT_EQ(device.buzzes, (std::vector<std::pair<int, int>>{{100, 50}, {50, 100}}));

  device.model = kModelTinyvar;
  device.buzzes.clear();
  // This model's success goes to the host as {350, 200}, while its error still goes to the device
  // buzzer.
  BeepSuccess(device, host, true);
  BeepError(device, true);
  EXPECT_EQ(host.beeps, (std::vector<std::pair<int, int>>{{350, 200}}));
  EXPECT_EQ(device.buzzes, (std::vector<std::pair<int, int>>{{50, 100}}));
}

TEST(Feedback, StatusLineMessagesCarryTheirCategoryWord) {
  UseBuiltInLanguage();
  testing::RecordingStatusLine bar;
  HintBarAddMessage(bar, kCategoryOperation, "a");
  HintBarAddMessage(bar, kCategoryStatus, "b");
  HintBarAddMessage(bar, kCategorySuccess, "c");
  HintBarAddMessage(bar, kCategoryError, "d");
  // 7 is no known category: the text appears with no category word and in the default colour.
  HintBarAddMessage(bar, 7, "e");
  ASSERT_EQ(bar.lines.size(), 5u);
  EXPECT_EQ(bar.lines[0].text, "操作|a");
  EXPECT_EQ(bar.lines[1].text, "状态|b");
  EXPECT_EQ(bar.lines[2].text, "成功|c");
  EXPECT_EQ(bar.lines[3].text, "出错|d");
  EXPECT_EQ(bar.lines[4].text, "e");
  for (int i : {0, 1, 2, 4}) EXPECT_EQ(bar.lines[i].colour, clDefault);
  EXPECT_EQ(bar.lines[3].colour, clRed);

  HintBarEditMessage(bar, kCategorySuccess, "done");
  EXPECT_EQ(bar.lines.size(), 5u);
  EXPECT_EQ(bar.Last(), "成功|done");
}

TEST(Feedback, LogLinesArePrefixedByCategory) {
  testing::RecordingLog log;
  // Of these four lines the success and the error get a prefix; the operation and status texts
  // stay as they are. The first line, a message, is black and flashes, while the third, a result,
  // does neither.
  LineMemoAddMessage(log, kCategoryOperation, "Reading");
  LineMemoAddMessage(log, kCategorySuccess, "Read");
  LineMemoAddResult(log, kCategoryError, "Verify");
  LineMemoAddResult(log, kCategoryStatus, "Count 3");
  ASSERT_EQ(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[0].text, "Reading");
  EXPECT_EQ(log.lines[1].text, "Successful! Read");
  EXPECT_EQ(log.lines[2].text, "Error! Verify");
  EXPECT_EQ(log.lines[3].text, "Count 3");
  EXPECT_EQ(log.lines[0].colour, clBlack);
  EXPECT_TRUE(log.lines[0].flash);
  EXPECT_EQ(log.lines[2].colour, 0x4A6D0C);
  EXPECT_FALSE(log.lines[2].flash);
}

}  // namespace
}  // namespace fb
