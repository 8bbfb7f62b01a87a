// Fill, find, go-to, byte swap and save from the main window on the simulated programmer: each
// command's dialog, its refusals and messages, and what lands in the buffer or the file.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <fstream>
#include <iterator>

#include "base/messages.h"
#include "base/text.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/mainwindow/ui/buffer_tool_dialogs.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"

namespace fb {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::MainWindowRig;
using testing::ModalAnswer;
using testing::ModalWatch;
using testing::ZoneBytes;

// Dialog pictures for the report, when the build gives a place for them.
void Picture(QWidget& w, const char* name) {
  const QByteArray root = qgetenv("FB_TEST_OUTPUT");
  if (root.isEmpty()) return;
  const QString out = QString::fromLocal8Bit(root) + "/mainwindow";
  QDir().mkpath(out);
  EXPECT_TRUE(w.grab().save(out + "/" + name + ".png"));
}

// Each test gets its own rig and folder and calls Start for a main window with the chip selected.
// The rig's prompt keeps the questions and messages it was asked, which is how the tests see what
// the user was told.
class BufferToolsTest : public ::testing::Test {
 protected:
  TfrmMain& Start() {
    TfrmMain& w = rig_.Start();
    // EXPECT, since ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(1, w.SelectChip("ATMEL", "AT89S52"));
    return w;
  }
  // Counts exact matches, so an expected 1 fails on a missing message and on a repeated one.
  int Told(const std::string& text) const {
    int n = 0;
    for (const auto& a : rig_.prompt.asked)
      if (a.text == text) ++n;
    return n;
  }
  // Writes straight into zone 0 of the buffer, past the dialogs and commands under test.
  void Put(TfrmMain& w, std::uint32_t at, const Bytes& b) {
    testing::HexView(w).Buffer().SetData(0, at, static_cast<std::uint32_t>(b.size()), b.data(), true);
  }

