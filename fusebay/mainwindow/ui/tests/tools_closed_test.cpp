// Every tool that reaches the programmer, opened and closed without acting, one command after
// another as a user gives them: what the window holds for the chip stays as the user left it (the
// buffer with a loaded file and bytes typed by hand, the file's name, Reload, the program counter,
// an open project), and the next Program writes what the buffer holds.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <iterator>

#include "base/messages.h"
#include "base/testing/test_folder.h"
#include "fusebay/chiptools/lpc900/ui/frm_config900.h"
#include "fusebay/chiptools/lpc900/ui/frm_erase900.h"
#include "fusebay/chiptools/lpc900/ui/frm_read900.h"
#include "fusebay/chiptools/lpc900/ui/frm_verify900.h"
#include "fusebay/chiptools/ui/frm_detect_eprom.h"
#include "fusebay/chiptools/ui/frm_select_ttl.h"
#include "fusebay/chiptools/ui/frm_test.h"
#include "fusebay/chiptools/ui/frm_test_sram.h"
#include "fusebay/link/catalog_reader.h"
#include "fusebay/link/tests/chip_rig.h"
#include "fusebay/mainwindow/ui/features/project_files.h"
#include "fusebay/mainwindow/ui/tests/chip_doors.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"
#include "fusebay/operations/ui/frm_one_touch.h"
#include "fusebay/operations/ui/frm_program_guide.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"
#include "fusebay/projects/settings_files.h"
#include "sim/chip/chip_core.h"
#include "tools/catalog_compiler/tests/default_sources.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ModalAnswer;
using testing::ModalScript;
using testing::Named;
using testing::ReadDialogRig;

constexpr std::uint32_t kFileBytes = 0x200;
constexpr std::uint32_t kTypedAt = 0x300;
const Bytes kTyped = {0xA5, 0x5A};

// What the window holds for the chip that a tool must leave as it was.
struct Held {
  std::vector<Bytes> zones;
  std::string file;
  bool reload = false;
  tgFormOption programRecord;
  bool projectOpen = false;
  std::string projectPath;

  static Held Of(TfrmMain& w) {
    Held h;
    for (int z = 0; z < kZoneCount; ++z) h.zones.push_back(testing::ZoneBytes(w, z));
    h.file = Named<QLabel>(w, "lblFile")->text().toStdString();
    h.reload = w.MenuItem("menuReLoad")->isEnabled();
    h.programRecord = w.FormOptions()[foProgram];
    h.projectOpen = w.State().ProjectState.ProjectOpen;
    h.projectPath = w.State().ProjectState.ProjectPath;
    return h;
  }
};

void ExpectSame(const Held& before, const Held& after) {
  for (std::size_t z = 0; z < before.zones.size(); ++z) EXPECT_TRUE(before.zones[z] == after.zones[z]) << "zone " << z;
  EXPECT_EQ(before.file, after.file);
  EXPECT_EQ(before.reload, after.reload) << "Reload";
  EXPECT_TRUE(before.programRecord == after.programRecord) << "the program dialog's counter and states";
  EXPECT_EQ(before.projectOpen, after.projectOpen) << "the project";
  EXPECT_EQ(before.projectPath, after.projectPath);
}

struct Bench {
  ReadDialogRig& r;
  TfrmMain& w;
};

struct Tool {
  const char* name;
  const char* maker;
  const char* chip;
  // Opens the tool and closes it without acting.
  std::function<void(Bench&)> openAndClose;
};

template <typename Dialog>
void OpenAndClose(const std::function<void()>& open, const std::function<void(Dialog&)>& close) {
  auto answer = ModalAnswer::For<Dialog>(close);
  open();
  EXPECT_EQ(answer->answered(), 1) << "the tool did not open";
}

std::function<void(Bench&)> Button(const char* button, const std::function<void(QDialog&)>& close) {
  return [button, close](Bench& b) {
    OpenAndClose<QDialog>([&] { Named<QToolButton>(b.w, button)->click(); }, close);
  };
}

void Reject(QDialog& d) { d.reject(); }

