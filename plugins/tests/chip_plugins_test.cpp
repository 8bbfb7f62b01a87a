// Ravelin's read and verify dialogs and Partsheet's chip notes through the real libraries, as the
// main program loads them; every modal window is acted on and closed by the test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "fusebay/common/chip_plugins.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/testing/test_folder.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/tests/render_support.h"

namespace fb {
namespace {

// The handle is not closed by the tests, and RTLD_LOCAL keeps the plug-in's symbols out of later
// lookups, so they are reached only through the handle. Null goes back after a recorded failure.
void* OpenPlugin(const std::filesystem::path& file) {
  void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  EXPECT_NE(h, nullptr) << dlerror();
  return h;
}

// The cast checks nothing, so Fn must match the export's real signature. For Ravelin's two entry
// points the static_asserts beside their definitions hold the types together. Callers must ASSERT
// the result before calling it.
template <typename Fn>
Fn Symbol(void* h, const char* name) {
  auto fn = reinterpret_cast<Fn>(dlsym(h, name));
  EXPECT_NE(fn, nullptr) << name;
  return fn;
}

// Runs act on every modal window that shows while it exists, once each.
class ModalActor {
 public:
  // The zero timer also ticks inside the nested loop of a modal call, so the actor must be created
  // before that call, which blocks. Its timer stops when the actor goes out of scope. If act
  // leaves its window open, the modal call does not return.
  explicit ModalActor(std::function<void(QWidget&)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // Boxes shown one after another may share an address: mark the ones handled.
      QWidget* w = QApplication::activeModalWidget();
      if (!w || w->property("fbActedOn").toBool()) return;
      // Marked before act_ runs: should act_ let events through, the next tick would otherwise
      // enter it again for the same window.
      w->setProperty("fbActedOn", true);
      ++seen;
      act_(*w);
    });
    timer_.start(0);
  }
  // Counts windows, not clicks, so a test can tell that nothing was shown (0) from a single window
  // (1).
  int seen = 0;

 private:
  std::function<void(QWidget&)> act_;
  QTimer timer_;
};

// Reads the field through Qt's property system, so the test need not know the control's class. A
// missing property gives an empty string, which then fails the comparison.
QString TextOf(QWidget& dialog, const char* field) {
  QWidget* w = dialog.findChild<QWidget*>(field);
  EXPECT_NE(w, nullptr) << field;
  return w ? w->property("Text").toString() : QString();
}

QString StatusOf(QWidget& dialog) {
  QWidget* bar = dialog.findChild<QWidget*>("HintBar1");
  return bar ? bar->property("strDisplay").toString() : QString();
}

// The tests expect 0 with a success and 255 with an error; 255 is also what clRed reads back as
// when the host writes the line.
int StatusColour(QWidget& dialog) { return dialog.findChild<QWidget*>("HintBar1")->property("clStringColor").toInt(); }

void Click(QWidget& dialog, const char* button) {
  auto* b = dialog.findChild<QPushButton*>(button);
  ASSERT_NE(b, nullptr) << button;
  b->click();
}

// What the host's read callback does, scripted.
struct ReadScript {
  // When false, the callback still moves the progress bar but leaves the results in the record
  // alone, which the dialogs report as "ID Error".
  bool fill = true;
  const char* reason = nullptr;  // said on the dialog's line instead of a read
  // Both start at -1, a value the callback does not store in a normal run, so a callback that was
  // never called is noticed.
  int sound = -1;
  int progressSeen = -1;
};
// Global because the callbacks are plain function pointers with no room for a context. Each test
// that uses it resets it first.
ReadScript g_read;

// Plays the host for both dialogs: the read callback passes its record, the verify callback the
// device half of its own. The sound flag is noted before anything can return early, so it is known
// for failed reads too.
void FillRecord(ChipReadRecord& r) {
  g_read.sound = r.Sound;
  if (g_read.reason) {
    // As the host does: on the line of the dialog whose bar the record carries.
    IStatusLine* line = StatusLineBeside(r.ProgressBar);
    ASSERT_NE(line, nullptr);
    line->AddString(g_read.reason, clRed);
    return;
  }
  // Steps on from wherever the bar stands, so the end value equals kRavelinReadSteps only if the
  // dialog set the bar back to zero before calling.
  for (int i = 0; i < kRavelinReadSteps; ++i) r.ProgressBar->SetProgress(r.ProgressBar->Progress() + 1);
  g_read.progressSeen = r.ProgressBar->Progress();
  if (!g_read.fill) return;
  std::strcpy(r.IdText, "15 DD 05 ");
  r.IdMatched = 1;
  const std::uint8_t code[4] = {0x12, 0x34, 0x56, 0x78};
  std::memcpy(r.CodeCrc, code, 4);
  // Each third of the EEPROM gets its own CRC, so paging to the wrong one shows: 10 11 12 13, then
  // 20 21 22 23, then 30 31 32 33.
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 4; ++i) r.EepromCrc[k][i] = static_cast<std::uint8_t>(0x10 * (k + 1) + i);
  for (int i = 0; i < 5; ++i) r.Config[i] = 0x11 * (i + 1);
  r.Success = 1;
}

