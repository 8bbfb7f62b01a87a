// Configuration words in the main window on the simulated programmer: binding a chip's
// configuration file, the configuration form over zone 3 both ways, the calibration refusal, the
// plug-ins of a form, the LPC900 dialogs, and a run that programs a ticked configuration item in
// its phase.

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <filesystem>
#include <fstream>

#include "base/messages.h"
#include "base/paths.h"
#include "base/testing/test_folder.h"
#include "fusebay/chiptools/lpc900/ui/frm_config900.h"
#include "fusebay/chiptools/lpc900/ui/frm_read900.h"
#include "fusebay/chiptools/lpc900/ui/frm_verify900.h"
#include "fusebay/buffer/ui/another_edit.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/controls/ui/explore_list.h"
#include "fusebay/controls/ui/explorer.h"
#include "fusebay/controls/ui/tests/render_support.h"
#include "fusebay/mainwindow/ui/config_words_ui.h"
#include "fusebay/mainwindow/ui/features/config_words.h"
#include "fusebay/mainwindow/ui/features/explorer_pane.h"
#include "fusebay/mainwindow/ui/features/window_frame.h"
#include "fusebay/common/operation_codes.h"
#include "fusebay/link/hcs301_serial.h"
#include "fusebay/operations/operation_list.h"
#include "fusebay/operations/ui/tests/program_dialog_rig.h"
#include "fusebay/operations/ui/frm_hcs301.h"
#include "platform/setform/ui/frm_setform.h"

namespace fb {
namespace {

using setform::TfrmSetform;
using testing::Bytes;
using testing::ConfigPaneLines;
using testing::LastLine;
using testing::ProgramRig;

// Acts on each configuration form (or plug-in form) as it is shown, one action per showing.
class FormScript {
 public:
  using Act = std::function<void(QWidget&)>;
  explicit FormScript(std::deque<Act> acts) : acts_(std::move(acts)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == last_ || acts_.empty()) return;
      last_ = modal;
      Act act = std::move(acts_.front());
      acts_.pop_front();
      ++shown_;
      // Run outside this timer's slot, so that the timer keeps firing in the modal loops the act
      // opens (a plug-in's form over the configuration form).
      QTimer::singleShot(0, modal, [act = std::move(act), modal] { act(*modal); });
    });
    timer_.start(0);
  }
  int shown() const { return shown_; }
  bool done() const { return acts_.empty(); }

 private:
  std::deque<Act> acts_;
  QTimer timer_;
  QPointer<QWidget> last_;
  int shown_ = 0;
};

template <typename T>
T* Find(QWidget& w, const char* name) {
  T* c = w.findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}
void Click(QWidget& w, const char* name) {
  if (auto* b = Find<QPushButton>(w, name)) b->click();
}
void Type(QWidget& w, const char* name, const char* text) {
  auto* e = Find<QLineEdit>(w, name);
  e->setText(text);
  emit e->editingFinished();
}

class ConfigWordsTest : public ::testing::Test {
 protected:
  TfrmMain& Start(const char* maker, const char* chip, int pins) { return r.Start(maker, chip, pins); }
  TConfigWords& Words() { return r.main().Configuration().Words(); }
  Bytes Zone(int z) { return r.BufferZone(z); }
  int Asked(MsgId id) {
    int n = 0;
    for (const auto& a : r.rig.prompt.asked) n += a.text == Msg(id);
    return n;
  }

  ProgramRig r;
};

Bytes PicDefaults() {
  Bytes b;
  for (int i = 0; i < 8; ++i) b.insert(b.end(), {0x3F, 0xFF});  // words, high byte first
  return b;
}

TEST_F(ConfigWordsTest, ChipSelectionBindsTheFormAndLoadsItsDefaults) {
  TfrmMain& w = Start("MICROCHIP", "PIC16F628A", 18);
  ASSERT_TRUE(Words().Setform().HasForm());
  EXPECT_EQ(w.State().Folders.CfgFolder, "Cfg\\CHS\\");
  EXPECT_FALSE(Words().ConfigFileIsCf());
  EXPECT_EQ(Zone(3), PicDefaults());
  EXPECT_EQ(w.State().ConfigDefaults.ConfigDefaultData, PicDefaults());
  const auto items = Words().ConfigItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text, "ID字");
  EXPECT_TRUE(items[0].shown);
  EXPECT_FALSE(items[1].shown) << "the device ID is read, never programmed";
  EXPECT_EQ(items[2].Tag(), ConfigItemTag(0xE, 2));
  EXPECT_NE(Words().GetConfigString().find("配置字(E-2)<111>:振荡器=RC 振荡器接RA7，RA6输出CLKOUT;"), std::string::npos);
  EXPECT_FALSE(testing::Named<QToolButton>(w, "BtnConfig")->isHidden());
  EXPECT_TRUE(testing::Named<QToolButton>(w, "BtnConfig")->isEnabled());

  // A chip without a configuration file leaves the form alone and offers no items.
  ASSERT_EQ(w.SelectChip("WINBOND", "W25Q64JV"), 1);
  EXPECT_TRUE(Words().ConfigItems().empty());
  EXPECT_TRUE(testing::Named<QToolButton>(w, "BtnConfig")->isHidden());
}