// EPROM detection closed by Cancel or by its frame, with a detection (which finds the chip in the
// socket) or without.
std::function<void(Bench&)> Detection(bool detect, bool frame) {
  return [detect, frame](Bench& b) {
    std::string found;
    OpenAndClose<TfrmDetectEPROM>([&] { b.w.MenuItem("menuDetectEPROM")->trigger(); },
                                  [&](TfrmDetectEPROM& d) {
                                    if (detect) {
                                      Named<QPushButton>(d, "BtnDetect")->click();
                                      found = Named<QComboBox>(d, "cmbDevice")->currentText().toStdString();
                                    }
                                    if (frame)
                                      d.close();
                                    else
                                      Named<QPushButton>(d, "BtnCancel")->click();
                                  });
    if (detect) {
      EXPECT_EQ(found, "ATMEL AT27C010");
    }
  };
}

std::vector<Tool> Tools() {
  return {
      {"EPROM detection, Cancel", "ATMEL", "AT27C010", Detection(false, false)},
      {"EPROM detection, closed by its frame", "ATMEL", "AT27C010", Detection(false, true)},
      {"EPROM detection, Detect, Cancel", "ATMEL", "AT27C010", Detection(true, false)},
      {"EPROM detection, Detect, closed by its frame", "ATMEL", "AT27C010", Detection(true, true)},
      {"the logic list", "ATMEL", "AT27C010",
       [](Bench& b) {
         OpenAndClose<TfrmSelectTTL>([&] { b.w.MenuItem("menuTTLCMOS")->trigger(); },
                                     [](TfrmSelectTTL& list) { Named<QPushButton>(list, "BtnClose")->click(); });
       }},
      {"the logic list, a test window closed untested", "ATMEL", "AT27C010",
       [](Bench& b) {
         b.w.State().ChipRequest.TtlGridPosition = 0;
         ModalScript script;
         script.Then<TfrmSelectTTL>([](TfrmSelectTTL& list) { Named<QPushButton>(list, "BtnSelect")->click(); })
             .Then<TfrmTestWindow>([](TfrmTestWindow& window) { Named<QPushButton>(window, "BtnClose")->click(); })
             .Then<TfrmSelectTTL>([](TfrmSelectTTL& list) { Named<QPushButton>(list, "BtnClose")->click(); });
         b.w.MenuItem("menuTTLCMOS")->trigger();
         EXPECT_EQ(script.done(), 3u);
       }},
      {"a logic chip's own test", "NXP", "74HC00", Button("BtnTest", [](QDialog& window) {
         Named<QPushButton>(window, "BtnClose")->click();
       })},
      {"the SRAM test", "HITACHI", "HM62256", Button("BtnTest", [](QDialog& d) {
         Named<QPushButton>(d, "BtnCancel")->click();
       })},
      {"LPC900 read", "NXP", "P89LPC932A1", Button("BtnRead", Reject)},
      {"LPC900 verify", "NXP", "P89LPC932A1", Button("BtnVerify", Reject)},
      {"LPC900 erase", "NXP", "P89LPC932A1", Button("BtnErase", Reject)},
      {"LPC900 configuration", "NXP", "P89LPC932A1", Button("BtnConfig", Reject)},
      {"the batch wizard", "ATMEL", "AT27C010", Button("BtnBatch", [](QDialog& d) {
         Named<QPushButton>(d, "BtnClose")->click();
       })},
      {"One Touch", "ATMEL", "AT27C010", Button("BtnOneTouch", [](QDialog& d) {
         Named<QPushButton>(d, "BtnClose")->click();
       })},
      {"the engineering console", "ATMEL", "AT27C010",
       [](Bench& b) {
         b.w.SetEngineeringMenuShown(true);
         OpenAndClose<TfrmTest>([&] { b.w.MenuItem("menuTestP")->trigger(); },
                                [](TfrmTest& d) { QTest::keyClick(&d, Qt::Key_Escape); });
       }},
  };
}

Bytes FileData() {
  Bytes data(kFileBytes);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return data;
}

// One press of the program dialog's Program button; the counter after it, "" when the dialog did
// not open.
std::string Program(ReadDialogRig& r) {
  std::string counter;
  r.WithProgramDialog([&](TfrmProgram& d) {
    Named<QPushButton>(d, "BtnProgram")->click();
    EXPECT_TRUE(testing::Succeeded(testing::Lines(*Named<THintBar>(d, "HintBar1"))))
        << testing::LastLine(*Named<THintBar>(d, "HintBar1"));
    counter = Named<QLineEdit>(d, "edCNT")->text().toStdString();
    Named<QPushButton>(d, "BtnCancel")->click();
  });
  return counter;
}

