// Every form the program shows, with the program switched to English: no caption, title, list
// entry or drawn text may still be Chinese, apart from data (chip names, file names, catalogue
// texts). The main window was open at the switch; every other form opens after it.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/controls/ui/explore_list.h"
#include "fusebay/controls/ui/explorer.h"
#include "fusebay/controls/ui/ez_rgn_btn.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"
#include "fusebay/mainwindow/ui/features/explorer_pane.h"
#include "fusebay/chiptools/ui/frm_select_ttl.h"
#include "fusebay/mainwindow/ui/fm_hispeed.h"
#include "fusebay/mainwindow/ui/fm_tiny_interface.h"
#include "fusebay/mainwindow/ui/frm_input_secret.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/frm_type.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "fusebay/operations/ui/frm_result.h"
#include "tools/catalog_compiler/tests/default_sources.h"

namespace fb {
namespace {

using testing::MainWindowRig;
using testing::Named;
using testing::WindowWatch;

struct Walk {
  MainWindowRig& rig;
  TfrmMain& w;
};
using Opener = std::function<void(Walk&)>;

// One form: its window name, the chip chosen before (empty: the one chosen last) and what the
// user does to open it.
struct FormCase {
  const char* form;
  const char* maker;
  const char* chip;
  Opener open;
};

Opener Menu(const char* item) {
  return [item](Walk& k) {
    QAction* a = k.w.MenuItem(item);
    ASSERT_NE(a, nullptr) << item;
    ASSERT_TRUE(a->isEnabled()) << item << " is not usable for this chip";
    a->trigger();
  };
}

Opener Press(const char* button) {
  return [button](Walk& k) {
    auto* b = Named<QAbstractButton>(k.w, button);
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << button << " is not offered for this chip";
    b->click();
  };
}

std::string Lines(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += "\n  " + t;
  return out;
}

// Picture buttons draw their caption themselves: an English caption must fit inside the picture.
std::vector<std::string> CutDrawnCaptions(QWidget& form) {
  std::vector<std::string> cut;
  for (TEzRgnBtn* b : form.findChildren<TEzRgnBtn*>())
    if (b->isVisibleTo(&form) && b->CaptionPos().x + b->fontMetrics().horizontalAdvance(b->Caption()) > b->width() - 2)
      cut.push_back(b->objectName().toStdString() + " cuts \"" + b->Caption().toStdString() + "\"");
  return cut;
}

void CloseForm(QWidget& form) {
  if (auto* dialog = qobject_cast<QDialog*>(&form))
    dialog->reject();
  else
    form.close();
}

// Opens the outer form with open and presses the button there that opens the form under test;
// closes the outer form afterwards.
Opener Inside(Opener open, const char* outer, const char* button) {
  return [open, outer, button](Walk& k) {
    WindowWatch watch(QString::fromUtf8(outer), [button](QWidget& form) {
      auto* b = Named<QWidget>(form, button);
      if (!b->isEnabled()) ADD_FAILURE() << button << " is disabled";
      if (auto* drawn = qobject_cast<TEzRgnBtn*>(b))
        drawn->Click();
      else
        Named<QAbstractButton>(form, button)->click();
      testing::Pump();
      CloseForm(form);
    });
    open(k);
    EXPECT_TRUE(watch.done()) << outer << " never showed";
  };
}

// The logic test's window: Select in the list opens it (the form's watch closes it), and the list,
// shown again then, is closed too.
Opener LogicTestWindow() {
  return [](Walk& k) {
    testing::ModalScript script;
    script.Then<TfrmSelectTTL>([](TfrmSelectTTL& list) { Named<QPushButton>(list, "BtnSelect")->click(); })
        .Then<TfrmTestWindow>([](TfrmTestWindow&) {})
        .Then<TfrmSelectTTL>([](TfrmSelectTTL& list) { list.reject(); });
    Menu("menuTTLCMOS")(k);
    EXPECT_EQ(script.done(), 3u);
  };
}

// The engineering console, revealed by its key chord.
Opener Console() {
  return [](Walk& k) {
    QApplication::setActiveWindow(&k.w);
    QTest::keyClick(&k.w, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    Menu("menuTestP")(k);
  };
}

// Save as: the file name first, then the project's information.
Opener SaveProjectAs() {
  return [](Walk& k) {
    WindowWatch name("SaveDialogProject", [](QWidget& form) {
      auto& dialog = static_cast<QFileDialog&>(form);
      dialog.selectFile(QString::fromStdString((testing::FreshTestFolder("english-project") / "p.opj").string()));
      static_cast<QDialog&>(dialog).accept();
    });
    Menu("menuSaveProjectAs")(k);
  };
}

// A form the program creates and shows modally at a moment of its own.
template <typename T>
Opener Show() {
  return [](Walk& k) {
    T d(&k.w);
    d.exec();
  };
}

// The adapter notice of a chip that needs the dedicated adapter (0) or has a faster variant (1).
Opener Notice(int kind) {
  return [kind](Walk& k) {
    TfmHispeed d(&k.w);
    d.SetNoticeKind(kind);
    d.exec();
  };
}

// A data file the open command can load.
std::filesystem::path SmallHexFile() {
  const auto path = testing::FreshTestFolder("english-forms") / "small.hex";
  std::ofstream(path) << ":0400000001020304F2\n:00000001FF\n";
  return path;
}

Opener LoadFile() {
  return [](Walk& k) {
    WindowWatch pick("OpenDialog", [](QWidget& form) {
      auto& dialog = static_cast<QFileDialog&>(form);
      dialog.selectFile(QString::fromStdString(SmallHexFile().string()));
      static_cast<QDialog&>(dialog).accept();
    });
    Menu("menuOpenFile")(k);
  };
}

// Every form of the program; a new form is one more line.
const FormCase kForms[] = {
    {"frmSelect", "ATMEL", "AT89S52", Menu("menuSelect")},
    {"OpenDialog", "", "", Menu("menuOpenFile")},
    {"frmLoadOption", "", "", LoadFile()},
    {"SaveDialog", "", "", Menu("menuSaveFile")},
    {"frmFillData", "", "", Menu("menuFillBuff")},
    {"frmFindData", "", "", Menu("menuFind")},
    {"frmLocate", "", "", Menu("menuLocate")},
    {"frmExchange", "", "", Menu("N20")},
    {"frmRead", "", "", Menu("menuRead")},
    {"frmRead", "", "", Menu("menuBlank")},
    {"frmRead", "", "", Menu("menuVerify")},
    {"frmProgram", "", "", Menu("menuProgram")},
    {"frmProgramSetup", "", "", Inside(Menu("menuProgram"), "frmProgram", "BtnSetup")},
    {"frmErase", "", "", Menu("menuErase")},
    {"frmOneTouch", "", "", Press("BtnOneTouch")},
    {"frmProgramGuide", "", "", Menu("menuBatchProgram")},
    {"frmAutoInc", "", "", Menu("menuAutoINC")},
    {"frmSetting", "", "", Menu("menuSetting")},
    {"frmUpgrade", "", "", Menu("menuUpgrade")},
    {"frmAppUpgrade", "", "", Menu("menuUpdate")},
    {"frmAbout", "", "", Menu("menuAbout")},
    {"frmSecret", "", "", SaveProjectAs()},
    {"frmProjectOption", "", "", Menu("menuProjectOption")},
    {"frmOffSaveTo", "", "", Menu("menuOfflineProjectSave")},
    {"frmDetectEPROM", "", "", Menu("menuDetectEPROM")},
    {"frmTest", "", "", Console()},
    {"frmCombine", "", "", Inside(Console(), "frmTest", "BtnCombine")},
    {"frmHCS301", "MICROCHIP", "HCS301", Inside(Menu("menuProgram"), "frmProgram", "ckbINC")},
    {"frmNandBgnEnd", "SAMSUNG", "K9F1G08U0D", Menu("menuSetNandBuff")},
    {"frmTestSRAM", "HITACHI", "HM62256", Press("BtnTest")},
    {"frmSelectTTL", "NXP", "74HC00", Menu("menuTTLCMOS")},
    {"frmTestWindow", "NXP", "74HC00", LogicTestWindow()},
    {"frmProgramPLD", "LATTICE", "GAL16V8", Menu("menuProgram")},
    {"frmReadPLD", "LATTICE", "GAL16V8", Menu("menuRead")},
    {"frmOneTouch", "LATTICE", "GAL16V8", Press("BtnOneTouch")},
    {"frmRead900", "NXP", "P89LPC932A1", Menu("menuRead")},
    {"frmVerify900", "NXP", "P89LPC932A1", Menu("menuVerify")},
    {"frmErase900", "NXP", "P89LPC932A1", Menu("menuErase")},
    {"frmVerifyLPC954", "NXP", "P89LPC954", Menu("menuVerify")},
    {"TfrmConfig900", "NXP", "P89LPC932A1", Press("BtnConfig")},
    {"TfrmCfgLPC98X", "NXP", "P89LPC972", Press("BtnConfig")},
    {"TfrmCfgLPC952", "NXP", "P89LPC952", Press("BtnConfig")},
    {"TfrmCfgLpc9151", "NXP", "P89LPC9151", Press("BtnConfig")},
    {"TfrmCfgLPC9102", "NXP", "P89LPC9102", Press("BtnConfig")},
    {"frmProtect", "INFINEON", "XC888", Press("BtnProtect")},
    {"frmUnprotect", "INFINEON", "XC888", Press("BtnUnprotect")},
    {"frmRavelinRead", "NXP", "P89V51RD2", Menu("menuRead")},
    {"frmRavelinVerify", "NXP", "P89V51RD2", Menu("menuVerify")},
    {"frmSetform", "MICROCHIP", "PIC16F628A", Menu("menuConfig")},
    {"frmCorvane", "NXP", "P89LV51RD2", Inside(Menu("menuConfig"), "frmSetform", "btnPlugin0")},
    {"frmCorvane", "NXP", "LPC2103", Inside(Menu("menuConfig"), "frmSetform", "btnPlugin0")},
    // Forms the program shows on its own: the model choice, a protected project's password, the
    // adapter notices and the results of a blank check or verify.
    {"frmType", "", "", Show<TfrmType>()},
    {"frmInputSecret", "", "", [](Walk& k) {
       TfrmInputSecret d(k.w.State().ProjectState, *k.w.Context().prompt, &k.w);
       d.exec();
     }},
    {"fmHispeed", "", "", Notice(0)},
    {"fmHispeed", "", "", Notice(1)},
    {"fmTinyInterface", "", "", [](Walk& k) {
       TfmTinyInterface d(&k.w);
       d.SetConnector(1, "IDC10_ICP900");
       d.exec();
     }},
    {"frmResult", "", "", [](Walk& k) {
       TfrmResult d(k.w.Context(), &k.w);
       d.exec();
     }},
};

class EnglishForms : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.engineering = true;
    w = &rig.Start();
    rig.unit().UpdateState([](sim::UnitState& s) { s.socketMode = sim::SocketMode::Match; });
    ASSERT_EQ(w->SelectChip("ATMEL", "AT89S52"), 1);
    testing::Pump();
  }
  void TearDown() override { w->MenuItem("cnsVersion")->trigger(); }