TEST_F(ConfigWordsTest, FormEditsZoneThreeAndTheTextFollows) {
  TfrmMain& w = Start("MICROCHIP", "PIC16F628A", 18);
  FormScript script({[](QWidget& f) {
    EXPECT_EQ(f.objectName(), "frmSetform");
    Find<QComboBox>(f, "cmbField2_0")->setCurrentIndex(1);  // XT
    Find<QComboBox>(f, "cmbField2_1")->setCurrentIndex(0);  // watchdog off
    f.resize(520, 560);
    testing::SaveScreenshot(testing::Render(f), "config_form_pic16f628a");
    Click(f, "BtnOK");
  }});
  testing::Named<QToolButton>(w, "BtnConfig")->click();
  EXPECT_EQ(script.shown(), 1);
  Bytes expected = PicDefaults();
  expected[15] = 0xE9;  // 0x3FFF with XT (bits 4, 1, 0 at 0, 0, 1) and the watchdog bit clear
  EXPECT_EQ(Zone(3), expected);
  EXPECT_NE(Words().GetConfigString().find("振荡器=XT 晶振;看门狗=关闭;"), std::string::npos);

  // A change of the buffer goes to the form at once.
  const std::uint8_t word[2] = {0x3F, 0xEE};
  ASSERT_TRUE(testing::HexView(w).Buffer().SetData(3, 14, 2, word, false));
  EXPECT_NE(Words().GetConfigString().find("振荡器=HS 晶振;看门狗=开启;"), std::string::npos);
  // The menu entry and Ctrl+G are the same command.
  FormScript cancel({[](QWidget& f) { Click(f, "BtnCancel"); }, [](QWidget& f) { Click(f, "BtnCancel"); }});
  w.MenuItem("menuConfig")->trigger();
  EXPECT_EQ(w.MenuItem("menuConfig")->shortcut(), QKeySequence("Ctrl+G"));
  EXPECT_EQ(cancel.shown(), 1);
  EXPECT_EQ(Zone(3)[15], 0xEE);
}

// The zone written while the form is shown (as a plug-in's write does): the form takes the new
// image and answers for its text from inside its own showing.
TEST_F(ConfigWordsTest, NestedHandBackWhileTheFormIsShown) {
  TfrmMain& w = Start("MICROCHIP", "PIC16F628A", 18);
  std::string nestedText;
  FormScript script({[&](QWidget& f) {
    const std::uint8_t word[2] = {0x3F, 0xEC};
    EXPECT_TRUE(testing::HexView(w).Buffer().SetData(3, 14, 2, word, false));
    EXPECT_EQ(Find<QComboBox>(f, "cmbField2_0")->currentIndex(), 0) << "LP: the form shows the new image";
    nestedText = Words().GetConfigString();
    Click(f, "BtnOK");
  }});
  testing::Named<QToolButton>(w, "BtnConfig")->click();
  EXPECT_NE(nestedText.find("振荡器=LP 晶振;"), std::string::npos);
  EXPECT_EQ(Zone(3)[15], 0xEC);
}

TEST_F(ConfigWordsTest, CalibrationOutsideZeroToThreeIsRefusedAndCancelKeepsTheZone) {
  TfrmMain& w = Start("FUSEBAY", "FB8C05", 8);
  EXPECT_EQ(Zone(3)[3], 0);
  FormScript script({
      [](QWidget& f) {
        Type(f, "edField1_0", "5");
        Click(f, "BtnOK");
      },
      [](QWidget& f) {
        EXPECT_EQ(Find<QLineEdit>(f, "edField1_0")->text(), "05") << "the form comes back with the refused step";
        Click(f, "BtnCancel");
      },
  });
  testing::Named<QToolButton>(w, "BtnConfig")->click();
  EXPECT_EQ(script.shown(), 2);
  EXPECT_EQ(Asked(S_CalibrationHint), 1);
  EXPECT_EQ(Zone(3)[3], 0) << "a refused step never reaches the buffer";
  EXPECT_NE(Words().GetConfigString().find("校准档位=0x00;"), std::string::npos) << "the form follows the buffer";

  FormScript valid({[](QWidget& f) {
    Type(f, "edField1_0", "3");
    Click(f, "BtnOK");
  }});
  testing::Named<QToolButton>(w, "BtnConfig")->click();
  EXPECT_EQ(Zone(3)[3], 3);
  EXPECT_EQ(Asked(S_CalibrationHint), 1);
}

