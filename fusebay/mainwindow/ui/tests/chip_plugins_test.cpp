// The chip plug-ins feature on the simulated programmer with the real libraries: Ravelin's read
// and verify for a chip of the CRC family, and the chip notes after a selection.

#include <QMessageBox>
#include <QPushButton>

#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"
#include "fusebay/mainwindow/ui/features/chip_plugins.h"
#include "fusebay/mainwindow/ui/features/link_binding.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "platform/linkvane/sim_linkvane.h"

namespace fb {
namespace {

using testing::MainWindowRig;

// Acts once on every modal window that shows while it exists.
class PluginWindowActor {
 public:
  explicit PluginWindowActor(std::function<void(QWidget&)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || w->property("fbSeen").toBool()) return;
      w->setProperty("fbSeen", true);
      ++seen;
      act_(*w);
    });
    timer_.start(0);
  }
  int seen = 0;

 private:
  std::function<void(QWidget&)> act_;
  QTimer timer_;
};

QString FieldText(QWidget& d, const char* name) {
  QWidget* w = d.findChild<QWidget*>(name);
  return w ? w->property("Text").toString() : QString("<missing>");
}

void Press(QWidget& d, const char* name) {
  if (auto* b = d.findChild<QPushButton*>(name)) b->click();
  else ADD_FAILURE() << "no button " << name;
}

// The plug-in's status line: the line it shows and its colour.
QString Status(QWidget& d) { return d.findChild<QWidget*>("HintBar1")->property("strDisplay").toString(); }
int StatusColour(QWidget& d) { return d.findChild<QWidget*>("HintBar1")->property("clStringColor").toInt(); }

constexpr int kLightFailed = 2;
constexpr std::array<int, 2> kErrorBuzz = {50, 100};

class ChipPluginsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    w = &rig.Start();
    rig.unit().UpdateState([](sim::UnitState& s) { s.socketMode = sim::SocketMode::Match; });
    ASSERT_EQ(w->SelectChip("NXP", "P89V51RD2"), 1);
    w->Workspace().state.Settings.PinsCheck = false;
    rig.unit().UpdateState([](sim::UnitState& s) {
      const std::uint8_t config[5] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
      s.socket.zones[3].memory.Write(0, config);
    });
  }
  std::vector<std::uint8_t> Zone3() {
    std::vector<std::uint8_t> bytes(5);
    EXPECT_TRUE(w->Workspace().app.zones->GetData(3, 0, 5, bytes.data()));
    return bytes;
  }

  MainWindowRig rig;
  TfrmMain* w = nullptr;
};