void ReadCallback(ChipReadRecord* r) { FillRecord(*r); }

bool g_bufferDiffers = true;

// Fills the buffer side with the same bytes FillRecord gives the device, then changes it if asked.
// The buffer side is filled even when the device read is scripted to fail, so that case has rows
// that differ as well.
void VerifyCallback(ChipVerifyRecord* v) {
  const std::uint8_t code[4] = {0x12, 0x34, 0x56, 0x78};
  std::memcpy(v->BufferCodeCrc, code, 4);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 4; ++i) v->BufferEepromCrc[k][i] = static_cast<std::uint8_t>(0x10 * (k + 1) + i);
  for (int i = 0; i < 5; ++i) v->BufferConfig[i] = 0x11 * (i + 1);
  if (g_bufferDiffers) {
    // The last byte goes from 0x33 to 0x32, a single bit, so even the smallest difference must
    // fail the row.
    v->BufferEepromCrc[2][3] ^= 1;  // the third third differs
    v->BufferConfig[2] = 0;         // DP0SEC differs
  }
  FillRecord(v->Device);
}

class ChipPluginLibraries : public ::testing::Test {
 protected:
  // Opened once for the whole suite, so state inside a library carries over from test to test;
  // only the owner window is new for each.
  static void SetUpTestSuite() {
    ravelin = OpenPlugin(ProgramFolder() / "DLL" / "Ravelin.so");
    partsheet = OpenPlugin(ProgramFolder() / "Partsheet.so");
  }
  static inline void* ravelin = nullptr;
  static inline void* partsheet = nullptr;
  QWidget owner;
};