TEST_F(ConfigWordsTest, LockedBufferIsOfferedForEditingAndProtectModeOnlyShows) {
  TfrmMain& w = Start("MICROCHIP", "PIC16F628A", 18);
  testing::HexView(w).SetReadOnly(true);
  // No: the buffer would drop what the form sets, so the form only shows it.
  r.rig.prompt.answers = {PromptAnswer::No};
  FormScript kept({[](QWidget& f) {
    EXPECT_TRUE(Find<QPushButton>(f, "BtnOK")->isHidden());
    EXPECT_FALSE(Find<QComboBox>(f, "cmbField2_0")->isEnabled());
    Click(f, "BtnCancel");
  }});
  testing::Named<QToolButton>(w, "BtnConfig")->click();
  EXPECT_EQ(Asked(S_BuffLockedHint), 1);
  EXPECT_EQ(kept.shown(), 1);
  EXPECT_EQ(Zone(3), PicDefaults());

  r.rig.prompt.answers = {PromptAnswer::Yes};
  FormScript taken({[](QWidget& f) {
    Find<QComboBox>(f, "cmbField2_0")->setCurrentIndex(0);
    Click(f, "BtnOK");
  }});
  testing::Named<QToolButton>(w, "BtnConfig")->click();
  EXPECT_FALSE(testing::HexView(w).GetReadOnly());
  EXPECT_EQ(Zone(3)[15], 0xEC);  // LP: bits 4, 1 and 0 clear

  w.State().ProjectState.ProtectMode = true;
  testing::HexView(w).SetReadOnly(true);
  FormScript shown({[](QWidget& f) {
    EXPECT_TRUE(Find<QPushButton>(f, "BtnOK")->isHidden());
    EXPECT_FALSE(Find<QComboBox>(f, "cmbField2_0")->isEnabled());
    Click(f, "BtnCancel");
  }});
  testing::Named<QToolButton>(w, "BtnConfig")->click();
  EXPECT_EQ(Asked(S_BuffLockedHint), 2) << "no question in protect mode";
  EXPECT_EQ(shown.shown(), 1);
}

TEST_F(ConfigWordsTest, RawFormShowsBytes) {
  TfrmMain& w = Start("ATMEL", "AT89S52", 40);
  EXPECT_TRUE(Words().ConfigFileIsCf());
  FormScript script({[](QWidget& f) {
    EXPECT_EQ(f.findChild<QComboBox*>(), nullptr);
    Type(f, "edItem0", "FC");
    Click(f, "BtnOK");
  }});
  testing::Named<QToolButton>(w, "BtnConfig")->click();
  EXPECT_EQ(Zone(3)[0], 0xFC);
  EXPECT_NE(Words().GetConfigString().find("加密模式=禁止校验;"), std::string::npos);
}