void SeatBlankChip(ReadDialogRig& r) {
  r.pins = r.main().pBasicInfo()->PinCount;
  r.InsertBlankChip();
}

TEST(ToolsClosedWithoutActing, LeaveTheBufferFileCounterAndProjectAndTheNextProgramWritesTheBuffer) {
  const fs::path dir = testing::FreshTestFolder("tools-closed");
  const Bytes data = FileData();
  const fs::path file = dir / "image.bin";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  ReadDialogRig r;
  r.rig.engineering = true;
  TfrmMain& w = r.Start("ATMEL", "AT27C010", 32);
  int row = 0;
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    // The user's chip, chosen in the browser before the row starts; nothing is selected after.
    ASSERT_EQ(w.SelectChip(tool.maker, tool.chip), 1);
    w.State().ChipRequest.Manufactory = tool.maker;
    w.State().ChipRequest.ChipName = tool.chip;
    SeatBlankChip(r);
    const bool programs = w.MenuItem("menuProgram")->isVisible();

    // A file opened, two bytes typed by hand after it (a chip with data to hold), a chip
    // programmed, a project saved.
    if (testing::ZoneBytes(w, 0).size() >= kTypedAt + kTyped.size()) {
      const testing::LoadSeen seen =
          testing::RunLoadCommand([&] { w.MenuItem("menuOpenFile")->trigger(); }, file, testing::LoadSettings{});
      ASSERT_TRUE(seen.loaded);
      THexEditCtrl& hex = testing::HexView(w);
      hex.setFocus();
      hex.MakeVisible(0, kTypedAt);
      hex.Buffer().SetCaret({0, kTypedAt, HS_Hex, 0, true});  // the byte's first digit
      QTest::keyClicks(&hex, "a55a");
      ASSERT_EQ(testing::Slice(w, 0, kTypedAt, kTyped.size()), kTyped) << "typed by hand";
      ASSERT_EQ(testing::Slice(w, 0, 0, data.size()), data);
    }
    std::string counter;
    if (programs) {
      counter = Program(r);
      ASSERT_FALSE(counter.empty());
    }
    ASSERT_TRUE(w.Projects().SaveProject((dir / ("row" + std::to_string(++row) + ".opj")).string()));
    ASSERT_TRUE(w.State().ProjectState.ProjectOpen);

    const Held before = Held::Of(w);
    Bench bench{r, w};
    tool.openAndClose(bench);
    ExpectSame(before, Held::Of(w));
    EXPECT_EQ(w.pBasicInfo()->ChipName, tool.chip);

    if (!programs) continue;
    // The next Program writes the buffer as it stands, and counts on from where it was.
    SeatBlankChip(r);
    EXPECT_EQ(Program(r), std::to_string(std::stoi(counter) + 1));
    const Bytes buffer = testing::ZoneBytes(w, 0);
    EXPECT_TRUE(r.SocketZone(0, buffer.size()) == buffer) << "the chip holds the buffer";
    EXPECT_EQ(testing::Slice(w, 0, kTypedAt, kTyped.size()), kTyped);
  }
}

