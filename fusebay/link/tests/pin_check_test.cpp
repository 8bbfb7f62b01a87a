// The pin-contact check against the simulated programmer's socket, with chips of the default
// catalogue: the measurement, the messages and the box, and the parameter block afterwards.

#include <functional>

#include "base/messages.h"
#include "fusebay/link/tests/chip_rig.h"

namespace fb {
namespace {

using testing::ChipRig;

// Answers the box by a function, so a test can change the socket between passes.
class PromptBy : public IUserPrompt {
 public:
  // Must be set before a check that can bring up the box: Ask() calls it unguarded, and an empty
  // std::function throws std::bad_function_call.
  std::function<PromptAnswer(const std::string& text)> answer;
  std::vector<std::string> texts;
  PromptAnswer Ask(const std::string&, const std::string& text, PromptButtons, PromptIcon) override {
    texts.push_back(text);
    return answer(text);
  }
};

// GoogleTest builds a new fixture for each test, so PinCheckIgnored, the scripted answers and the
// socket start over. Within one test they carry on from check to check, which is why the table
// tests reset them for each row.
class PinCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Open();
    rig.LoadChip("AT27C010", "ATMEL");  // 32 pins
    Seat(32);
  }
  // Replaces the whole socket record, so extra contacts and the separate pull-up and pull-down
  // levels set earlier are dropped. A test that wants a stray contact therefore adds it after
  // Seat(), never before. The lifted pins are chip pin numbers, not socket pins.
  void Seat(int pins, int rowsUp = 0, std::vector<int> lifted = {}) {
    rig.unit().UpdateState([&](sim::UnitState& s) {
      s.pins = sim::SocketPins{};
      s.pins.chipPins = pins;
      s.pins.rowsUp = rowsUp;
      s.pins.lifted = lifted;
    });
  }
  // What the programmer holds as its parameter block or bit stream.
  std::vector<std::uint8_t> Loaded() { return rig.unit().State().blockLoad; }
  // Cut to the first kParamBlockSent bytes, the length that goes to the programmer; the whole
  // block would not compare equal to Loaded().
  std::vector<std::uint8_t> ParamBlock() {
    return std::vector<std::uint8_t>(rig.comm.ParamBlock().begin(), rig.comm.ParamBlock().begin() + kParamBlockSent);
  }
  bool StreamLoaded() {
    auto l = Loaded();
    // The size test comes first because begin() + 7 would run past the end of a shorter block,
    // such as the cleared one. The programmer keeps one load at a time, so true here also means
    // that the parameter block has not been reloaded since the measurement.
    return l.size() > 7 && std::string(l.begin(), l.begin() + 7) == "fbpins ";
  }
  PinCheckStateGroup& State() { return rig.app.state.PinCheckState; }
  testing::ScriptedPrompt& Prompt() { return rig.app.prompt; }

  ChipRig rig;
};

TEST_F(PinCheck, AWellSeatedChipPassesAndTheParameterBlockIsReloaded) {
  rig.link.Clear();
  ASSERT_EQ(rig.comm.CheckPinContact(), ec::Ok);
  EXPECT_TRUE(Prompt().asked.empty());
  // One pass over the socket costs two measurement commands, so this count tells the number of
  // passes.
  EXPECT_EQ(rig.link.CountCommands(0x28), 2);
  // Pull-up (FF) first, then pull-down (00), each after its stream.
  auto commands = rig.link.Commands();
  std::vector<std::uint8_t> order;
  // c[2] is the command byte. A 0x28 is recorded by its level in c[8], a 0x2D by itself, so the
  // list shows loads and measurements in one sequence. The fifth entry, a 0x2D with no measurement
  // after it, is the reload of the parameter block.
  for (const auto& c : commands)
    if (c[2] == 0x2D || c[2] == 0x28) order.push_back(c[2] == 0x28 ? c[8] : 0x2D);
  EXPECT_EQ(order, (std::vector<std::uint8_t>{0x2D, 0xFF, 0x2D, 0x00, 0x2D}));
  EXPECT_EQ(Loaded(), ParamBlock());
  EXPECT_EQ(State().PinCheckText, "");
}