TEST_F(ConfigWordsTest, CorvaneSetsTheSerialCodeInZoneOne) {
  TfrmMain& w = Start("NXP", "P89LV51RD2", 40);
  Bytes code(33, 0);
  code[0] = 1;
  for (int i = 1; i <= 32; ++i) code[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE(testing::HexView(w).Buffer().SetData(1, 0x1F00, 33, code.data(), false));
  FormScript script({
      [](QWidget& f) {
        auto* plugin = Find<QPushButton>(f, "btnPlugin0");
        EXPECT_EQ(plugin->text(), "序列码");
        EXPECT_EQ(plugin->toolTip(), "设置/清除序列码");
        plugin->click();
        EXPECT_EQ(Find<QLabel>(f, "lblStatus")->text(), "插件数据已写入缓冲区。");
        Click(f, "BtnCancel");
      },
      [](QWidget& corvane) {
        EXPECT_EQ(corvane.objectName(), "frmCorvane");
        Click(corvane, "BtnOK");
      },
  });
  testing::Named<QToolButton>(w, "BtnConfig")->click();
  EXPECT_EQ(script.shown(), 2);
  const Bytes zone1 = Zone(1);
  EXPECT_EQ(zone1[0x1F00], 32) << "the count of a confirmed code";
  EXPECT_EQ(Bytes(zone1.begin() + 0x1F01, zone1.begin() + 0x1F21), Bytes(code.begin() + 1, code.end()));
  EXPECT_EQ(zone1[0x1F21], 0xFF) << "nothing past the block";
}

TEST_F(ConfigWordsTest, TarnwickProtectsTheCodeZoneWord) {
  TfrmMain& w = Start("NXP", "LPC2103", 48);
  FormScript script({
      [](QWidget& f) {
        Find<QPushButton>(f, "btnPlugin0")->click();
        Click(f, "BtnOK");
      },
      [](QWidget& tarnwick) { Click(tarnwick, "BtnOK"); },
  });
  testing::Named<QToolButton>(w, "BtnConfig")->click();
  const Bytes zone0 = Zone(0);
  EXPECT_EQ(Bytes(zone0.begin() + 0x1FC, zone0.begin() + 0x200), (Bytes{0x21, 0x43, 0x65, 0x87}));
  EXPECT_EQ(zone0[0x200], 0xFF) << "the plug-in's fifth byte stays in the plug-in";
  EXPECT_EQ(zone0[0x1FB], 0xFF);
}

// A run with the option byte's box ticked programs it after the operation list (its phase 1): the
// chip's byte is still blank while the list verifies the code; the unticked items stay blank.
TEST_F(ConfigWordsTest, TickedItemIsProgrammedInItsPhase) {
  TfrmMain& w = Start("FUSEBAY", "FB8C05", 8);
  r.FillBuffer(5);
  const std::uint8_t option = 0xA5;
  ASSERT_TRUE(testing::HexView(w).Buffer().SetData(3, 0, 1, &option, false));
  std::vector<Bytes> whileVerifying;
  TfrmProgram* dialog = nullptr;
  const auto pump = w.Context().pump;
  w.Context().pump = [&] {
    if (dialog && LastLine(*dialog).find(Msg(S_Verifying)) != std::string::npos)
      whileVerifying.push_back(r.SocketZone(3, 8));
    if (pump) pump();
  };
  const bool shown = r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    dialog = &d;
    EXPECT_EQ(ui.ckbParameter1->text(), "选项字节");
    EXPECT_EQ(ui.ckbParameter1->property("Tag").toUInt(), ConfigItemTag(0, 1));
    EXPECT_EQ(ui.ckbParameter1->property("Hint").toString(), "111");
    EXPECT_EQ(ui.ckbParameter3->text(), "用户ID");
    ui.ckbParameter1->setChecked(true);
    ui.ckbParameter2->setChecked(false);
    ui.ckbParameter3->setChecked(false);
    ui.BtnProgram->click();
    EXPECT_TRUE(LastLine(d).starts_with(CategoryLine(kCategorySuccess, Msg(S_Time)))) << LastLine(d);
    dialog = nullptr;
    ui.BtnCancel->click();
  });
  w.Context().pump = pump;
  ASSERT_TRUE(shown);
  EXPECT_EQ(r.SocketZone(3, 8), (Bytes{0xA5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  ASSERT_FALSE(whileVerifying.empty());
  EXPECT_EQ(whileVerifying.front()[0], 0xFF) << "not yet programmed while the list ran";
}

// Secrets and other strings of bytes go to the chip in the order they are typed, with or without
// blanks; numbers stay numbers; a value the form cannot take is said on the form and never lost
// silently.
TEST_F(ConfigWordsTest, StringsOfBytesReachTheChipInTheOrderTyped) {
  TfrmMain& w = Start("MAXIM", "DS28E01", 6);
  const Bytes secret = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  FormScript script({[](QWidget& f) {
    Type(f, "edItem0", "0102030405060708");
    Type(f, "edItem1", "1122334455667788 99AABBCCDDEEFF00 0102030405060708");
    Type(f, "edItem1", "11 22 33");  // refused: the registers are 24 bytes
    EXPECT_NE(Find<QLabel>(f, "lblStatus")->text().indexOf("寄存器"), -1) << "said on the form";
    Click(f, "BtnOK");
    EXPECT_TRUE(f.isVisible()) << "OK waits for the refused value";
    Type(f, "edItem1", "1122334455667788 99AABBCCDDEEFF00 0102030405060708");
    Click(f, "BtnOK");
  }});
  testing::Named<QToolButton>(w, "BtnConfig")->click();
  ASSERT_TRUE(script.done());
  const Bytes zone3 = Zone(3);
  EXPECT_EQ(Bytes(zone3.begin(), zone3.begin() + 8), secret);
  EXPECT_EQ(Bytes(zone3.begin() + 8, zone3.begin() + 11), (Bytes{0x11, 0x22, 0x33}));
  EXPECT_EQ(ConfigPaneLines(w).find("01 02 03"), std::string::npos) << "the secret stays out of the pane";
  w.State().OperationList.fill(kOperationListEnd);
  w.State().OperationList[0] = opProgram;
  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    ui.BtnProgram->click();
    EXPECT_TRUE(LastLine(d).starts_with(CategoryLine(kCategorySuccess, Msg(S_Time)))) << LastLine(d);
    ui.BtnCancel->click();
  }));
  EXPECT_EQ(r.unit().State().socket.secret, secret) << "the chip signs with the secret as typed";

  // A number of a form whose bytes run low first stays the number typed; the EEPROM's three
  // security bytes are bytes.
  ASSERT_EQ(w.SelectChip("NXP", "P89V51RD2"), 1);
  FormScript rd2({[](QWidget& f) {
    Type(f, "edItem2", "112233");
    EXPECT_EQ(Find<QLineEdit>(f, "edItem2")->text(), "11 22 33");
    Click(f, "BtnOK");
  }});
  testing::Named<QToolButton>(w, "BtnConfig")->click();
  const Bytes rd2Zone3 = Zone(3);
  EXPECT_EQ(Bytes(rd2Zone3.begin() + 2, rd2Zone3.begin() + 5), (Bytes{0x11, 0x22, 0x33}));
  EXPECT_NE(ConfigPaneLines(w).find("11 22 33"), std::string::npos) << ConfigPaneLines(w);
}