  // The texts the main window draws itself: status-bar panels, zone tabs, explorer titles.
  std::vector<std::string> DrawnTexts() {
    std::vector<std::string> found;
    auto check = [&](const std::string& where, const QString& text) {
      if (testing::HoldsChinese(text)) found.push_back(where + ": " + text.toStdString());
    };
    TStatusBarEx& bar = testing::StatusBarOf(*w);
    for (int p = 0; p < bar.PanelCount(); ++p) check("status panel " + std::to_string(p), bar.PanelText(p));
    const CZoneBuffer& buffer = testing::HexView(*w).Buffer();
    for (int z = 0; z < 4; ++z)
      for (const std::string& line : buffer.GetTitle(z)) check("zone tab " + std::to_string(z), QString::fromStdString(line));
    TExplorer& explorer = w->Explorer().Explorer();
    for (int s = 0; s < TExplorer::kSections; ++s) {
      check("explorer title " + std::to_string(s), explorer.Title(s));
      check("explorer list " + std::to_string(s), explorer.List(s)->Text());
    }
    return found;
  }

  MainWindowRig rig;
  TfrmMain* w = nullptr;
};

TEST_F(EnglishForms, EveryFormShowsItsCaptionsInEnglish) {
  w->MenuItem("enVersion")->trigger();
  ASSERT_EQ(LanguageCode(), 69);
  testing::Pump();

  // Open at the switch.
  std::vector<std::string> faults = testing::ChineseTexts(*w);
  for (const std::string& d : DrawnTexts()) faults.push_back(d);
  EXPECT_TRUE(faults.empty()) << "frmMain" << Lines(faults);
  testing::SaveFormShot(*w, "english-main-window");
  EXPECT_TRUE(testing::ChineseTexts(*rig.forms->frmFloatInfo).empty());

  Walk walk{rig, *w};
  int row = 0;
  for (const FormCase& c : kForms) {
    const std::string shot = "english-" + std::to_string(++row) + "-" + c.form + (*c.chip ? std::string("-") + c.chip : "");
    SCOPED_TRACE(std::string(c.form) + " for " + c.chip);
    if (*c.chip) {
      ASSERT_EQ(w->SelectChip(c.maker, c.chip), 1) << c.chip;
      testing::Pump();
    }
    std::vector<std::string> found;
    WindowWatch catcher(QString::fromUtf8(c.form), [&](QWidget& form) {
      found = testing::ChineseTexts(form);
      for (const std::string& c : CutDrawnCaptions(form)) found.push_back(c);
      testing::SaveFormShot(form, shot);
      CloseForm(form);
    });
    c.open(walk);
    testing::Pump();
    EXPECT_TRUE(catcher.done()) << c.form << " never showed";
    EXPECT_TRUE(found.empty()) << c.form << Lines(found);
  }
  // The main window follows every chip it was given.
  std::vector<std::string> faults2 = testing::ChineseTexts(*w);
  for (const std::string& d : DrawnTexts()) faults2.push_back(d);
  EXPECT_TRUE(faults2.empty()) << "frmMain at the end" << Lines(faults2);

  // And back: the pane's labels, the zone tabs and the status cell return to Chinese.
  ASSERT_EQ(w->SelectChip("ATMEL", "AT89S52"), 1);
  w->MenuItem("cnsVersion")->trigger();
  ASSERT_EQ(LanguageCode(), 67);
  EXPECT_TRUE(Named<QLabel>(*w, "lblDevice")->text().startsWith(QString::fromStdString(Msg(S_ChipName))));
  EXPECT_EQ(testing::HexView(*w).Buffer().GetTitle(0).front(), "代码区");
  const QString cell = testing::StatusBarOf(*w).PanelText(4);
  EXPECT_TRUE(cell == QString::fromStdString(Msg(S_Communication_OK)) ||
              cell == QString::fromStdString(Msg(S_Communication_Ero)))
      << cell.toStdString();
}

// Every chip of the catalogue selected in the English window: its adapter's name, its zones, its
// configuration items and whatever else the window shows of it are English, and every file of a
// language the catalogue names for it is there in both languages.
TEST_F(EnglishForms, EveryChipOfTheCatalogueShowsInEnglish) {
  w->MenuItem("enVersion")->trigger();
  ASSERT_EQ(LanguageCode(), 69);
  testing::ModalWatch notices;  // the adapter notices and pin-outs some chips show when selected
  int adapters = 0;
  for (const catalog::ChipSource& c : catalog::testing::DefaultCatalogChips("B3K")) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(w->SelectChip(c.maker, c.name), 1);
    testing::Pump();
    std::vector<std::string> faults = testing::ChineseTexts(*w);
    for (const std::string& d : DrawnTexts()) faults.push_back(d);
    EXPECT_TRUE(faults.empty()) << Lines(faults);
    const std::string& adapter = w->State().ChipOptions.AdapterName;
    if (!adapter.empty()) {
      ++adapters;
      EXPECT_TRUE(Named<QLabel>(*w, "lblAdapter")->text().endsWith(QString::fromStdString(AdapterName(adapter))));
    }
    if (const CBasicInfo& chip = *w->pBasicInfo(); chip.HasConfigFile) {
      for (const char* language : {"Cfg/CHS/", "Cfg/ENU/"})
        EXPECT_TRUE(ExistingProgramPath(language + chip.ConfigFile)) << language << chip.ConfigFile;
    }
  }
  EXPECT_GE(adapters, 1);
}