TEST_F(ChipPluginsWindow, ReadAndVerifyRunThePlugInsDialogsOnTheChip) {
  {
    PluginWindowActor read([&](QWidget& d) {
      ASSERT_EQ(d.objectName(), "frmRavelinRead");
      EXPECT_TRUE(w->Plugins().RavelinReadActive());
      for (int press = 0; press < 2; ++press) {
        Press(d, "btnRead");
        EXPECT_EQ(FieldText(d, "edChipIdentify"), "15 DD 05 ");
        EXPECT_EQ(FieldText(d, "edUCFG1"), "A1");
        EXPECT_EQ(FieldText(d, "edDP2SEC"), "A5");
        EXPECT_EQ(Status(d), "Success");
      }
      d.close();
    });
    EXPECT_TRUE(w->Operations().Run(OperationCommand::Read));
    EXPECT_EQ(read.seen, 1);
  }
  void* handle = w->Plugins().RavelinHandle();
  ASSERT_NE(handle, nullptr);
  EXPECT_FALSE(w->Plugins().RavelinReadActive());
  EXPECT_EQ(Zone3(), (std::vector<std::uint8_t>{0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
  EXPECT_FALSE(rig.unit().State().chipPowered);

  // The buffer's DP0SEC differs from the chip's: only the configuration row says so, the verify
  // fails (red line, failed light, error sound), and it leaves the buffer's zone 3 alone.
  const std::uint8_t changed = 0x00;
  ASSERT_TRUE(w->Workspace().app.zones->SetData(3, 2, 1, &changed, true));
  PluginWindowActor verify([&](QWidget& d) {
    ASSERT_EQ(d.objectName(), "frmRavelinVerify");
    EXPECT_FALSE(w->Plugins().RavelinReadActive());
    const int buzzes = rig.unit().State().buzzCount;
    Press(d, "Verify");
    EXPECT_EQ(FieldText(d, "edResultCode"), "OK");
    EXPECT_EQ(FieldText(d, "edResultEEPROM3"), "OK");
    EXPECT_EQ(FieldText(d, "edChipConfig"), "A1 A2 A3 A4 A5");
    EXPECT_EQ(FieldText(d, "edBuffConfig"), "A1 A2 00 A4 A5");
    EXPECT_EQ(FieldText(d, "edResultConfig"), "ERROR");
    EXPECT_EQ(Status(d), "Verify Error");
    EXPECT_EQ(StatusColour(d), clRed);
    EXPECT_EQ(rig.unit().State().led, kLightFailed);
    EXPECT_EQ(rig.unit().State().buzzCount, buzzes + 1);
    EXPECT_EQ(rig.unit().State().lastBuzz, kErrorBuzz);
    d.close();
  });
  EXPECT_TRUE(w->Operations().Run(OperationCommand::Verify));
  EXPECT_EQ(verify.seen, 1);
  EXPECT_EQ(Zone3(), (std::vector<std::uint8_t>{0xA1, 0xA2, 0x00, 0xA4, 0xA5}));
  // Loaded once for every command.
  EXPECT_EQ(w->Plugins().RavelinHandle(), handle);
}

// The programmer gone when the dialog's button is pressed, unplugged or held by another program:
// the pin check reaches nothing, and the plug-in's line says why in red, not that the chip gave no
// ID, and the link light turns.
TEST_F(ChipPluginsWindow, AProgrammerGoneOrHeldElsewhereIsSaidOnThePlugInsLine) {
  CBasicComm& comm = *w->pBasicComm();
  struct Dialog {
    OperationCommand command;
    const char* button;
  } dialogs[] = {{OperationCommand::Read, "btnRead"}, {OperationCommand::Verify, "Verify"}};
  for (const Dialog& dialog : dialogs) {
    for (const bool held : {false, true}) {
      SCOPED_TRACE(std::string(dialog.button) + (held ? ", held" : ", unplugged"));
      linkvane::SimLinkvane vaultdesk(rig.sim, rig.locks);
      vaultdesk.SetHolderName("vaultdesk");
      PluginWindowActor act([&](QWidget& d) {
        ASSERT_EQ(w->Links().LinkMark(), 'O');
        if (held) {
          comm.ReleaseProgrammer();
          ASSERT_EQ(vaultdesk.OpenDevice(0), 1);
        } else {
          rig.unit().Unplug();
        }
        Press(d, dialog.button);
        const std::string why = held ? ProgrammerInUseText("vaultdesk") : Msg(S_elCommunication);
        EXPECT_EQ(Status(d).toStdString(), CategoryLine(kCategoryError, " " + why));
        EXPECT_EQ(StatusColour(d), clRed);
        EXPECT_EQ(w->Links().LinkMark(), 'E');
        EXPECT_TRUE(rig.prompt.asked.empty());
        d.close();
      });
      EXPECT_TRUE(w->Operations().Run(dialog.command));
      EXPECT_EQ(act.seen, 1);
      // The programmer back for the next case.
      if (held)
        vaultdesk.Destroy();
      else
        rig.unit().Replug();
      ASSERT_EQ(comm.Resync(), ec::Ok);
    }
  }
}

// A Ravelin built to the records as the plug-in interface first gave them keeps working: a read
// and a verify fill its records in place, and with the programmer gone the host says why on its
// dialog's line (the plug-in, which knows nothing of that, adds its own line after), reading and
// writing no byte past the records.
TEST_F(ChipPluginsWindow, APlugInBuiltToTheFirstRecordsKeepsWorking) {
  const std::filesystem::path folder = ProgramFolder() / "tests" / "ravelin-first-layout";
  ASSERT_TRUE(std::filesystem::exists(folder / "DLL" / "Ravelin.so"));
  struct Dialog {
    OperationCommand command;
    const char* button;
  } dialogs[] = {{OperationCommand::Read, "btnRead"}, {OperationCommand::Verify, "Verify"}};
  const QString gone = QString::fromStdString(CategoryLine(kCategoryError, " " + Msg(S_elCommunication)));
  for (const Dialog& dialog : dialogs) {
    SCOPED_TRACE(dialog.button);
    // The window loads the plug-in at its first use, from this folder.
    SetProgramFolderForTesting(folder);
    PluginWindowActor act([&](QWidget& d) {
      SetProgramFolderForTesting("");
      ASSERT_EQ(d.objectName(), "frmFirstLayoutRavelin");
      Press(d, dialog.button);
      EXPECT_EQ(d.property("lines").toStringList().last(), "Success");
      rig.unit().Unplug();
      Press(d, dialog.button);
      const QStringList lines = d.property("lines").toStringList();
      ASSERT_GE(lines.size(), 2);
      EXPECT_EQ(lines.at(lines.size() - 2), gone);
      EXPECT_EQ(lines.last(), "ID Error");
      EXPECT_EQ(w->Links().LinkMark(), 'E');
      d.close();
    });
    EXPECT_TRUE(w->Operations().Run(dialog.command));
    SetProgramFolderForTesting("");
    EXPECT_EQ(act.seen, 1);
    rig.unit().Replug();
    ASSERT_EQ(w->pBasicComm()->Resync(), ec::Ok);
  }
}

TEST_F(ChipPluginsWindow, ChipNotesGoByTheKeyOrForOneKeyByTheChipName) {
  QStringList titles, texts;
  PluginWindowActor boxes([&](QWidget& d) {
    auto* box = qobject_cast<QMessageBox*>(&d);
    ASSERT_NE(box, nullptr);
    titles << box->windowTitle();
    texts << box->text();
    box->button(QMessageBox::Ok)->click();
  });
  // The shipped note file has a note for this chip; its key has no built-in note. The note and its
  // title are in the window's language.
  w->Plugins().ShowDeviceInfo();
  ASSERT_NE(w->Plugins().PartsheetHandle(), nullptr);
  ASSERT_EQ(titles, QStringList{"器件信息"});
  EXPECT_TRUE(texts[0].startsWith("编程器只以 CRC 字报告此芯片的代码闪存")) << texts[0].toStdString();
  EXPECT_TRUE(texts[0].contains("\r\n"));
  w->MenuItem("enVersion")->trigger();
  titles.clear();
  texts.clear();
  w->Plugins().ShowDeviceInfo();
  w->MenuItem("cnsVersion")->trigger();
  ASSERT_EQ(titles, QStringList{"Device Information"});
  EXPECT_TRUE(texts[0].startsWith("The programmer reports this chip's code flash")) << texts[0].toStdString();
  EXPECT_TRUE(texts[0].endsWith("checked in three thirds.")) << texts[0].toStdString();

  titles.clear();
  w->Workspace().chip->SpecialKey = "M30626FHPGP";
  w->Workspace().chip->ChipName = "AT25020(ICP)";
  w->Workspace().chip->UpdateRules();
  w->Plugins().ShowDeviceInfo();
  EXPECT_EQ(titles, QStringList{"AT25020(ICP)"});
}

}  // namespace
}  // namespace fb