TEST_F(ChipPluginLibraries, ReadShowsTheRecordAndPagesTheEepromCrcs) {
  auto read = Symbol<RavelinReadFn>(ravelin, kRavelinReadExport);
  ASSERT_TRUE(read);
  g_read = {};
  // The actor acts once on each window, so the whole sequence of reads has to run inside this one
  // call, with the dialog open throughout.
  ModalActor actor([&](QWidget& d) {
    EXPECT_EQ(d.objectName(), "frmRavelinRead");
    EXPECT_EQ(d.windowTitle(), "Read");
    EXPECT_EQ(d.parentWidget(), &owner);
    EXPECT_TRUE(d.findChild<QLabel*>("ImgOK")->isHidden());
    EXPECT_TRUE(d.findChild<QLabel*>("ImgError")->isHidden());
    auto* upDown = d.findChild<QSpinBox*>("UpDown1");
    ASSERT_NE(upDown, nullptr);
    upDown->setValue(2);  // before any read
    EXPECT_EQ(TextOf(d, "edChipEEPROM"), "00 00 00 00");
    // Back to the first third, because the page chosen here decides which CRC the field shows
    // after the read.
    upDown->setValue(0);

    Click(d, "btnRead");
    EXPECT_EQ(g_read.sound, 1);
    EXPECT_EQ(g_read.progressSeen, kRavelinReadSteps);
    EXPECT_EQ(TextOf(d, "edChipIdentify"), "15 DD 05 ");
    EXPECT_FALSE(d.findChild<QLabel*>("ImgOK")->isHidden());
    EXPECT_TRUE(d.findChild<QLabel*>("ImgError")->isHidden());
    EXPECT_EQ(TextOf(d, "edChipCode"), "12 34 56 78");
    const QString first = TextOf(d, "edChipEEPROM");
    EXPECT_EQ(first, "10 11 12 13");
    upDown->setValue(1);
    EXPECT_EQ(TextOf(d, "edChipEEPROM"), "20 21 22 23");
    upDown->setValue(0);
    EXPECT_EQ(TextOf(d, "edChipEEPROM"), first);
    const char* config[] = {"edUCFG1", "edCSEC", "edDP0SEC", "edDP1SEC", "edDP2SEC"};
    const char* bytes[] = {"11", "22", "33", "44", "55"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(TextOf(d, config[i]), bytes[i]) << config[i];
    EXPECT_EQ(StatusOf(d), "Success");
    EXPECT_EQ(StatusColour(d), 0);
    testing::SaveScreenshot(d.grab().toImage(), "ravelin_read");

    // A read that could not start, with the sound box cleared.
    d.findChild<QCheckBox*>("ckbSound")->setChecked(false);
    // The read before this one succeeded, so the checks below also prove that the old ID, CRCs and
    // configuration are wiped and not left on show.
    g_read.fill = false;
    Click(d, "btnRead");
    EXPECT_EQ(g_read.sound, 0);
    EXPECT_EQ(TextOf(d, "edChipIdentify"), "");
    EXPECT_EQ(TextOf(d, "edChipCode"), "00 00 00 00");
    EXPECT_EQ(TextOf(d, "edDP2SEC"), "00");
    EXPECT_TRUE(d.findChild<QLabel*>("ImgOK")->isHidden());
    EXPECT_FALSE(d.findChild<QLabel*>("ImgError")->isHidden());
    EXPECT_EQ(StatusOf(d), "ID Error");
    EXPECT_EQ(StatusColour(d), 255);

    // The host said on the dialog's line why the read never started: its words stay last.
    g_read.reason = "the programmer is gone";
    // The script still has fill off, so the dialog would say "ID Error" by itself; the host's own
    // words must not be followed by that.
    Click(d, "btnRead");
    EXPECT_EQ(StatusOf(d), "the programmer is gone");
    EXPECT_EQ(StatusColour(d), 255);
    g_read.reason = nullptr;
    Click(d, "btnClose");
  });
  // 2 is what the export returns for a dialog closed without being accepted.
  EXPECT_EQ(read(&owner, &ReadCallback), 2);
  EXPECT_EQ(actor.seen, 1);
  // dlsym gives the address of the exported variable, hence the one dereference. The variable must
  // be null again once the modal loop is over, as the dialog it pointed at no longer exists.
  EXPECT_EQ(*static_cast<void**>(dlsym(ravelin, "_frmRavelinRead")), nullptr);
}

TEST_F(ChipPluginLibraries, VerifyMarksEachRowAndAnyDifferenceFailsIt) {
  auto verify = Symbol<RavelinVerifyFn>(ravelin, kRavelinVerifyExport);
  ASSERT_TRUE(verify);
  g_read = {};
  g_bufferDiffers = true;
  ModalActor actor([&](QWidget& d) {
    EXPECT_EQ(d.objectName(), "frmRavelinVerify");
    EXPECT_EQ(d.windowTitle(), "Verify");
    Click(d, "Verify");
    EXPECT_EQ(TextOf(d, "edChipCode"), "12 34 56 78");
    EXPECT_EQ(TextOf(d, "edBuffCode"), "12 34 56 78");
    EXPECT_EQ(TextOf(d, "edResultCode"), "OK");
    EXPECT_EQ(TextOf(d, "edResultEEPROM1"), "OK");
    EXPECT_EQ(TextOf(d, "edResultEEPROM2"), "OK");
    EXPECT_EQ(TextOf(d, "edBuffEEPROM3"), "30 31 32 32");
    EXPECT_EQ(TextOf(d, "edResultEEPROM3"), "ERROR");
    EXPECT_EQ(TextOf(d, "edChipConfig"), "11 22 33 44 55");
    EXPECT_EQ(TextOf(d, "edBuffConfig"), "11 22 00 44 55");
    EXPECT_EQ(TextOf(d, "edResultConfig"), "ERROR");
    EXPECT_EQ(StatusOf(d), "Verify Error");
    EXPECT_EQ(StatusColour(d), 255);
    testing::SaveScreenshot(d.grab().toImage(), "ravelin_verify");

    // Every row the same: only then a success.
    g_bufferDiffers = false;
    // The same dialog verifies again, so each row's earlier "ERROR" has to be replaced.
    Click(d, "Verify");
    for (const char* row : {"edResultCode", "edResultEEPROM1", "edResultEEPROM2", "edResultEEPROM3", "edResultConfig"})
      EXPECT_EQ(TextOf(d, row), "OK") << row;
    EXPECT_EQ(StatusOf(d), "Success");
    EXPECT_EQ(StatusColour(d), 0);

    // A read that went wrong is said as such, whatever the rows show.
    g_bufferDiffers = true;
    // The buffer differs as well, which alone would give "Verify Error"; the failed read takes
    // precedence.
    g_read.fill = false;
    Click(d, "Verify");
    EXPECT_EQ(StatusOf(d), "ID Error");
    g_read.reason = "the programmer is gone";
    Click(d, "Verify");
    EXPECT_EQ(StatusOf(d), "the programmer is gone");
    g_read = {};
    d.close();
  });
  EXPECT_EQ(verify(&owner, &VerifyCallback), 2);
  EXPECT_EQ(actor.seen, 1);
}

TEST_F(ChipPluginLibraries, BuiltInNotesByKey) {
  auto infoDlg = Symbol<DevInfoDlgFn>(partsheet, kDevInfoDlgExport);
  ASSERT_TRUE(infoDlg);
  // The rows pin how keys match: one letter too many after TO92 finds nothing, EN25S40T_XYZ still
  // finds EN25S40T, and the same name in lower case finds nothing.
  struct Row {
    const char* key;
    const char* window;  // object name of a form, or the box's title; "" for nothing shown
    const char* textStart;
  } rows[] = {
      {"DS2502_INFORMATION_TO92", "frmPartsheet", ""},
      {"DS2502_INFORMATION_TO92X", "", ""},
      {"AT25020(ICP)", "AT25020(ICP)", "If programming is unstable\xEF\xBC\x8C"},
      {"EN25S40T_XYZ", "EN25S40T", "OTP Sector at buffer 0x80000"},
      {"en25s40t", "", ""},
      {"R5F_POWERON_PARAMETER", "R5F", "Attention:"},
      {"EMC_78MXX", "frmEmc78m", ""},
      {"R8C_TINY", "Device Information", "Set the Configuration"},
      {"NoSpecial", "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    // Fresh for each row, so a key that shows nothing leaves the window name empty, as its row
    // expects.
    QString window, text;
    ModalActor actor([&](QWidget& w) {
      // A note comes either as a message box, known by its title, or as a form of its own, known
      // by its object name. The two forms close by differently named buttons.
      if (auto* box = qobject_cast<QMessageBox*>(&w)) {
        window = box->windowTitle();
        text = box->text();
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        if (window == "AT25020(ICP)") testing::SaveScreenshot(box->grab().toImage(), "partsheet_box");
        box->button(QMessageBox::Ok)->click();
        return;
      }
      window = w.objectName();
      testing::SaveScreenshot(w.grab().toImage(), "partsheet_" + window);
      if (window == "frmPartsheet") {
        EXPECT_EQ(w.windowTitle(), "Partsheet");
        EXPECT_EQ(w.parentWidget(), &owner);
        Click(w, "btnOK");
      } else {
        EXPECT_EQ(w.windowTitle(), "EMC");
        EXPECT_TRUE(w.findChild<QLabel*>("Label1")->text().startsWith("Please pay attention"));
        Click(w, "Button1");
      }
    });
    std::string gbk;
    ASSERT_TRUE(Utf8ToGbk(r.key, gbk));
    infoDlg(&owner, gbk.c_str());
    EXPECT_EQ(actor.seen, *r.window ? 1 : 0);
    EXPECT_EQ(window, QString(r.window));
    if (*r.textStart) {
      EXPECT_TRUE(text.startsWith(QString::fromUtf8(r.textStart))) << text.toStdString();
    }
  }
}

TEST_F(ChipPluginLibraries, NoteFilesOneBoxPerFile) {
  auto infoMes = Symbol<DevInfoMesFn>(partsheet, kDevInfoMesExport);
  ASSERT_TRUE(infoMes);
  const auto home = testing::FreshTestFolder("partsheet_home");
  std::filesystem::create_directories(home / "Data");
  std::string maker;
  // The note files hold the maker's name in GBK, and the same bytes are passed to the export, so
  // both sides of the match use one encoding.
  ASSERT_TRUE(Utf8ToGbk("宏晶", maker));
  std::ofstream(home / "Data" / "a.mes", std::ios::binary)
      << "*|1 " << maker << " A B\r\n<b>first</b> note\r\n*|2 " << maker << " A\r\nnot shown\r\n";
  std::ofstream(home / "Data" / "b.mes", std::ios::binary) << "*|1 " << maker << " A\r\nsecond note";
  std::ofstream(home / "Data" / "c.mes", std::ios::binary) << "*|1 OTHER A\r\nother maker";
  const char* saved = std::getenv(kProgramFolderEnv);
  // Copied at once, because the setenv below may invalidate the pointer getenv returned.
  const std::string savedHome = saved ? saved : "";
  setenv(kProgramFolderEnv, home.c_str(), 1);
  QStringList texts;
  ModalActor actor([&](QWidget& w) {
    auto* box = qobject_cast<QMessageBox*>(&w);
    ASSERT_NE(box, nullptr);
    // The program's language: Chinese while no English catalogue is installed.
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8("器件信息"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    texts << box->text();
    if (texts.size() == 1) testing::SaveScreenshot(box->grab().toImage(), "partsheet_note_file");
    box->button(QMessageBox::Ok)->click();
  });
  infoMes(maker.c_str(), "A");
  // No file lists a part C, so this call must add no box to the two from the call before.
  infoMes(maker.c_str(), "C");
  setenv(kProgramFolderEnv, savedHome.c_str(), 1);
  // One box for each matching file, a.mes before b.mes. In a.mes only the first matching entry
  // counts, and its text runs up to the next "*|" line with its line break kept. The tags stay as
  // typed because the box shows plain text.
  EXPECT_EQ(texts, (QStringList{"<b>first</b> note\r\n", "second note"}));
}

}  // namespace
}  // namespace fb
