// The offline-project command in the main window: its menu item opens the save dialog, a
// cancelled dialog leaves the chip as it was, and the image it hands over holds what the window
// holds: the configuration items the program dialog offers, and a PLD chip's fuse map.

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/messages.h"
#include "base/testing/own_program_folder.h"
#include "base/text.h"
#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/chiptools/ui/frm_select.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback_files.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "fusebay/operations/ui/frm_auto_inc.h"
#include "fusebay/projects/offline_handover.h"
#include "fusebay/projects/ui/frm_off_save_to.h"
#include "libs/handover/vaultdesk_handover.h"
#include "libs/offline_image/image_reader.h"

namespace fb {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Vaultdesk as the command finds it, in a folder of the test's own; it is not run: the image it
// was handed is kept, and the hand-over file goes as Vaultdesk would remove it.
struct CapturedHandover : IProgramStarter {
  std::filesystem::path base = testing::FreshTestFolder("handover");
  HandoverSetup setup;
  std::vector<Bytes> images;
  bool refuse = false;  // Vaultdesk cannot be started

  CapturedHandover() {
    setup.programFolder = base / "program";
    std::filesystem::create_directories(setup.programFolder);
    const std::filesystem::path program = setup.programFolder / handover::kVaultdeskProgram;
    std::ofstream(program) << "#!/bin/sh\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    setup.privateFolder = handover::PrivateFolderIn(base).value_or(std::filesystem::path());
    setup.starter = this;
  }
  bool Start(const std::filesystem::path&, const std::vector<std::string>& args,
             std::int64_t* process) override {
    if (process) *process = 0;
    if (refuse) return false;
    const auto request = handover::ParseArguments(args);
    Bytes image;
    if (!request || !handover::ReadHandoverFile(request->file, image)) return false;
    std::filesystem::remove(request->file);
    images.push_back(std::move(image));
    return true;
  }
};

// The window of the program, handing its offline projects to the capture.
struct OfflineRig {
  CapturedHandover captured;
  testing::MainWindowRig rig;
  explicit OfflineRig(std::vector<sim::UnitConfig> units = {}) : rig(std::move(units)) { rig.handover = &captured.setup; }