// The form offers no way to lock the A25L016's one-time-programmable sector: no choice of any of
// its fields clears the lock bit, and neither does OK.
TEST_F(ConfigWordsTest, TheA25l016FormNeverLocksItsOtpSector) {
  for (const bool english : {false, true}) {
    ProgramRig rig;
    rig.rig.english = english;
    struct Chinese {
      ~Chinese() { (void)UseProgramLanguage(false); }
    } chinese;
    TfrmMain& w = rig.Start("AMIC", "A25L016", 8);
    int choices = 0;
    FormScript script({[&](QWidget& f) {
      auto& form = static_cast<TfrmSetform&>(f);
      for (QComboBox* combo : f.findChildren<QComboBox*>()) {
        for (int i = 0; i < combo->count(); ++i) {
          combo->setCurrentIndex(i);
          ++choices;
          EXPECT_EQ(form.Image()[1] & 1, 1) << combo->objectName().toStdString() << " " << combo->itemText(i).toStdString();
        }
      }
      Click(f, "BtnOK");
    }});
    testing::Named<QToolButton>(w, "BtnConfig")->click();
    EXPECT_GE(choices, 2);
    EXPECT_EQ(rig.BufferZone(3)[1] & 1, 1);
    EXPECT_EQ(ConfigPaneLines(w).find("OTP"), std::string::npos) << ConfigPaneLines(w);
  }
}

// The HCS301's serial number shows in the pane as set in the HCS301 dialog, whichever word comes
// first, and zone 3 holds it in its words, high byte first, as it holds what the form takes.
TEST_F(ConfigWordsTest, TheHcs301SerialNumberShowsAsTyped) {
  TfrmMain& w = Start("MICROCHIP", "HCS301", 8);
  Hcs301SettingsGroup& hcs = w.State().Hcs301Settings;
  for (const bool lowestFirst : {true, false}) {
    SCOPED_TRACE(lowestFirst ? "lowest byte first" : "highest byte first");
    hcs = Hcs301SettingsGroup{};
    // The dialog opens when the box is ticked, or as its remembered tick is restored.
    auto settings = testing::ModalAnswer::For<TfrmHCS301>([lowestFirst](TfrmHCS301& s) {
      testing::Named<QLineEdit>(s, "Edit2")->setText("2");
      testing::Named<QLineEdit>(s, "Edit3")->setText("1234");
      testing::Named<QRadioButton>(s, "RadioButton1")->click();
      testing::Named<QCheckBox>(s, "CheckBox1")->setChecked(lowestFirst);
      testing::Named<QPushButton>(s, "Button1")->click();
    });
    ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
      const testing::ProgramControls ui(d);
      if (!hcs.Hcs301On) {
        ui.ckbINC->setChecked(false);
        ui.ckbINC->click();
      }
      ui.BtnCancel->click();
    }));
    EXPECT_EQ(settings->answered(), 1);
    ASSERT_TRUE(hcs.Hcs301On);
    const Bytes zone3 = Zone(3);
    const Bytes serial = lowestFirst ? Bytes{0x12, 0x34, 0x00, 0x00} : Bytes{0x00, 0x00, 0x12, 0x34};
    EXPECT_EQ(Bytes(zone3.begin() + 12, zone3.begin() + 16), serial);
    EXPECT_NE(ConfigPaneLines(w).find("序列号\n0x00001234"), std::string::npos) << ConfigPaneLines(w);

    // Typed on the form, the same numbers land in the same words.
    ASSERT_TRUE(testing::HexView(w).Buffer().SetData(3, 8, 8, Bytes(8, 0).data(), true));
    FormScript form({[](QWidget& f) {
      EXPECT_EQ(Find<QLineEdit>(f, "edItem3")->text(), "00000000");
      Type(f, "edItem2", "1234");
      Type(f, "edItem3", "00001234");
      Click(f, "BtnOK");
    }});
    testing::Named<QToolButton>(w, "BtnConfig")->click();
    EXPECT_EQ(form.shown(), 1);
    const Bytes typed = Zone(3);
    EXPECT_EQ(Bytes(typed.begin() + 8, typed.begin() + 10), (Bytes{0x12, 0x34})) << "the synchronous counter";
    EXPECT_EQ(Bytes(typed.begin() + 12, typed.begin() + 16), serial);
  }
}