// Started in English (an English environment), the window comes up English without the menu,
// with the language menu's tick on English; the Chinese entry switches as ever.
TEST(StartLanguage, AWindowStartedInEnglishIsEnglishFromTheStart) {
  MainWindowRig rig;
  rig.english = true;
  TfrmMain& w = rig.Start();
  ASSERT_EQ(w.SelectChip("ATMEL", "AT89S52"), 1);
  testing::Pump();
  EXPECT_EQ(LanguageCode(), 69);
  EXPECT_TRUE(w.MenuItem("enVersion")->isChecked());
  EXPECT_FALSE(w.MenuItem("cnsVersion")->isChecked());
  const std::vector<std::string> faults = testing::ChineseTexts(w);
  EXPECT_TRUE(faults.empty()) << Lines(faults);
  EXPECT_EQ(testing::HexView(w).Buffer().GetTitle(0).front(), "Code");
  EXPECT_EQ(w.State().Folders.CfgFolder, "Cfg\\ENU\\");
  w.MenuItem("cnsVersion")->trigger();
  EXPECT_EQ(LanguageCode(), 67);
  EXPECT_EQ(testing::HexView(w).Buffer().GetTitle(0).front(), "代码区");
}

// A blank check and a verify that find a difference, run to the end on the simulated programmer:
// the red line that says what failed and the result window name the zone in the language of the
// zone tab.
TEST_F(EnglishForms, FailedBlankCheckAndVerifyNameTheZoneInTheLanguageShown) {
  rig.unit().UpdateState([](sim::UnitState& s) { s.socket.zones[0].memory.Set(0, 0x46); });
  struct Language {
    const char* item;
    const char* zone;
    const char* shot;
  } languages[] = {{"cnsVersion", "代码区", "zh"}, {"enVersion", "Code", "en"}};
  for (const Language& l : languages) {
    w->MenuItem(l.item)->trigger();
    testing::Pump();
    const std::string zone = l.zone;
    ASSERT_EQ(testing::HexView(*w).Buffer().GetTitle(0).front(), zone) << "the tab";
    struct Run {
      const char* command;
      std::string line;
    } runs[] = {{"menuBlank", Msg(S_NotBlank) + zone + "(0x00000000: 0x46)"},
                {"menuVerify", Msg(S_VerifyNotPass) + zone + "(0x00000000: 0x46/ 0xFF)"}};
    for (const Run& run : runs) {
      SCOPED_TRACE(std::string(run.command) + " " + l.shot);
      const std::string shot = std::string("zone-name-") + run.command + "-" + l.shot;
      std::string line;
      QString report;
      bool reported = false;
      std::vector<std::pair<QString, QPixmap>> pictures;
      WindowWatch dialog("frmRead", [&](QWidget& form) {
        Named<QCheckBox>(form, "ckbOverResult")->setChecked(true);
        WindowWatch result("frmResult", [&](QWidget& window) {
          reported = true;
          report = Named<QPlainTextEdit>(window, "txtResult")->toPlainText();
          pictures.emplace_back(window.windowTitle(), window.grab());
          CloseForm(window);
        });
        Named<QPushButton>(form, "BtnRead")->click();
        const StatusLineModel& lines = Named<THintBar>(form, "HintBar1")->History();
        if (lines.Count() > 0) line = lines.At(lines.Count() - 1).text;
        pictures.emplace(pictures.begin(), form.windowTitle(), form.grab());
        CloseForm(form);
      });
      Walk walk{rig, *w};
      Menu(run.command)(walk);
      testing::Pump();
      ASSERT_TRUE(dialog.done());
      EXPECT_TRUE(reported);
      testing::SaveWindowsShot(pictures, shot);
      EXPECT_NE(line.find(run.line), std::string::npos) << line;
      EXPECT_TRUE(report.contains(QString::fromStdString(" =============== " + zone + " =============== ")))
          << report.toStdString();
      if (l.zone == std::string("Code")) {
        EXPECT_FALSE(testing::HoldsChinese(QString::fromStdString(line))) << line;
        EXPECT_FALSE(testing::HoldsChinese(report)) << report.toStdString();
      }
    }
  }
}