  MainWindowRig rig_;
  std::filesystem::path dir_ = testing::FreshTestFolder("files");
};

TEST_F(BufferToolsTest, FillTakesEitherOrderLimitsToTheZoneAndRefusesWhatIsOutside) {
  TfrmMain& w = Start();
  const std::size_t size = ZoneBytes(w, 0).size();
  bool shownOnZone0 = false, stayedOpen = false;
  // The answer is set up before the command is triggered, because a modal dialog holds trigger()
  // until something closes it. What the callback sees goes into locals and is checked afterwards.
  auto answer = ModalAnswer::For<TfrmFillData>([&](TfrmFillData& d) {
    shownOnZone0 = testing::Named<QComboBox>(d, "cmbZone")->currentIndex() == 0 && testing::Named<QLineEdit>(d, "edBgn")->text() == "00000000" && testing::Named<QLineEdit>(d, "edData")->text() == "FF";
    EXPECT_TRUE(testing::CaptionsFitWhenWide(d));
    Picture(d, "fill_dialog");
    // Wholly outside the zone (and read unsigned, so not pulled back to its Begin).
    testing::Named<QLineEdit>(d, "edBgn")->setText("80000000");
    testing::Named<QLineEdit>(d, "edEnd")->setText("90000000");
    testing::Named<QPushButton>(d, "BtnOK")->click();
    stayedOpen = d.isVisible();
    // Begin lies after the end here; the fill is expected to cover 0x10 to 0x20 all the same, both
    // ends included.
    testing::Named<QLineEdit>(d, "edBgn")->setText("20");
    testing::Named<QLineEdit>(d, "edEnd")->setText("10");
    testing::Named<QLineEdit>(d, "edData")->setText("1234");
    testing::Named<QRadioButton>(d, "rdbTwoByte")->setChecked(true);
    testing::Named<QPushButton>(d, "BtnOK")->click();
  });
  w.MenuItem("menuFillBuff")->trigger();
  EXPECT_EQ(1, answer->answered());
  EXPECT_TRUE(shownOnZone0);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(1, Told(Msg(S_InputEro)));
  const Bytes z = ZoneBytes(w, 0);
  // The bytes just outside the range, 0x0F and 0x21, must keep their FF.
  EXPECT_EQ(0xFF, z[0x0F]);
  // 1234 lies low byte first: 34 at even addresses, 12 at odd ones. The range has 17 bytes, so the
  // last one, 0x20, holds just the first half of a pair.
  for (std::size_t i = 0x10; i <= 0x20; ++i) EXPECT_EQ(i % 2 ? 0x12 : 0x34, z[i]) << i;
  EXPECT_EQ(0xFF, z[0x21]);

  // An end past the zone stops at its End; three bytes lie down least significant first.
  answer = ModalAnswer::For<TfrmFillData>([&](TfrmFillData& d) {
    testing::Named<QLineEdit>(d, "edBgn")->setText(QString::number(size - 4, 16));
    testing::Named<QLineEdit>(d, "edEnd")->setText("FFFFFFFF");
    testing::Named<QLineEdit>(d, "edData")->setText("ABCDEF");
    testing::Named<QRadioButton>(d, "rdbThreeByte")->setChecked(true);
    testing::Named<QPushButton>(d, "BtnOK")->click();
  });
  w.MenuItem("menuFillBuff")->trigger();
  const Bytes tail = ZoneBytes(w, 0);
  // Four bytes are left for a three-byte pattern: EF CD AB fills three, and the fourth starts the
  // pattern again before the zone ends.
  EXPECT_EQ((Bytes{0xEF, 0xCD, 0xAB, 0xEF}), Bytes(tail.end() - 4, tail.end()));

  // Block fill on a one-byte selection opens on the first zone's whole range.
  testing::HexView(w).Buffer().SetSelectBlock(0, 5, 1);
  bool wholeZone = false;
  answer = ModalAnswer::For<TfrmFillData>([&](TfrmFillData& d) {
    // The end field shows the last address, not the size, as eight upper-case hex digits: a zone
    // of 0x2000 bytes would show 00001FFF.
    wholeZone = testing::Named<QComboBox>(d, "cmbZone")->currentIndex() == 0 && testing::Named<QLineEdit>(d, "edBgn")->text() == "00000000" &&
                testing::Named<QLineEdit>(d, "edEnd")->text() == QString("%1").arg(size - 1, 8, 16, QChar('0')).toUpper();
    d.reject();
  });
  w.MenuItem("rmenuFillData")->trigger();
  EXPECT_TRUE(wholeZone);
}

// Every fill and clear command on a buffer locked as a run leaves it asks the question Read and
// Config ask: No leaves the buffer as it is (no dialog opens), Yes makes it editable and the
// command goes on.
TEST_F(BufferToolsTest, EveryFillAndClearOnALockedBufferAsksToMakeItEditable) {
  TfrmMain& w = Start();
  THexEditCtrl& hex = testing::HexView(w);
  for (const char* command :
       {"N7", "N10", "N11", "N8", "N9", "menuFillBuff", "rmenuFillData", "menuClearBuff", "rmenuClearAll", "rmenuClear"}) {
    SCOPED_TRACE(command);
    // These two commands open the fill dialog; the others act at once.
    const bool dialog = std::string_view(command) == "menuFillBuff" || std::string_view(command) == "rmenuFillData";
    for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
      // Each round starts from a freshly initialised buffer, since a Yes round before it may have
      // changed the contents.
      hex.Buffer().InitBuff(-1, CLEAR_DEFAULT_Style);
      Put(w, 0, {0x5A, 0xA5});  // so that a clear changes the buffer too
      hex.Buffer().SetSelectBlock(0, 0, 1);
      hex.SetReadOnly(true);
      const Bytes before = ZoneBytes(w, 0);
      // Cleared for each round so that the count below is for this command alone.
      rig_.prompt.asked.clear();
      rig_.prompt.answers = {answer};
      // Set up for the clear commands as well, so that a count of 0 shows that no fill dialog came
      // up.
      auto fill = ModalAnswer::For<TfrmFillData>([](TfrmFillData& d) { testing::Named<QPushButton>(d, "BtnOK")->click(); });
      w.MenuItem(command)->trigger();
      ASSERT_EQ(rig_.prompt.asked.size(), 1u);
      EXPECT_EQ(rig_.prompt.asked[0].text, Msg(S_BuffLockedHint));
      const bool yes = answer == PromptAnswer::Yes;
      // Yes must lift the lock and No must leave it on.
      EXPECT_EQ(hex.GetReadOnly(), !yes);
      EXPECT_EQ(fill->answered(), dialog && yes ? 1 : 0);
      // For commands without a dialog, a changed buffer is the proof that they ran. The dialog
      // commands are judged by the answered dialog instead.
      if (yes && !dialog) {
        EXPECT_NE(ZoneBytes(w, 0), before) << "the command went on";
      } else if (!yes) {
        EXPECT_EQ(ZoneBytes(w, 0), before);
      }
    }
  }
}