  // The offline-project command, its dialog accepted; the image it handed over, read back.
  offline::OfflineImage Build() {
    const std::size_t before = captured.images.size();
    auto answer = testing::ModalAnswer::For<TfrmOffSaveTo>([](TfrmOffSaveTo& d) { d.SaveAs("Line7", false); });
    rig.main().MenuItem("menuOfflineProjectSave")->trigger();
    EXPECT_EQ(answer->answered(), 1);
    offline::OfflineImage image;
    if (captured.images.size() != before + 1) {
      ADD_FAILURE() << "no image handed over: " << (rig.prompt.asked.empty() ? "" : rig.prompt.asked.back().text);
      return image;
    }
    EXPECT_EQ(offline::ReadOfflineImage(captured.images.back(), image), offline::ImageFault::None);
    return image;
  }
  // The command refused: no image handed over, and the one message that says why.
  std::string Refusal() {
    rig.prompt.asked.clear();
    auto answer = testing::ModalAnswer::For<TfrmOffSaveTo>([](TfrmOffSaveTo& d) { d.SaveAs("Line7", false); });
    rig.main().MenuItem("menuOfflineProjectSave")->trigger();
    EXPECT_EQ(answer->answered(), 1);
    EXPECT_TRUE(captured.images.empty());
    EXPECT_EQ(rig.prompt.asked.size(), 1u);
    return rig.prompt.asked.empty() ? std::string() : rig.prompt.asked.back().text;
  }
};

std::string Gbk(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(Utf8ToGbk(utf8, out));
  return out;
}

// The single operation of that (Chinese) menu name; null without it.
const offline::MenuEntry* Entry(const offline::OfflineImage& image, const std::string& name) {
  if (!image.menu) return nullptr;
  for (const offline::MenuEntry& e : *image.menu)
    if (e.kind == offline::kMenuSingle && offline::FieldText(e.name) == Gbk(name)) return &e;
  return nullptr;
}

// The zone-3 slices (data offset, length) the entry's steps send.
std::set<std::pair<std::uint32_t, std::uint32_t>> Zone3Sends(const offline::MenuEntry& entry, const CBasicInfo& chip) {
  int z3 = 1;
  for (int k = 0; k < 3; ++k) z3 += chip.Zone[k].Present ? 1 : 0;
  std::set<std::pair<std::uint32_t, std::uint32_t>> sends;
  for (const offline::OperationSection& section : entry.sections)
    for (const offline::OperationStep& step : section.steps)
      if (step.zoneNumber == z3 && (step.flags & offline::kStepSend) && step.sendLength > 0)
        sends.insert({step.sendOffset, step.sendLength});
  return sends;
}

// Two programmers attached, and the one in use pulled out: Make Offline Project says so, as
// Program and One Touch do, rather than let Vaultdesk store the project on the other one; back, the
// project is handed over.
TEST(OfflineProjects, TheProgrammerInUseGoneIsSaidAndNothingHandedOver) {
  OfflineRig r({sim::UnitConfig{}, sim::UnitConfig{}});
  TfrmMain& w = r.rig.Start();
  ASSERT_EQ(w.SelectChip("ATMEL", "AT89S52"), 1);
  r.rig.unit(0).Unplug();
  EXPECT_EQ(r.Refusal(), Txt(T_ProgrammerGone));
  r.rig.unit(0).Replug();
  EXPECT_TRUE(r.Build().zones);
}

TEST(OfflineProjects, MenuItemOpensTheSaveDialog) {
  testing::MainWindowRig rig;
  TfrmMain& w = rig.Start();
  auto* item = w.findChild<QAction*>("menuOfflineProjectSave");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  ASSERT_NE(w.pBasicInfo(), nullptr);
  const int block = w.pBasicInfo()->WriteBlockSize;
  auto answer = testing::ModalAnswer::For<TfrmOffSaveTo>([](TfrmOffSaveTo& d) { testing::Named<QPushButton>(d, "BtnClose")->click(); });
  item->trigger();
  EXPECT_EQ(answer->answered(), 1);
  EXPECT_TRUE(rig.prompt.asked.empty());
  EXPECT_EQ(w.pBasicInfo()->WriteBlockSize, block);
}

// The save dialog opens at one place over the window, in either language and however often it
// opens: placed with the size its captions give it, not with the size it had before they were
// translated, and each time a framed dialog window of the main window (never a frameless one, nor
// a child drawn into the window's top-left corner).
TEST(OfflineProjects, TheSaveDialogOpensAtOnePlaceEveryTime) {
  testing::MainWindowRig rig;
  TfrmMain& w = rig.Start();
  std::vector<QPoint> centres;
  for (const char* language : {"cnsVersion", "enVersion"}) {
    w.MenuItem(language)->trigger();
    for (int time = 1; time <= 2; ++time) {
      auto answer = testing::ModalAnswer::For<TfrmOffSaveTo>([&](TfrmOffSaveTo& d) {
        testing::Pump();
        EXPECT_TRUE(d.isWindow()) << language << " " << time;
        EXPECT_EQ(d.windowType(), Qt::Dialog) << language << " " << time;
        EXPECT_EQ(d.parentWidget(), &w) << language << " " << time;
        EXPECT_FALSE(d.windowFlags() & (Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)) << language << " " << time;
        // Centred over the window (the placement allows for a title bar it cannot measure).
        EXPECT_LE((d.frameGeometry().center() - w.frameGeometry().center()).manhattanLength(), 64)
            << language << " " << time << ": " << d.x() << "," << d.y();
        centres.push_back(d.geometry().center());
        if (time == 2) testing::SaveFormShot(d, std::string("offline-dialog-again-") + (language[0] == 'e' ? "en" : "zh"));
        testing::Named<QPushButton>(d, "BtnClose")->click();
      });
      w.findChild<QAction*>("menuOfflineProjectSave")->trigger();
      ASSERT_EQ(answer->answered(), 1);
    }
  }
  w.MenuItem("cnsVersion")->trigger();
  ASSERT_EQ(centres.size(), 4u);
  for (const QPoint& c : centres)
    EXPECT_LE((c - centres[0]).manhattanLength(), 2) << c.x() << "," << c.y() << " against " << centres[0].x();
}

// The items the program dialog offers reach the project: an AT89S52's lock byte is programmed
// inside the program operation, an LPC900 chip's configuration bytes and sector security make up
// the encrypt operation, which runs after the list.
TEST(OfflineProjects, TheProjectProgramsTheChipsConfigurationItems) {
  struct Case {
    const char *maker, *chip, *entry;
    std::set<std::pair<std::uint32_t, std::uint32_t>> sends;  // zone-3 offset and length
  } cases[] = {
      {"ATMEL", "AT89S52", "编程", {{0, 1}}},
      {"NXP", "P89LPC932A1", "加密芯片", {{0, 4}, {4, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    OfflineRig r;
    TfrmMain& w = r.rig.Start();
    ASSERT_EQ(w.SelectChip(c.maker, c.chip), 1);
    const CBasicInfo& chip = *w.pBasicInfo();
    Bytes zone3(static_cast<std::size_t>(chip.Zone[3].Size));
    for (std::size_t i = 0; i < zone3.size(); ++i) zone3[i] = static_cast<std::uint8_t>(0xE0 + i);
    ASSERT_TRUE(testing::HexView(w).Buffer().SetData(3, 0, static_cast<std::uint32_t>(zone3.size()), zone3.data(), true));
    const offline::OfflineImage image = r.Build();
    const offline::MenuEntry* entry = Entry(image, c.entry);
    ASSERT_NE(entry, nullptr) << c.entry;
    EXPECT_EQ(Zone3Sends(*entry, chip), c.sends);
    ASSERT_TRUE(image.zones);
    // Zone entries follow the present zones in order (a chip's parameters may come after them).
    std::size_t at = 0;
    for (int k = 0; k < 3; ++k) at += chip.Zone[static_cast<std::size_t>(k)].Present ? 1 : 0;
    ASSERT_LT(at, image.zones->size());
    EXPECT_EQ((*image.zones)[at].data, zone3) << "the items' bytes travel with the project";
  }
}

// A GAL's project is built from the fuse-map editor: zone 0 column by column, one fuse a byte.
TEST(OfflineProjects, APldProjectCarriesTheFuseMapOfTheEditor) {
  OfflineRig r;
  TfrmMain& w = r.rig.Start();
  ASSERT_EQ(w.SelectChip("LATTICE", "GAL16V8"), 1);
  TBinEdit& editor = *testing::Named<TBinEdit>(w, "BinEdit1");
  const int fuses = editor.Size();
  ASSERT_GT(fuses, 2048);
  Bytes map(static_cast<std::size_t>(fuses));
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = (i * 7) % 5 == 0 ? 0 : 1;
  ASSERT_TRUE(editor.SetBinData(0, fuses, map.data(), true));
  const int rows = w.pBasicInfo()->Zone[0].Size / 32;
  Bytes columns;
  for (int c = 0; c < 32; ++c) {
    Bytes column(static_cast<std::size_t>(rows));
    ASSERT_TRUE(editor.GetBinColData(c, 0, rows, column.data()));
    columns.insert(columns.end(), column.begin(), column.end());
  }
  offline::OfflineImage image = r.Build();
  EXPECT_TRUE(r.rig.prompt.asked.empty()) << r.rig.prompt.asked.front().text;
  ASSERT_TRUE(image.zones);
  ASSERT_GE(image.zones->size(), 1u);
  EXPECT_EQ((*image.zones)[0].data, columns);
  EXPECT_EQ(image.zones->back().data, Bytes{0}) << "the security fuse as encrypting sets it";

  // A fuse changed in the editor is the one byte that changes in the next project.
  map[100] ^= 1;
  ASSERT_TRUE(editor.SetBinData(100, 1, &map[100], true));
  image = r.Build();
  ASSERT_TRUE(image.zones);
  const Bytes& again = (*image.zones)[0].data;
  ASSERT_EQ(again.size(), columns.size());
  int changed = 0;
  for (std::size_t i = 0; i < again.size(); ++i) changed += again[i] != columns[i];
  EXPECT_EQ(changed, 1);
}

// A chip for which no offline project can be made says so when the project is made, and why, in
// the window's language; nothing is handed over.
TEST(OfflineProjects, AChipWithoutOfflineProjectsSaysWhyInEitherLanguage) {
  struct Case {
    const char *maker, *chip, *chinese, *english;
  } cases[] = {
      {"ALTERA", "EPM3032A",
       "无法为芯片 EPM3032A 制作脱机工程: 脱机工程只能装载 GAL 类芯片的熔丝图, 该芯片的熔丝排列与之不同. 请在电脑上对它编程.",
       "No offline project can be made for chip EPM3032A: an offline project carries only the fuse maps of GAL-type "
       "chips, and this chip's fuses are laid out differently. Program it from the computer."},
      {"MICROCHIP", "HCS301",
       "无法为芯片 HCS301 制作脱机工程: 写入该芯片的字不能读回, 编程器脱机运行时无法校验它. 请在电脑上对它编程.",
       "No offline project can be made for chip HCS301: the words written to this chip cannot be read back, so the "
       "programmer cannot verify it without the computer. Program it from the computer."},
      {"NXP", "74HC00", "无法为芯片 74HC00 制作脱机工程: 逻辑器件中没有可编程的内容. 请在电脑上用逻辑器件测试检测它.",
       "No offline project can be made for chip 74HC00: a logic chip holds nothing to program. Test it from the "
       "computer with the logic-chip test."},
      {"LATTICE", "GAL20V8", "无法为芯片 GAL20V8 制作脱机工程: 编程器只有在连接电脑时才能写入该芯片的熔丝. 请在电脑上对它编程.",
       "No offline project can be made for chip GAL20V8: the programmer writes this chip's fuses only while it is "
       "connected to the computer. Program it from the computer."},
      {"MAXIM", "DS28E01",
       "无法为芯片 DS28E01 制作脱机工程: 该芯片的每次写入都带有电脑根据密钥算出的认证码, 编程器不连接电脑时无法写入. 请在电脑上对它编程.",
       "No offline project can be made for chip DS28E01: every write of this chip carries a code that the computer "
       "works out from its secret, so the programmer cannot write it on its own. Program it from the computer."},
      {"HITACHI", "HM62256",
       "无法为芯片 HM62256 制作脱机工程: 静态存储器 (SRAM) 在编程器断电后会丢失写入的内容, 编程后无法保留数据. 请在电脑上用 SRAM 测试检测它.",
       "No offline project can be made for chip HM62256: a static RAM loses what is written to it when the programmer "
       "powers it off, so it would keep nothing of the program. Test it from the computer with the SRAM test."},
      {"SAMSUNG", "K9F1G08U0D",
       "无法为芯片 K9F1G08U0D 制作脱机工程: 编程器只有在连接电脑时才能把 NAND 闪存每页的备用区与该页一同写入. 请在电脑上对它编程.",
       "No offline project can be made for chip K9F1G08U0D: the programmer writes a NAND flash's spare areas together "
       "with its pages only while it is connected to the computer. Program it from the computer."},
  };
  for (const char* language : {"cnsVersion", "enVersion"}) {
    OfflineRig r;
    TfrmMain& w = r.rig.Start();
    w.MenuItem(language)->trigger();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.chip) + " " + language);
      ASSERT_EQ(w.SelectChip(c.maker, c.chip), 1);
      r.rig.prompt.asked.clear();
      auto answer = testing::ModalAnswer::For<TfrmOffSaveTo>([](TfrmOffSaveTo& d) { d.SaveAs("Line7", false); });
      w.MenuItem("menuOfflineProjectSave")->trigger();
      ASSERT_EQ(answer->answered(), 1);
      EXPECT_TRUE(r.captured.images.empty());
      ASSERT_EQ(r.rig.prompt.asked.size(), 1u);
      EXPECT_EQ(r.rig.prompt.asked.back().text, language[0] == 'c' ? c.chinese : c.english);
    }
    w.MenuItem("cnsVersion")->trigger();  // the language the next tests start in
  }
}

// Picks a page of the serial-number dialog as the user does, by its algorithm list.
void ShowSnPage(TfrmAutoInc& d, int page) {
  auto* select = testing::Named<QComboBox>(d, "cmbAlgoSelect");
  select->setCurrentIndex(page);
  emit select->activated(page);
}

// Serial numbers that a plug-in works out chip by chip cannot go into an offline project, which
// would give every chip the number last written into the buffer. Chosen as the user chooses them
// (Serial Numbers, the user-defined page, the sample plug-in, two test numbers), the project is
// refused and the message says why and what to do, in the window's language; cleared serial
// numbers, or the default algorithm, make it again.
TEST(OfflineProjects, SerialNumbersFromAPluginAreRefusedInEitherLanguage) {
  for (const char* language : {"cnsVersion", "enVersion"}) {
    SCOPED_TRACE(language);
    // The sample keeps its counter beside itself: a copy of the test's own.
    const testing::OwnProgramFolder folder({"SerialNumber"});
    OfflineRig r;
    TfrmMain& w = r.rig.Start();
    w.MenuItem(language)->trigger();
    ASSERT_EQ(w.SelectChip("ATMEL", "AT24C02"), 1);
    auto plugin = testing::ModalAnswer::For<TfrmAutoInc>([](TfrmAutoInc& d) {
      ShowSnPage(d, 1);
      auto* algorithms = testing::Named<QComboBox>(d, "cmbUserAlgo");
      const int at = algorithms->findText("ASCII serial number[AsciiSerial.so]");
      if (at < 0) {
        ADD_FAILURE() << "the sample plug-in is not listed";
        d.reject();
        return;
      }
      algorithms->setCurrentIndex(at);
      emit algorithms->activated(at);
      d.BtnBeforeProClick();
      d.BtnBeforeProClick();
      d.BtnOKClick();
    });
    w.MenuItem("menuAutoINC")->trigger();
    ASSERT_EQ(plugin->answered(), 1);
    ASSERT_EQ(SerialNumberSourceOf(w.State().SnSettings), SerialNumberSource::Plugin);
    Bytes number(8);
    ASSERT_TRUE(testing::HexView(w).GetData(0, 0x10, 8, number.data()));
    // Each test number is taken as a chip's would be: the second is 2.
    ASSERT_EQ(std::string(number.begin(), number.end()), "00000002");

    r.rig.prompt.asked.clear();
    auto refused = testing::ModalAnswer::For<TfrmOffSaveTo>([](TfrmOffSaveTo& d) { d.SaveAs("Line7", false); });
    w.MenuItem("menuOfflineProjectSave")->trigger();
    ASSERT_EQ(refused->answered(), 1);
    EXPECT_TRUE(r.captured.images.empty());
    ASSERT_EQ(r.rig.prompt.asked.size(), 1u);
    EXPECT_EQ(r.rig.prompt.asked.back().text,
              language[0] == 'c'
                  ? "无法为芯片 AT24C02 制作脱机工程: 芯片编号由用户自定义算法 (插件) 生成, 插件只能在电脑上运行, "
                    "脱机工程编程的每一片芯片都会在插件的地址上得到相同的数据. 请在芯片编号对话框中选用默认算法, "
                    "或用“清除编号设置”关闭芯片编号."
                  : "No offline project can be made for chip AT24C02: its serial numbers come from a user-defined "
                    "algorithm (a plug-in), which runs only on the computer, so every chip the project programs would "
                    "get the same bytes at the plug-in's addresses. In Serial Numbers, choose the default algorithm, "
                    "or turn serial numbers off with Clear Serial Numbers.");

    // Cleared: the project carries the buffer as it stands, the last number with it, and counts nothing.
    auto clear = testing::ModalAnswer::For<TfrmAutoInc>([](TfrmAutoInc& d) { d.BtnResetClick(); });
    w.MenuItem("menuAutoINC")->trigger();
    ASSERT_EQ(clear->answered(), 1);
    offline::OfflineImage image = r.Build();
    EXPECT_FALSE(image.serial);
    ASSERT_TRUE(image.zones);
    EXPECT_EQ(Bytes((*image.zones)[0].data.begin() + 0x10, (*image.zones)[0].data.begin() + 0x18), number);

    // The default algorithm: the project counts on its own.
    auto builtIn = testing::ModalAnswer::For<TfrmAutoInc>([](TfrmAutoInc& d) {
      ShowSnPage(d, 0);
      d.BtnOKClick();
    });
    w.MenuItem("menuAutoINC")->trigger();
    ASSERT_EQ(builtIn->answered(), 1);
    image = r.Build();
    EXPECT_TRUE(image.serial);
    w.MenuItem("cnsVersion")->trigger();  // the language the next tests start in
  }
}

// The programmer counts by a step of one byte: a step of 256 would give every chip the same number
// offline while the window counts on. The step typed in the Serial Numbers dialog is refused with
// the reason, and one that fits makes the project.
TEST(OfflineProjects, ASerialStepPastAByteIsRefusedWithTheReason) {
  OfflineRig r;
  TfrmMain& w = r.rig.Start();
  auto browse = testing::ModalAnswer::For<TfrmSelect>([](TfrmSelect& d) {
    testing::Named<QRadioButton>(d, "rbAll")->click();
    testing::Named<QLineEdit>(d, "edtFind")->setText("AT24C02");
    testing::Named<QPushButton>(d, "BtnOK")->click();
  });
  w.MenuItem("menuSelect")->trigger();
  ASSERT_EQ(browse->answered(), 1);
  ASSERT_EQ(w.pBasicInfo()->ChipName, "AT24C02");
  auto number = [&](const char* step) {
    auto answer = testing::ModalAnswer::For<TfrmAutoInc>([step](TfrmAutoInc& d) {
      ShowSnPage(d, 0);
      testing::Named<QLineEdit>(d, "edStep")->setText(step);
      d.BtnOKClick();
    });
    w.MenuItem("menuAutoINC")->trigger();
    ASSERT_EQ(answer->answered(), 1);
  };
  ASSERT_NO_FATAL_FAILURE(number("256"));
  ASSERT_EQ(w.State().SnSettings.Inc.Step, 256);
  EXPECT_EQ(r.Refusal(), Txt(T_OfflineSerialStep, {"256"}));

  ASSERT_NO_FATAL_FAILURE(number("255"));
  const offline::OfflineImage image = r.Build();
  ASSERT_TRUE(image.serial);
}

// An offline project numbers from the number the window's next chip would get. With a quantity
// limit the window's next number moves on past every number the project may give, its file with
// it; without one the window says that both give the same numbers.
TEST(OfflineProjects, TheWindowsNextNumberMovesOnPastWhatTheProjectMayGive) {
  OfflineRig r;
  TfrmMain& w = r.rig.Start();
  auto browse = testing::ModalAnswer::For<TfrmSelect>([](TfrmSelect& d) {
    testing::Named<QRadioButton>(d, "rbAll")->click();
    testing::Named<QLineEdit>(d, "edtFind")->setText("AT24C02");
    testing::Named<QPushButton>(d, "BtnOK")->click();
  });
  w.MenuItem("menuSelect")->trigger();
  ASSERT_EQ(browse->answered(), 1);
  const std::filesystem::path file = testing::FreshTestFolder("offline-sn") / "serial.bin";
  // The file carries the number an earlier run reached; the dialog offers it.
  const Bytes first = {0xFE, 0x00};
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(first.data()), 2);
  r.rig.prompt.answers = {PromptAnswer::Yes};
  auto number = testing::ModalAnswer::For<TfrmAutoInc>([&](TfrmAutoInc& d) {
    ShowSnPage(d, 0);
    testing::Named<QLineEdit>(d, "edBgn")->setText("10");
    testing::Named<QLineEdit>(d, "edEnd")->setText("11");
    testing::Named<QLineEdit>(d, "edInitFile")->setText(QString::fromStdString(file.string()));
    d.BtnOKClick();
  });
  w.MenuItem("menuAutoINC")->trigger();
  ASSERT_EQ(number->answered(), 1);
  auto area = [&] {
    Bytes b(2);
    EXPECT_TRUE(testing::HexView(w).GetData(0, 0x10, 2, b.data()));
    return b;
  };
  ASSERT_EQ(area(), first) << "the file's number taken";