TEST_F(PinCheck, EachProblemHasItsMessage) {
  struct Row {
    const char* what;
    std::function<void()> seat;
    ErrorCode code;
    std::string text;  // expected start of the box text
  } rows[] = {
      {"missing chip", [&] { Seat(0); }, ec::NoChip, Msg(S_NoDevice)},
      {"a lifted pin", [&] { Seat(32, 0, {7}); }, ec::PoorContact, Msg(S_PoorContact) + " \n\r  7,"},
      {"two rows too high", [&] { Seat(32, 2); }, ec::ChipTooHigh, Msg(S_UpwardsChip) + "2" + Msg(S_Slots) + "."},
      {"a 28-pin chip", [&] { Seat(28); }, ec::FewerPins, Msg(S_UnmatchChip1) + "28" + Msg(S_UnmatchChip2) + "!"},
      {"a 40-pin chip", [&] { Seat(40); }, ec::MorePins, Msg(S_UnmatchChip1) + "40" + Msg(S_UnmatchChip2) + "!"},
      {"a chip and a stray contact", [&] {
         // The order matters: Seat() clears the extra contacts, so the stray one at socket pin 1
         // is added to the chip already seated.
         Seat(32);
         rig.unit().UpdateState([](sim::UnitState& s) { s.pins.extraContacts = {1}; });
       }, ec::PinCountUnknown, Msg(S_elPinsMoreOrLess)},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.seat();
    Prompt().asked.clear();
    // Abort gives the problem's code back and leaves the rig fit for the next row. Ignore would
    // set PinCheckIgnored, and the rows after it would pass without a box.
    Prompt().answers = {PromptAnswer::Abort};
    EXPECT_EQ(rig.comm.CheckPinContact(), r.code);
    ASSERT_EQ(Prompt().asked.size(), 1u);
    const auto& box = Prompt().asked[0];
    // Only the start is compared, because the lifted-pin text goes on after the number; the common
    // ending is checked on its own in the next line.
    EXPECT_EQ(box.text.substr(0, r.text.size()), r.text);
    EXPECT_TRUE(box.text.ends_with("\n\r\n\r " + Msg(S_CancelOperation)));
    EXPECT_EQ(box.title, Msg(S_Hint));
    EXPECT_EQ(box.buttons, PromptButtons::AbortRetryIgnore);
    EXPECT_EQ(box.icon, PromptIcon::Information);
    EXPECT_TRUE(StreamLoaded()) << "no reload after Abort";
  }
}

TEST_F(PinCheck, PoorContactListsChipPinsEightALineAndKeepsTheDetail) {
  // Ten pins fill one line of eight and start a second. In the box each number keeps its comma,
  // also the last one of a line, while the detail text puts commas only between the numbers.
  Seat(32, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 30});
  Prompt().answers = {PromptAnswer::Abort};
  EXPECT_EQ(rig.comm.CheckPinContact(), ec::PoorContact);
  EXPECT_EQ(Prompt().asked[0].text, Msg(S_PoorContact) + " \n\r  1,2,3,4,5,6,7,8, \n\r  9,30,\n\r\n\r " +
                                        Msg(S_CancelOperation));
  EXPECT_EQ(State().PinCheckText, " <1,2,3,4,5,6,7,8,9,30> ");
  // The next pass starts the detail afresh.
  Seat(32);
  EXPECT_EQ(rig.comm.CheckPinContact(), ec::Ok);
  EXPECT_EQ(State().PinCheckText, "");
}

TEST_F(PinCheck, IgnoreLetsTheOperationGoOnAndLaterChecksPassSilently) {
  Seat(32, 0, {12});
  Prompt().answers = {PromptAnswer::Ignore};
  EXPECT_EQ(rig.comm.CheckPinContact(), ec::Ok);
  EXPECT_TRUE(State().PinCheckIgnored);
  EXPECT_EQ(State().PinCheckText, " <12> ");
  EXPECT_EQ(Loaded(), ParamBlock());
  // Pin 12 is still lifted here. The flag set by the first Ignore turns the same poor contact into
  // Ok, and the box count below stays at one.
  EXPECT_EQ(rig.comm.CheckPinContact(), ec::Ok);
  EXPECT_EQ(Prompt().asked.size(), 1u);
  // Silent mode gives the code back without a box, unless the problem is ignored.
  State().PinCheckIgnored = false;
  // The flag is cleared first because it would win over silent mode and give Ok. With it clear,
  // the silent check ends as an Abort does: the code comes back and the bit stream stays loaded.
  rig.comm.SetSilentMode(true);
  EXPECT_EQ(rig.comm.CheckPinContact(), ec::PoorContact);
  EXPECT_EQ(Prompt().asked.size(), 1u);
  EXPECT_TRUE(StreamLoaded());
}