TEST_F(BufferToolsTest, FindMirrorsItsFieldsAndFindNextReportsThePattern) {
  TfrmMain& w = Start();
  // The pattern AB lies at 0x40 and again at 0x43, with another byte between.
  Put(w, 0x40, {'A', 'B', 'x', 'A', 'B'});
  QString hex, asc;
  auto answer = ModalAnswer::For<TfrmFindData>([&](TfrmFindData& d) {
    // The digits are typed as key presses, without a space; the field itself is expected to group
    // them into pairs.
    QTest::keyClicks(testing::Named<QLineEdit>(d, "edHex"), "4142");
    hex = testing::Named<QLineEdit>(d, "edHex")->text();
    asc = testing::Named<QLineEdit>(d, "edAsc")->text();
    EXPECT_TRUE(testing::CaptionsFitWhenWide(d));
    Picture(d, "find_dialog");
    testing::Named<QPushButton>(d, "BtnFind")->click();
    EXPECT_FALSE(d.isVisible()) << "a found pattern closes the dialog";
    // Closes the dialog even when the expectation above fails, so that the test doesn't hang in
    // it.
    if (d.isVisible()) d.reject();
  });
  w.MenuItem("menuFind")->trigger();
  EXPECT_EQ("41 42", hex);
  EXPECT_EQ("AB", asc);
  CZoneBuffer& buffer = testing::HexView(w).Buffer();
  EXPECT_EQ(0x40u, buffer.GetCurrentFocusAdr());
  // The search goes on behind the match at 0x40 and reaches the second one.
  w.MenuItem("menuFindNext")->trigger();
  EXPECT_EQ(0x43u, buffer.GetCurrentFocusAdr());
  w.MenuItem("rmenuFindNext")->trigger();
  // No third match exists, so the focus stays on the last one and the message is given once.
  EXPECT_EQ(0x43u, buffer.GetCurrentFocusAdr());
  const std::string zoneName = w.Workspace().chip->Zone[0].Name;
  // The message quotes the pattern with the space after its last pair, then the zone's name.
  EXPECT_EQ(1, Told(Msg(S_NotFoundChar1) + "'41 42 ' [" + zoneName + "]"));

  // Text typed into the ASC field spells its bytes; a miss keeps the dialog open.
  bool stayedOpen = false;
  answer = ModalAnswer::For<TfrmFindData>([&](TfrmFindData& d) {
    testing::Named<QLineEdit>(d, "edAsc")->setFocus();
    QTest::keyClicks(testing::Named<QLineEdit>(d, "edAsc"), "AB");
    hex = testing::Named<QLineEdit>(d, "edHex")->text();
    testing::Named<QLineEdit>(d, "edHex")->setFocus();
    // Neither AB in the buffer is followed by 43, so this pattern can't match there.
    testing::Named<QLineEdit>(d, "edHex")->setText("41 43");
    testing::Named<QPushButton>(d, "BtnFind")->click();
    stayedOpen = d.isVisible();
    d.reject();
  });
  w.MenuItem("rmenuFind")->trigger();
  // Text mirrored from the ASC field ends in a space, unlike the digits typed into the hex field
  // above.
  EXPECT_EQ("41 42 ", hex);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(1, Told(Msg(S_NotFoundChar2)));
}