// After a language switch the pane (and the form) show what the buffer holds, not the form's
// defaults: the language is switched from the menu, as the user does.
TEST_F(ConfigWordsTest, ThePaneShowsTheBufferAfterALanguageSwitch) {
  struct Chinese {
    ~Chinese() { (void)UseProgramLanguage(false); }
  } restore;
  TfrmMain& w = Start("NXP", "P89LPC9102", 20);
  const Bytes config = {0xC3, 0x00, 0x1E, 0x00, 0x00, 0x04, 0x00, 0x02};
  ASSERT_TRUE(testing::HexView(w).Buffer().SetData(3, 0, 8, config.data(), false));
  const std::string chinese = ConfigPaneLines(w);
  ASSERT_NE(chinese.find("UCFG1=0xC3"), std::string::npos) << chinese;
  w.MenuItem("enVersion")->trigger();
  EXPECT_NE(ConfigPaneLines(w).find("UCFG1=0xC3"), std::string::npos) << ConfigPaneLines(w);
  EXPECT_NE(ConfigPaneLines(w).find("Boot vector=0x1E"), std::string::npos) << ConfigPaneLines(w);
  EXPECT_NE(ConfigPaneLines(w).find("00 04 00 02"), std::string::npos) << ConfigPaneLines(w);
  EXPECT_EQ(Zone(3), config);
  w.MenuItem("cnsVersion")->trigger();
  EXPECT_EQ(ConfigPaneLines(w), chinese);

  ASSERT_EQ(w.SelectChip("MICROCHIP", "HCS301"), 1);
  Hcs301SettingsGroup& hcs = w.State().Hcs301Settings;
  hcs.Hcs301Data = 0x1234;
  hcs.Hcs301Len = 2;
  hcs.Hcs301Up = true;
  ASSERT_TRUE(StartHcs301Counter(hcs, testing::HexView(w).Buffer(), 2));
  w.MenuItem("enVersion")->trigger();
  EXPECT_NE(ConfigPaneLines(w).find("Serial number\n0x00001234"), std::string::npos) << ConfigPaneLines(w);
  FormScript form({[](QWidget& f) {
    EXPECT_EQ(Find<QLineEdit>(f, "edItem3")->text(), "00001234") << "the form too";
    Click(f, "BtnCancel");
  }});
  testing::Named<QToolButton>(w, "BtnConfig")->click();
  EXPECT_EQ(form.shown(), 1);
}

// The configuration words over a chip record of the test's own, without a main window.
struct BareWords {
  CBasicInfo chip;
  CZoneBuffer buffer;
  MainState state;
  testing::ScriptedPrompt prompt;
  AppContext app;
  std::unique_ptr<TConfigWords> words;

  BareWords() {
    app.state = &state;
    app.options = &state;
    app.prompt = &prompt;
    ConfigWordsHost host;
    host.app = &app;
    host.chip = [this] { return &chip; };
    host.buffer = &buffer;
    words = std::make_unique<TConfigWords>(std::move(host));
  }
};

// The LPC900 family uses its own dialogs, chosen by the sub-family; the window's LPC900 tools
// register them.
TEST(ConfigWordsLpc900, DialogByTheChipsSubFamily) {
  BareWords bare;
  CBasicInfo& chip = bare.chip;
  chip.Family = "P89LPC9xx";
  chip.ChipName = "P89LPC9351";
  chip.UpdateRules();
  TConfigWords& words = *bare.words;
  words.BtnConfigClick();  // no dialog registered: nothing happens

  int toldFamily = -1;
  int shown = 0;
  words.RegisterLpc900Dialog(Lpc900ConfigDialog::Lpc9151, [&](QWidget* parent, int family) {
    toldFamily = family;
    auto d = std::make_unique<QDialog>(parent);
    QTimer::singleShot(0, d.get(), [&shown, dialog = d.get()] {
      ++shown;
      dialog->reject();
    });
    return d;
  });
  words.BtnConfigClick();
  EXPECT_EQ(toldFamily, 2);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(words.Lpc900Dialog(), nullptr) << "deleted after it closed";
}


// A chip whose form is missing or unreadable unbinds the form of the chip before it: no pane
// lines and no program items of another chip.
TEST(ConfigWordsForms, AMissingOrUnreadableFormUnbindsThePreviousChips) {
  const auto home = testing::FreshTestFolder("cfg-home");
  for (const char* language : {"CHS", "ENU"}) {
    const auto folder = home / "Cfg" / language;
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(ProgramFolder() / "Cfg" / language / "AT89S5x.cf", folder / "AT89S5x.cf");
    std::ofstream(folder / "Broken.cfg") << "fbcfg 1\nimage 0\n";
  }
  SetProgramFolderForTesting(home);
  struct Restore {
    ~Restore() { SetProgramFolderForTesting(""); }
  } restore;
  BareWords bare;
  bare.chip.HasConfigFile = true;
  bare.chip.Zone[3].Present = true;
  bare.chip.Zone[3].Size = 1;
  TConfigWords& words = *bare.words;
  for (const char* file : {"Missing.cfg", "Broken.cfg"}) {
    bare.chip.ConfigFile = "AT89S5x.cf";
    ASSERT_TRUE(words.BindSetform());
    ASSERT_EQ(words.ConfigItems().size(), 1u);
    bare.chip.ConfigFile = file;
    (void)words.BindSetform();
    EXPECT_FALSE(words.Setform().HasForm()) << file;
    EXPECT_EQ(words.GetConfigString(), "") << file;
    EXPECT_TRUE(words.ConfigItems().empty()) << file;
  }
}