// The reason a read did not start shows whole on Ravelin's status line, in either language: the
// programmer held by another program, or gone while another one is still attached.
TEST(ChipPluginsLine, TheReasonAReadDidNotStartShowsWhole) {
  for (const bool english : {false, true}) {
    MainWindowRig rig({sim::UnitConfig{}, sim::UnitConfig{}});
    rig.english = english;
    TfrmMain& w = rig.Start();
    rig.unit().UpdateState([](sim::UnitState& s) { s.socketMode = sim::SocketMode::Match; });
    ASSERT_EQ(w.SelectChip("NXP", "P89V51RD2"), 1);
    w.Workspace().state.Settings.PinsCheck = false;
    linkvane::SimLinkvane vaultdesk(rig.sim, rig.locks);
    vaultdesk.SetHolderName("vaultdesk");
    const struct {
      const char* what;
      std::function<void()> stop, restore;
      std::string why;
    } reasons[] = {
        {"held",
         [&] {
           w.pBasicComm()->ReleaseProgrammer();
           ASSERT_EQ(vaultdesk.OpenDevice(0), 1);
         },
         [&] { vaultdesk.Destroy(); }, ProgrammerInUseText("vaultdesk")},
        {"gone", [&] { rig.unit().Unplug(); }, [&] { rig.unit().Replug(); }, Txt(T_ProgrammerGone)},
    };
    for (const auto& reason : reasons) {
      const std::string name = std::string("ravelin-") + reason.what + (english ? "-en" : "-zh");
      SCOPED_TRACE(name);
      auto dialog = testing::ModalAnswer::For<QDialog>([&](QDialog& d) {
        reason.stop();
        auto* read = d.findChild<QPushButton*>("btnRead");
        ASSERT_NE(read, nullptr);
        read->click();
        // The plug-in's line, built from the same controls as the program's.
        auto* line = dynamic_cast<THintBar*>(d.findChild<QWidget*>("HintBar1"));
        ASSERT_NE(line, nullptr);
        const QString shown = line->strDisplay();
        EXPECT_EQ(shown.toStdString(), CategoryLine(kCategoryError, " " + reason.why));
        // The rows the reason takes at the line's width, and the rows the line has for it.
        THintBar probe;
        probe.resize(line->width(), line->height());
        probe.SetRows(16);
        EXPECT_LE(static_cast<int>(probe.MessageRows(shown).size()), line->Rows());
        testing::SaveFormShot(d, name);
        d.close();
      });
      EXPECT_TRUE(w.Operations().Run(OperationCommand::Read));
      EXPECT_EQ(dialog->answered(), 1);
      reason.restore();
      ASSERT_EQ(w.pBasicComm()->Resync(), ec::Ok);
    }
    if (english) w.MenuItem("cnsVersion")->trigger();
  }
}

}  // namespace
}  // namespace fb