// Digits typed over selected text take its place and group from the first of them; the pattern
// typed is the one found.
TEST_F(BufferToolsTest, APatternTypedOverSelectedHexTextIsGroupedAsTyped) {
  TfrmMain& w = Start();
  // Each row's pattern has its own place in the buffer, so the focus address shows which pattern
  // was searched for.
  Put(w, 0x80, {0x08, 0x6C, 0xFA, 0x97});
  Put(w, 0x90, {0x41, 0x99, 0x43});
  struct Row {
    int from, length;  // the selection; -1: all
    const char* typed;
    QString expect;
    std::uint32_t found;
  } rows[] = {{-1, 0, "086CFA97", "08 6C FA 97", 0x80}, {3, 2, "99", "41 99 43", 0x90}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    QString hex;
    auto answer = ModalAnswer::For<TfrmFindData>([&](TfrmFindData& d) {
      auto* field = testing::Named<QLineEdit>(d, "edHex");
      // Empties whatever the dialog opened with, so that both rows start from the same text.
      field->clear();
      QTest::keyClicks(field, "414243");
      // 414243 is grouped as 41 42 43. Row one replaces all of it; row two selects two characters
      // from position 3, the 42, and typing 99 gives 41 99 43.
      if (r.from < 0)
        field->selectAll();
      else
        field->setSelection(r.from, r.length);
      QTest::keyClicks(field, r.typed);
      hex = field->text();
      testing::Named<QPushButton>(d, "BtnFind")->click();
      if (d.isVisible()) d.reject();
    });
    w.MenuItem("menuFind")->trigger();
    // Trimmed because a space after the last pair doesn't matter here.
    EXPECT_EQ(r.expect, hex.trimmed());
    EXPECT_EQ(r.found, testing::HexView(w).Buffer().GetCurrentFocusAdr());
  }
}