  auto build = [&](const char* quantity) {
    r.rig.prompt.asked.clear();
    const std::size_t before = r.captured.images.size();
    auto answer = testing::ModalAnswer::For<TfrmOffSaveTo>([quantity](TfrmOffSaveTo& d) {
      testing::Named<QLineEdit>(d, "editMultiCtrl")->setText(quantity);
      d.SaveAs("Line7", false);
    });
    w.MenuItem("menuOfflineProjectSave")->trigger();
    EXPECT_EQ(answer->answered(), 1);
    EXPECT_EQ(r.captured.images.size(), before + 1);
    offline::OfflineImage image;
    EXPECT_EQ(offline::ReadOfflineImage(r.captured.images.back(), image), offline::ImageFault::None);
    return Bytes((*image.zones)[0].data.begin() + 0x10, (*image.zones)[0].data.begin() + 0x12);
  };
  // Five chips offline: FE 00 to 02 01; the window's next chip gets 03 01.
  EXPECT_EQ(build("5"), first);
  const Bytes past = {0x03, 0x01};
  EXPECT_EQ(area(), past);
  Bytes kept(2);
  ASSERT_TRUE(ReadFileHead(file, kept.size(), kept.data()));
  EXPECT_EQ(kept, past) << "the file moves on with it";
  ASSERT_EQ(r.rig.prompt.asked.size(), 1u);
  EXPECT_EQ(r.rig.prompt.asked[0].text, Txt(T_OfflineSnMovedOn, {"FE 00", "5", "03 01"}));