TEST_F(PinCheck, RetryMeasuresAgain) {
  Seat(0);
  PromptBy prompt;
  int passes = 0;
  // Pass 1 finds an empty socket, and the first box seats the chip with pin 20 lifted. Pass 2
  // finds poor contact, and the second box seats it fully. Pass 3 succeeds without a box, which
  // makes three passes of two measurements, or six commands.
  prompt.answer = [&](const std::string&) {
    // The user seats the chip, then retries.
    if (++passes == 2) Seat(32);
    else Seat(32, 0, {20});
    return PromptAnswer::Retry;
  };
  rig.app.ctx.prompt = &prompt;
  rig.link.Clear();
  EXPECT_EQ(rig.comm.CheckPinContact(), ec::Ok);
  ASSERT_EQ(prompt.texts.size(), 2u);
  EXPECT_EQ(prompt.texts[0].substr(0, Msg(S_NoDevice).size()), Msg(S_NoDevice));
  EXPECT_EQ(prompt.texts[1].substr(0, Msg(S_PoorContact).size()), Msg(S_PoorContact));
  EXPECT_EQ(rig.link.CountCommands(0x28), 6);
  EXPECT_EQ(Loaded(), ParamBlock());
}

TEST_F(PinCheck, WithoutTheTestTheParameterBlockIsStillReloaded) {
  struct Row {
    const char* what;
    std::function<void()> set;
  } rows[] = {
      {"setting off", [&] { rig.app.state.Settings.PinsCheck = false; }},
      {"model without the check", [&] { rig.app.state.ModelFlags.CanBatch = false; }},
      {"NoCheckPin chip", [&] { rig.LoadChip("74HC00", "NXP"); }},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Both switches go back on for each row, since the row before may have turned one off. The
    // chip is not put back, so the row that loads another chip has to stay last.
    rig.app.state.Settings.PinsCheck = true;
    rig.app.state.ModelFlags.CanBatch = true;
    r.set();
    // An empty socket would end in NoChip if it were measured, so Ok shows that the test was
    // skipped.
    Seat(0);
    // Emptied so that the comparison below can only succeed through a fresh load, not through the
    // block left from the row before.
    rig.unit().UpdateState([](sim::UnitState& s) { s.blockLoad.clear(); });
    rig.link.Clear();
    EXPECT_EQ(rig.comm.CheckPinContact(), ec::Ok);
    EXPECT_EQ(rig.link.CountCommands(0x28), 0);
    EXPECT_EQ(Loaded(), ParamBlock());
  }
}

TEST_F(PinCheck, LinkAndStreamFailuresEndTheCheckWithoutABox) {
  // The measurement is refused: its code, no box, no reload.
  rig.unit().ArmFaults([](sim::Faults& f) { f.override = {0x28, 0xA5, 1}; });
  EXPECT_EQ(rig.comm.CheckPinContact(), ec::Refused);
  EXPECT_TRUE(Prompt().asked.empty());
  EXPECT_TRUE(StreamLoaded());
  // The link fails during the test.
  rig.app.host.linkStatusCalls.clear();
  // Only the measurement command on pipe 2 fails. The stream load before it still goes through, so
  // the link breaks in the middle of the test rather than at its start.
  rig.link.failWrite = [](int pipe, std::span<const std::uint8_t> b) { return pipe == 2 && b[2] == 0x28; };
  EXPECT_EQ(rig.comm.CheckPinContact(), ec::Communication);
  EXPECT_FALSE(rig.app.host.linkStatusCalls.empty());
  EXPECT_FALSE(rig.app.host.linkStatusCalls.back());
  EXPECT_TRUE(Prompt().asked.empty());
}