TEST_F(BufferToolsTest, GoToLimitsUnsignedAddressesToTheZone) {
  TfrmMain& w = Start();
  CZoneBuffer& buffer = testing::HexView(w).Buffer();
  const std::uint32_t end = static_cast<std::uint32_t>(w.Workspace().chip->Zone[0].End);
  struct Row {
    std::string typed;
    std::uint32_t expect;
    bool pastEnd;
  } rows[] = {{"1F", 0x1F, false}, {"80000000", 0x1F, true}, {"", 0, false}, {HexUpper(end + 1, 8), 0, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    bool stayedOpen = false;
    // Messages add up over the rows, so each row compares with the count before it.
    const std::size_t told = rig_.prompt.asked.size();
    auto answer = ModalAnswer::For<TfrmLocate>([&](TfrmLocate& d) {
      if (r.typed == "1F") {
        EXPECT_TRUE(testing::CaptionsFitWhenWide(d));
        Picture(d, "goto_dialog");
      }
      testing::Named<QLineEdit>(d, "edAdr")->setText(QString::fromStdString(r.typed));
      testing::Named<QPushButton>(d, "BtnLocate")->click();
      stayedOpen = d.isVisible();
      if (stayedOpen) d.reject();
    });
    w.MenuItem("menuLocate")->trigger();
    // An address past the chip's end is said to be so, and the view stays where it was.
    EXPECT_EQ(r.expect, buffer.GetCurrentFocusAdr());
    EXPECT_EQ(stayedOpen, r.pastEnd);
    // Stops here on a wrong count, since the next check reads the last message.
    ASSERT_EQ(rig_.prompt.asked.size(), told + (r.pastEnd ? 1 : 0));
    if (r.pastEnd) {
      EXPECT_EQ(rig_.prompt.asked.back().text, Txt(T_LocatePastEnd, {r.typed, HexUpper(end, 8)}));
    }
  }
}

TEST_F(BufferToolsTest, ByteSwapAsksThenSwapsAndIsRefusedOnAProtectedBuffer) {
  TfrmMain& w = Start();
  Put(w, 0, {1, 2, 3, 4, 5, 6, 7, 8});
  auto answer = ModalAnswer::For<TfrmExchange>([&](TfrmExchange& d) {
    // The dialog is expected to open on 16-bit words.
    EXPECT_EQ(16, d.WordBits());
    Picture(d, "byte_swap_dialog");
    testing::Named<QRadioButton>(d, "RadioButton2")->setChecked(true);
    testing::Named<QPushButton>(d, "BtnOK")->click();
  });
  w.MenuItem("N20")->trigger();
  Bytes z = ZoneBytes(w, 0);
  // Each group of four bytes is reversed: 1 2 3 4 becomes 4 3 2 1. A 16-bit swap would have given
  // 2 1 4 3.
  EXPECT_EQ((Bytes{4, 3, 2, 1, 8, 7, 6, 5}), Bytes(z.begin(), z.begin() + 8));

  // Cancel changes nothing; a read-only buffer is told; a protected project opens no dialog.
  answer = ModalAnswer::For<TfrmExchange>([&](TfrmExchange& d) { testing::Named<QPushButton>(d, "BtnCancel")->click(); });
  w.MenuItem("N20")->trigger();
  testing::HexView(w).Buffer().SetReadOnly(true);
  answer = ModalAnswer::For<TfrmExchange>([&](TfrmExchange& d) { testing::Named<QPushButton>(d, "BtnOK")->click(); });
  w.MenuItem("N20")->trigger();
  EXPECT_EQ(1, Told(Txt(T_BufferProtected)));
  // The read-only state is lifted again so that it isn't what stops the next command.
  testing::HexView(w).Buffer().SetReadOnly(false);
  w.State().ProjectState.ProjectOpen = true;
  w.Editing().SetProjectProtection(true, false);
  {
    // The watch counts modal windows within this block; a protected project must bring up none.
    ModalWatch watch;
    w.MenuItem("N20")->trigger();
    testing::Pump();
    EXPECT_EQ(0, watch.seen());
  }
  z = ZoneBytes(w, 0);
  // The first swap is still in place. Had any of the later commands swapped with the same word
  // size, the bytes would be back at 1 2 3 4.
  EXPECT_EQ((Bytes{4, 3, 2, 1}), Bytes(z.begin(), z.begin() + 4));
}

TEST_F(BufferToolsTest, SaveWritesByTheNamesEndAndTellsWhatItCannotWrite) {
  TfrmMain& w = Start();
  Put(w, 0, {0xA5, 0x5A});
  // Runs the save command with the given path and returns how many file dialogs were answered, so
  // that callers can assert that one opened.
  auto save = [&](const std::filesystem::path& file) {
    auto answer = ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
      d.selectFile(QString::fromStdString(file.string()));
      // QFileDialog declares accept() protected; through the QDialog base it is public, and the
      // virtual call still reaches the file dialog's own.
      static_cast<QDialog&>(d).accept();
    });
    w.MenuItem("menuSaveFile")->trigger();
    return answer->answered();
  };
  ASSERT_EQ(1, save(dir_ / "plain"));  // no extension: Intel HEX, the type chosen, in lower case
  std::ifstream in(dir_ / "plain.hex");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // In Intel HEX this reads as 10 for sixteen data bytes, 0000 for the address, 00 for a data
  // record, then the two bytes put in above.
  EXPECT_NE(std::string::npos, text.find(":10000000A55A"));  // after its address record
  EXPECT_EQ(dir_.string(), w.FileDialogs().SaveDialogFolder);

  // An upper-case extension must work as well; the binary file is as long as the zone, with
  // nothing added.
  ASSERT_EQ(1, save(dir_ / "a.BIN"));
  EXPECT_EQ(ZoneBytes(w, 0).size(), std::filesystem::file_size(dir_ / "a.BIN"));
  // Cleared so that the two refusals below are counted from zero.
  rig_.prompt.asked.clear();
  ASSERT_EQ(1, save(dir_ / "a.jed"));  // not a PLD chip
  ASSERT_EQ(1, save(dir_ / "a.pof"));  // not a POF chip
  EXPECT_EQ(1, Told(Txt(T_SaveJedNotPld)));
  EXPECT_EQ(1, Told(Txt(T_SavePofNotChip)));
  // A refused save must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "a.jed"));
  // Screen updates of the main window must be on again after the refused saves.
  EXPECT_TRUE(w.updatesEnabled());
}

}  // namespace
}  // namespace fb