// EPROM detection cancelled on every chip of the catalogue: the chip record is the chip's own
// again, header and all, the programmer holds the chip's own algorithm, and the buffer keeps what
// was typed into it.
TEST(ToolsClosedWithoutActing, EpromDetectionCancelledGivesEveryChipItsOwnRecordAndAlgorithm) {
  ReadDialogRig r;
  TfrmMain& w = r.Start("ATMEL", "AT27C010", 32);
  int chips = 0;
  for (const catalog::ChipSource& c : catalog::testing::DefaultCatalogChips()) {
    SCOPED_TRACE(c.maker + " " + c.name);
    {
      testing::ModalWatch notices;  // a chip's notices, read and closed
      if (w.SelectChip(c.maker, c.name) != 1 || !w.MenuItem("menuDetectEPROM")->isVisible()) continue;
    }
    ++chips;
    w.State().ChipRequest.Manufactory = c.maker;
    w.State().ChipRequest.ChipName = c.name;
    const CBasicInfo& info = *w.pBasicInfo();
    const tgDevice device = info;
    const tgOvInfor header = info;
    CZoneBuffer& buffer = testing::HexView(w).Buffer();
    const Bytes typed(std::min<std::uint32_t>(16, buffer.GetZoneSizes(0)), 0x5C);
    // Where the chip's zone takes them (some chips' zones cannot be edited).
    static_cast<void>(buffer.SetData(0, 0, static_cast<std::uint32_t>(typed.size()), typed.data(), true));
    const Held before = Held::Of(w);
    OpenAndClose<TfrmDetectEPROM>([&] { w.MenuItem("menuDetectEPROM")->trigger(); },
                                  [](TfrmDetectEPROM& d) { Named<QPushButton>(d, "BtnCancel")->click(); });
    EXPECT_TRUE(static_cast<const tgDevice&>(info) == device);
    EXPECT_TRUE(static_cast<const tgOvInfor&>(info) == header) << "the probes' header is still in the record";
    ExpectSame(before, Held::Of(w));
    std::string algorithm;
    std::string_view code, params;
    ASSERT_EQ(ReadAlgorithmFileBytes(w.Context(), info.AlgorithmFile, algorithm), ec::Ok);
    ASSERT_EQ(ReadAlgorithmBlocks(algorithm, code, params), ec::Ok);
    EXPECT_EQ(r.unit().State().algorithmCode, Bytes(code.begin(), code.end()));
  }
  EXPECT_GT(chips, 10);
}

// One programmer whose socket takes a fresh chip of whatever type the user selects, as a person
// puts one in.
std::vector<sim::UnitConfig> MatchingSocket() {
  sim::UnitConfig u;
  u.socketMode = sim::SocketMode::Match;
  return {u};
}

// The file a user opens: an Intel HEX image from address 0, through the load dialog.
Bytes OpenHexFile(TfrmMain& w, const fs::path& dir) {
  Bytes image(0x1000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3 + (i >> 8));
  const fs::path file = dir / "image.hex";
  std::ofstream(file, std::ios::binary) << testing::IntelHex(image);
  const testing::LoadSeen seen =
      testing::RunLoadCommand([&] { w.MenuItem("menuOpenFile")->trigger(); }, file, testing::LoadSettings{});
  EXPECT_TRUE(seen.loaded);
  EXPECT_EQ(testing::Slice(w, 0, 0, image.size()), image);
  return image;
}

// Program through the window's command: the chip in the socket then holds the buffer's zone 0.
void ProgramTheBuffer(ReadDialogRig& r, const std::string& counter) {
  EXPECT_EQ(Program(r), counter);
  const Bytes buffer = testing::ZoneBytes(r.main(), 0);
  EXPECT_TRUE(r.SocketZone(0, buffer.size()) == buffer) << "the chip holds the buffer";
}

// EPROM detection opened and closed without Select: Cancel, or Detect and then its close box.
void CloseDetection(TfrmMain& w, bool detect) {
  OpenAndClose<TfrmDetectEPROM>([&] { w.MenuItem("menuDetectEPROM")->trigger(); },
                                [detect](TfrmDetectEPROM& d) {
                                  if (!detect) {
                                    Named<QPushButton>(d, "BtnCancel")->click();
                                    return;
                                  }
                                  Named<QPushButton>(d, "BtnDetect")->click();
                                  d.close();
                                });
}