TEST_F(PinCheck, AnOffsetChipPassesInItsRowsAndAShiftedOneIsTold) {
  // With 16 rows and an offset of 2, pin 1 belongs at socket pin 7 instead of 9. The chip in the
  // last rows is then two rows too low, and a lifted pin at socket pin 9 is still reported as chip
  // pin 3.
  rig.info.PinOffset = 2;  // a 32-pin chip two rows above the last
  Seat(32, 2);
  EXPECT_EQ(rig.comm.CheckPinContact(), ec::Ok);
  Seat(32, 0);
  Prompt().answers = {PromptAnswer::Abort};
  EXPECT_EQ(rig.comm.CheckPinContact(), ec::ChipTooLow);
  EXPECT_EQ(Prompt().asked[0].text.substr(0, Msg(S_DownwardsChip).size() + 1), Msg(S_DownwardsChip) + "2");
  Seat(32, 2, {3});
  Prompt().answers = {PromptAnswer::Abort};
  EXPECT_EQ(rig.comm.CheckPinContact(), ec::PoorContact);
  EXPECT_EQ(State().PinCheckText, " <3> ");
}

TEST_F(PinCheck, TheLiveSocketPictureAndTheEpromCount) {
  Seat(32, 0, {2});
  PinList out{};
  EXPECT_EQ(rig.comm.ReadPinContact(out), ec::PoorContact);
  EXPECT_EQ(out[0], 48);
  // out[0] holds the number of entries, and out[p + 1] the state of position p: 0 for contact, 1
  // for open. The 32 pins take positions 8 to 39, and chip pin 2, the lifted one, sits at position
  // 9.
  for (int p = 0; p < 48; ++p) {
    bool chip = (p >= 8 && p <= 23 && p != 9) || (p >= 24 && p <= 39);
    EXPECT_EQ(out[static_cast<std::size_t>(p + 1)], chip ? 0 : 1) << p;
  }
  int count = 0;
  Seat(28);
  EXPECT_EQ(rig.comm.CountEpromPins(count), ec::Ok);
  EXPECT_EQ(count, 28);
  Seat(0);
  rig.unit().UpdateState([](sim::UnitState& s) { s.pins.extraContacts = {1, 2, 3, 48}; });
  EXPECT_EQ(rig.comm.CountEpromPins(count), ec::Ok);
  // Four contacts, but socket pins 1 and 48 face each other in the same row. Three rows are
  // touched, and each counts as two pins.
  EXPECT_EQ(count, 6);
}

TEST_F(PinCheck, AdapterSupplyPinsInTheLivePicture) {
  rig.info.SpecialKey2 = "ADAPTER_POWER_PIN";
  rig.info.UpdateRules();
  rig.info.PinCount = 8;
  // Only the adapter's supply pins touch: no chip, both shown open.
  Seat(0);
  rig.unit().UpdateState([](sim::UnitState& s) { s.pins.extraContacts = {3, 12}; });
  PinList out{};
  EXPECT_EQ(rig.comm.ReadPinContact(out), ec::NoChip);
  EXPECT_EQ(out[3], 1);
  EXPECT_EQ(out[12], 1);
  // With a chip they count as contacts, whatever was measured there.
  Seat(8);
  // Socket pin 12 is left untouched on purpose: its 0 below comes from the rule for supply pins,
  // not from the measurement.
  rig.unit().UpdateState([](sim::UnitState& s) { s.pins.extraContacts = {3}; });
  rig.info.PinCount = 10;
  EXPECT_EQ(rig.comm.ReadPinContact(out), ec::PinCountUnknown);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[12], 0);
}

TEST_F(PinCheck, SeparateAnswersOfTheTwoMeasurementsAreCombined) {
  // A pin seen only by one of the two measurements counts as a contact.
  sim::PinLevelBytes up{0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF}, down{0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF};
  rig.unit().UpdateState([&](sim::UnitState& s) {
    s.pins.pullUp = up;
    s.pins.pullDown = down;
  });
  PinStates states{};
  ASSERT_EQ(rig.comm.ReadPinStates(states), ec::Ok);
  // A clear bit is a contact, so the two answers combine like a bitwise AND: 0x0F with 0xFF gives
  // 0x0F, and 0xFF with 0xF0 gives 0xF0. Together that is positions 20 to 27, an 8-pin chip.
  EXPECT_EQ(states, (PinStates{0xFF, 0xFF, 0x0F, 0xF0, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace fb