// A configuration word typed into the buffer and undone: the pane, the checksum label and the form
// show the word the buffer holds again, and the form's OK writes that one, not the typed one.
TEST_F(ConfigWordsTest, UndoneTypingIsWhatThePaneTheLabelAndTheFormShow) {
  TfrmMain& w = Start("MICROCHIP", "PIC16F628A", 18);
  THexEditCtrl& hex = testing::HexView(w);
  auto label = [&] {
    w.Display().FlushCheckSum();
    return testing::Named<QLabel>(w, "lblAddSum")->text().toStdString();
  };
  const std::string pane = ConfigPaneLines(w), sum = label();
  hex.Buffer().SetCaret({3, 14, HS_Hex, 0, true});  // the configuration word, clicked
  hex.setFocus();
  QTest::keyClicks(&hex, "3ff0");
  ASSERT_EQ(Zone(3)[15], 0xF0);
  ASSERT_NE(ConfigPaneLines(w), pane);
  for (int i = 0; i < 4; ++i) w.MenuItem("menuUndo")->trigger();
  ASSERT_EQ(Zone(3), PicDefaults());
  EXPECT_EQ(ConfigPaneLines(w), pane);
  EXPECT_EQ(label(), sum);
  EXPECT_EQ(Words().Setform().Image(), PicDefaults());
  FormScript ok({[](QWidget& f) { Click(f, "BtnOK"); }});
  testing::Named<QToolButton>(w, "BtnConfig")->click();
  EXPECT_EQ(ok.shown(), 1);
  EXPECT_EQ(Zone(3), PicDefaults());
}

// "No" to making the locked buffer editable: the form only shows the buffer's values, so the buffer,
// the form (the next time it shows) and the pane keep them: nothing on screen says the chip gets
// settings the buffer never took.
TEST_F(ConfigWordsTest, AfterNoTheFormAndThePaneShowWhatTheBufferHolds) {
  TfrmMain& w = Start("MICROCHIP", "PIC16F628A", 18);
  const std::string text = Words().GetConfigString();
  const std::string pane = ConfigPaneLines(w);
  ASSERT_NE(pane.find("看门狗=开启"), std::string::npos) << pane;
  testing::HexView(w).SetReadOnly(true);
  r.rig.prompt.answers = {PromptAnswer::No, PromptAnswer::No};
  FormScript refused({
      [](QWidget& f) {
        EXPECT_TRUE(Find<QPushButton>(f, "BtnOK")->isHidden());
        EXPECT_FALSE(Find<QComboBox>(f, "cmbField2_1")->isEnabled());
        Click(f, "BtnCancel");
      },
      [](QWidget& f) {
        EXPECT_EQ(Find<QLineEdit>(f, "edItem0")->text(), "3FFF3FFF3FFF3FFF");
        EXPECT_EQ(Find<QComboBox>(f, "cmbField2_1")->currentText(), "开启");
        Click(f, "BtnCancel");
      },
  });
  testing::Named<QToolButton>(w, "BtnConfig")->click();
  EXPECT_EQ(Zone(3), PicDefaults());
  EXPECT_EQ(Words().Setform().Image(), PicDefaults());
  EXPECT_EQ(Words().GetConfigString(), text);
  EXPECT_EQ(ConfigPaneLines(w), pane);
  testing::Named<QToolButton>(w, "BtnConfig")->click();
  EXPECT_EQ(refused.shown(), 2);
  EXPECT_EQ(Asked(S_BuffLockedHint), 2);
}