// A start's chip is the user's: the default chip of a first start (no settings file, or one that
// names a chip the catalogue lacks, which is said once), a file opened on it, perhaps a chip
// programmed; EPROM detection closed without Select leaves the chip, the buffer, the file's name,
// Reload and the counter as they were, and the next Program writes the file.
TEST(ChosenChip, DetectionClosedWithoutSelectKeepsTheStartsChipAndItsBuffer) {
  const struct Row {
    const char* name;
    bool english;
    const char* settingsChip;  // the chip the settings file names; null: no settings file
    bool programFirst;
    bool detect;
  } rows[] = {
      {"a first start in English, Cancel", true, nullptr, false, false},
      {"a first start in Chinese, a Program, Detect and the close box", false, nullptr, true, true},
      {"a settings file naming a chip the catalogue lacks", true, "GONE27C", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path dir = testing::FreshTestFolder("chosen-chip");
    ReadDialogRig r(MatchingSocket());
    r.rig.english = row.english;
    if (row.settingsChip)
      std::ofstream(r.rig.settings / kOptionFile) << "[Chip]\nChipName=" << row.settingsChip << "\nManufactory=ACME\n";
    TfrmMain& w = r.rig.Start();
    ASSERT_EQ(w.pBasicInfo()->ChipName, "AT27C010");
    std::vector<std::string> said;
    for (const auto& a : r.rig.prompt.asked) said.push_back(a.text);
    if (row.settingsChip) {
      EXPECT_EQ(said, std::vector<std::string>{Txt(T_ChipNotRestored, {"ACME", row.settingsChip, "ATMEL", "AT27C010"})});
    } else {
      EXPECT_TRUE(said.empty());
    }
    const Bytes image = OpenHexFile(w, dir);
    int counter = 0;
    if (row.programFirst) ProgramTheBuffer(r, std::to_string(++counter));

    const Held before = Held::Of(w);
    r.rig.prompt.asked.clear();
    CloseDetection(w, row.detect);
    EXPECT_EQ(w.pBasicInfo()->ChipName, "AT27C010");
    ExpectSame(before, Held::Of(w));
    EXPECT_TRUE(r.rig.prompt.asked.empty()) << r.rig.prompt.asked.front().text;
    ProgramTheBuffer(r, std::to_string(++counter));
    EXPECT_EQ(testing::Slice(w, 0, 0, image.size()), image);
  }
}

// A chip taken by EPROM detection's Select is the user's chip from then on, not the one the
// browser gave before it: detection closed without Select keeps it with its buffer and project,
// and Close Project, Close All Files and the next start all come back to it.
TEST(ChosenChip, DetectionsSelectIsTheChipTheCommandsSelectAgain) {
  const fs::path dir = testing::FreshTestFolder("detected-chip");
  ReadDialogRig r(MatchingSocket());
  TfrmMain& w = r.rig.Start();
  const std::string eprom = w.pBasicInfo()->AlgorithmFile;  // the EPROM the user has at hand
  ASSERT_NO_FATAL_FAILURE(testing::ChooseInBrowser(w, "NXP", "P89LPC932A1"));
  r.unit().UpdateState([&](sim::UnitState& s) { sim::SeatBlankChip(s, testing::DescriptorOf(w.Context(), eprom)); });
  ASSERT_NO_FATAL_FAILURE(testing::SelectDetected(w, "ATMEL AT27C010"));
  OpenHexFile(w, dir);
  ProgramTheBuffer(r, "1");
  ASSERT_TRUE(w.Projects().SaveProject((dir / "eprom.opj").string()));

  const Held before = Held::Of(w);
  r.rig.prompt.asked.clear();
  OpenAndClose<TfrmDetectEPROM>([&] { w.MenuItem("menuDetectEPROM")->trigger(); },
                                [](TfrmDetectEPROM& d) { QTest::keyClick(&d, Qt::Key_Escape); });
  EXPECT_EQ(w.pBasicInfo()->ChipName, "AT27C010");
  ExpectSame(before, Held::Of(w));
  EXPECT_TRUE(r.rig.prompt.asked.empty());
  ProgramTheBuffer(r, "2");

  // The commands that select the chip again select the detected one, afresh: Open Project too, of a
  // project refused once its own chip was selected (another chip's, its data files gone).
  {
    std::ifstream in(dir / "eprom.opj", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string chip = "ChipName=AT27C010";
    const auto at = text.find(chip);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, chip.size(), "ChipName=AT24C02");
    std::ofstream(dir / "other.opj", std::ios::binary) << text;
  }
  w.Projects().ChooseOpenPath = [&] { return std::optional<std::string>((dir / "other.opj").string()); };
  for (const char* command : {"menuCloseProject", "menuCloseFile", "menuOpenProject"}) {
    SCOPED_TRACE(command);
    OpenHexFile(w, dir);
    w.MenuItem(command)->trigger();
    EXPECT_EQ(w.pBasicInfo()->ChipName, "AT27C010");
    EXPECT_EQ(testing::ZoneBytes(w, 0), Bytes(testing::ZoneBytes(w, 0).size(), 0xFF));
    EXPECT_FALSE(w.State().ProjectState.ProjectOpen);
  }
  r.rig.Stop();
  EXPECT_EQ(r.rig.Start().pBasicInfo()->ChipName, "AT27C010") << "the next start";
}

}  // namespace
}  // namespace fb