  // No limit: said, nothing moved.
  EXPECT_EQ(build(""), past);
  EXPECT_EQ(area(), past);
  ASSERT_EQ(r.rig.prompt.asked.size(), 1u);
  EXPECT_EQ(r.rig.prompt.asked[0].text, Txt(T_OfflineSnShared, {"03 01"}));

  // Another copy has moved the file on meanwhile: the project numbers from the file's number, with
  // a quantity or without, and the file never goes back.
  auto moveOn = [&](const Bytes& to) { ASSERT_TRUE(WriteFileAtomically(file, to.data(), to.size())); };
  auto onDisk = [&] {
    Bytes b(2);
    EXPECT_TRUE(ReadFileHead(file, b.size(), b.data()));
    return b;
  };
  moveOn({0x10, 0x01});
  EXPECT_EQ(build("2"), (Bytes{0x10, 0x01}));
  EXPECT_EQ(area(), (Bytes{0x12, 0x01}));
  EXPECT_EQ(onDisk(), (Bytes{0x12, 0x01}));
  ASSERT_EQ(r.rig.prompt.asked.size(), 1u);
  EXPECT_EQ(r.rig.prompt.asked[0].text, Txt(T_OfflineSnMovedOn, {"10 01", "2", "12 01"}));
  moveOn({0x20, 0x01});
  EXPECT_EQ(build(""), (Bytes{0x20, 0x01}));
  EXPECT_EQ(area(), (Bytes{0x20, 0x01}));
  EXPECT_EQ(onDisk(), (Bytes{0x20, 0x01}));
  ASSERT_EQ(r.rig.prompt.asked.size(), 1u);
  EXPECT_EQ(r.rig.prompt.asked[0].text, Txt(T_OfflineSnShared, {"20 01"}));

  // A project that could not be handed over numbers nothing: its block goes back.
  r.captured.refuse = true;
  auto refused = testing::ModalAnswer::For<TfrmOffSaveTo>([](TfrmOffSaveTo& d) {
    testing::Named<QLineEdit>(d, "editMultiCtrl")->setText("4");
    d.SaveAs("Line7", false);
  });
  w.MenuItem("menuOfflineProjectSave")->trigger();
  EXPECT_EQ(refused->answered(), 1);
  EXPECT_EQ(area(), (Bytes{0x20, 0x01}));
  EXPECT_EQ(onDisk(), (Bytes{0x20, 0x01}));
}

}  // namespace
}  // namespace fb