// An LPC932A1's configuration as its dialog sets it is what Program writes, the chip reads back
// and the verify command finds equal, in a fresh session and after a chip with a configuration
// form of its own (whose lines and items must not come along), in either language.
TEST(ConfigWordsLpc900, TheDialogsSettingsAreProgrammedWhateverChipCameBefore) {
  struct Case {
    bool afterAt89s52;
    bool english;
    const char* language;
    const char* configItem;
    const char* securityItem;
    const char* foreignItem;  // the AT89S52's, and its field
    const char* foreignLine;
  } cases[] = {
      {false, false, "zh", "配置字节", "芯片加密字", "加密位", "加密模式"},
      {true, true, "en", "Configuration bytes", "Sector security", "Lock bits", "Lock mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    ProgramRig r;
    r.rig.english = c.english;
    struct Chinese {
      ~Chinese() { (void)UseProgramLanguage(false); }
    } chinese;
    TfrmMain& w = c.afterAt89s52 ? r.Start("ATMEL", "AT89S52", 40) : r.Start("NXP", "P89LPC932A1", 20);
    if (c.afterAt89s52) {
      ASSERT_NE(ConfigPaneLines(w).find(c.foreignLine), std::string::npos) << "the AT89S52's form is bound";
      ASSERT_EQ(w.SelectChip("NXP", "P89LPC932A1"), 1);
      r.InsertBlankChip();
      r.Seat(20);
    }
    EXPECT_EQ(ConfigPaneLines(w).find(c.foreignLine), std::string::npos) << ConfigPaneLines(w);

    // WDT enabled, and sector 2 closed to programming.
    auto config = testing::ModalAnswer::For<TfrmLpc900Config>([&](TfrmLpc900Config& d) {
      testing::Named<QRadioButton>(d, "rdbWDTEnable")->click();
      testing::Named<QComboBox>(d, "cbSector")->setCurrentIndex(2);
      testing::Named<QCheckBox>(d, "chkProgram")->click();
      testing::SaveShot(d, std::string("lpc932a1-config-") + c.language);
      testing::Named<QPushButton>(d, "BtnSetting")->click();
    });
    testing::Named<QToolButton>(w, "BtnConfig")->click();
    ASSERT_EQ(config->answered(), 1);
    const Bytes zone3 = r.BufferZone(3);
    ASSERT_EQ(zone3.size(), 12u);
    EXPECT_EQ(zone3[0], 0x80);
    EXPECT_EQ(zone3[4 + 2], 0x02);
    EXPECT_NE(ConfigPaneLines(w).find("UCFG1=0x80"), std::string::npos) << ConfigPaneLines(w);
    std::string pane = ConfigPaneLines(w);
    std::erase(pane, ' ');  // the pane breaks long lines at their blanks
    std::string security = c.securityItem;
    std::erase(security, ' ');
    EXPECT_NE(pane.find(security + "\n0000020000000000"), std::string::npos) << ConfigPaneLines(w);
    testing::SaveShot(w, std::string("lpc932a1-pane-") + c.language);

    const bool shown = r.WithProgramDialog([&](TfrmProgram& d) {
      const testing::ProgramControls ui(d);
      EXPECT_EQ(ui.ckbParameter3->text(), c.configItem);
      EXPECT_EQ(ui.ckbParameter3->property("Tag").toUInt(), ConfigItemTag(0, 4));
      EXPECT_EQ(ui.ckbParameter4->text(), c.securityItem);
      EXPECT_EQ(ui.ckbParameter4->property("Tag").toUInt(), ConfigItemTag(4, 8));
      for (QCheckBox* box : {ui.ckbParameter1, ui.ckbParameter2, ui.ckbParameter3, ui.ckbParameter4})
        EXPECT_NE(box->text(), c.foreignItem);
      testing::SaveShot(d, std::string("lpc932a1-program-") + c.language);
      ui.BtnProgram->click();
      EXPECT_TRUE(LastLine(d).starts_with(CategoryLine(kCategorySuccess, Msg(S_Time)))) << LastLine(d);
      ui.BtnCancel->click();
    });
    ASSERT_TRUE(shown);

    // Read back: the chip answers with what the buffer holds.
    auto read = testing::ModalAnswer::For<TfrmRead900>([&](TfrmRead900& d) {
      testing::Named<QPushButton>(d, "BtnRead")->click();
      EXPECT_EQ(testing::Named<TAnotherEdit>(d, "edUCFG1")->Text(), "80");
      EXPECT_EQ(testing::Named<TAnotherEdit>(d, "edUCFG2")->Text(), "00");
      EXPECT_EQ(testing::Named<TAnotherEdit>(d, "edBootVector")->Text(), "00");
      EXPECT_EQ(testing::Named<TAnotherEdit>(d, "edStatusByte")->Text(), "00");
      EXPECT_EQ(testing::Named<TAnotherEdit>(d, "edSecret")->Text(), "00 00 02 00 00 00 00 00 ");
      d.reject();
    });
    testing::Named<QToolButton>(w, "BtnRead")->click();
    EXPECT_EQ(read->answered(), 1);
    EXPECT_EQ(r.SocketZone(3, 12), zone3);
    // And the verify command finds the chip's configuration bytes equal to the buffer's.
    auto verify = testing::ModalAnswer::For<TfrmVerify900>([&](TfrmVerify900& d) {
      testing::Named<QPushButton>(d, "BtnVerify")->click();
      EXPECT_EQ(testing::Named<TAnotherEdit>(d, "edResultData")->Text(), "Successful!");
      d.reject();
    });
    testing::Named<QToolButton>(w, "BtnVerify")->click();
    EXPECT_EQ(verify->answered(), 1);
  }
}


// The other zone-3 layouts: four sectors, and sixteen whose security bytes go out in two halves.
TEST(ConfigWordsLpc900, EachLayoutsItemsReachTheChip) {
  for (const char* chip : {"P89LPC9102", "P89LPC954"}) {
    SCOPED_TRACE(chip);
    ProgramRig r;
    TfrmMain& w = r.Start("NXP", chip, 20);
    Bytes zone3 = r.BufferZone(3);
    ASSERT_GE(zone3.size(), 8u);
    for (std::size_t i = 0; i < zone3.size(); ++i) zone3[i] = static_cast<std::uint8_t>(i < 4 ? 0x60 + i : i % 8);
    const auto size = static_cast<std::uint32_t>(zone3.size());
    ASSERT_TRUE(testing::HexView(w).Buffer().SetData(3, 0, size, zone3.data(), false));
    const bool shown = r.WithProgramDialog([&](TfrmProgram& d) {
      const testing::ProgramControls ui(d);
      ui.BtnProgram->click();
      EXPECT_TRUE(LastLine(d).starts_with(CategoryLine(kCategorySuccess, Msg(S_Time)))) << LastLine(d);
      ui.BtnCancel->click();
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(r.SocketZone(3, zone3.size()), zone3);
  }
}

}  // namespace
}  // namespace fb
