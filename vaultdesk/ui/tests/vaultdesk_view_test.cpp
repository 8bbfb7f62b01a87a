// The explorer view on simulated programmers: navigation, enabling, the panel, the commands,
// keys, drops, passwords, export names and the busy guard.

#include "vaultdesk/ui/vaultdesk_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <fstream>
#include <map>
#include <memory>

#include "base/atomic_file.h"
#include "base/testing/test_folder.h"
#include "base/text.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "libs/offline_image/image_writer.h"
#include "libs/offline_image/password_block.h"
#include "platform/polyglotte/polyglotte.h"
#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/testing/laid_medium.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/ui/file_list_ctrl.h"
#include "vaultdesk/ui/main_frame.h"
#pragma push_macro("slots")
#undef slots
#include "vaultdesk/core/container.h"
#pragma pop_macro("slots")

namespace fb::vault {
namespace {

std::vector<std::uint8_t> ProtectedImage(const std::string& name, const char* digits) {
  offline::OfflineImage img = testing::SampleProject(name, 300);
  img.password = offline::MakePasswordBlock(digits);
  offline::ImageBuffer b = offline::EncodeImage(img);
  return {b.data(), b.data() + b.size()};
}

// Records what the core says; a job may run while it asks a question (a modal moment).
struct IntrudingFeedback : testing::RecordingFeedback {
  std::function<void()> during;
  bool Confirm(const std::string& text) override {
    if (during) during();
    return RecordingFeedback::Confirm(text);
  }
};

// Answers the view's questions from settings and counts them.
struct Answers {
  bool password = true;
  int passwordAsked = 0;
  QString exportPath;
  QString importPath;
};

struct ViewRig {
  VirtualClock clock;
  std::shared_ptr<sim::Simulator> sim;
  IntrudingFeedback feedback;
  std::filesystem::path root = fb::testing::FreshTestFolder("view");
  std::unique_ptr<CMainFrame> frame;
  std::unique_ptr<VaultCore> core;
  CVaultdeskView* view = nullptr;
  Answers answers;

  explicit ViewRig(std::vector<sim::UnitConfig> configs, const std::string& language = "chinese") {
    sim = std::make_shared<sim::Simulator>(clock, std::move(configs));
    frame = std::make_unique<CMainFrame>(language, SourceData());
    core = std::make_unique<VaultCore>(wirebus::SimLinkFactory(sim), clock, feedback);
    view = new CVaultdeskView(*frame, *core, feedback, root);
    frame->setCentralWidget(view);
    view->SetPrompts({[this](const CProjectFileInfo&) {
                        ++answers.passwordAsked;
                        return answers.password;
                      },
                      [this](const QString&) { return answers.exportPath; },
                      [this] { return answers.importPath; }});
    frame->resize(900, 560);
    frame->show();
    frame->ApplyStartLanguage();
    EXPECT_TRUE(core->SearchProgrammers());
    view->ShowProgrammers();
  }
  ~ViewRig() { (void)polyglotte::SetResourceMan(0, ""), polyglotte::SetPairEnglish(false); }

  static std::string SourceData() {
    const char* src = std::getenv("FB_SOURCE_DIR");
    return std::string(src ? src : ".") + "/vaultdesk/data";
  }
  static sim::UnitConfig Unit(const std::string& text, std::uint32_t cfSectors = 8000) {
    sim::UnitConfig c = sim::UnitConfig::Named("Briskcut 3300U");
    c.unitText = text;
    c.cfSectors = cfSectors;
    return c;
  }
  bool Enabled(int id) { return frame->Command(id)->isEnabled(); }
  void Open(int row) {
    view->SelectRows({row});
    view->OnOpen();
  }
  // Programmer row, then the medium row with this text.
  void OpenMedium(int programmer, const QString& medium) {
    Open(programmer);
    const int row = static_cast<int>(view->Rows().indexOf(medium));
    ASSERT_GE(row, 0) << medium.toStdString();
    Open(row);
    ASSERT_EQ(view->CurrentLevel(), FileLevel);
  }
  void Add(const std::vector<std::uint8_t>& image) {
    ASSERT_TRUE(core->AddProject(image));
    view->OnRefresh();
  }
  void Key(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  }
  void Picture(const char* name) {
    const char* out = std::getenv("FB_TEST_OUTPUT");
    const auto folder = std::filesystem::path(out ? out : "/tmp/fusebay-tests") / "screenshots";
    std::filesystem::create_directories(folder);
    QApplication::processEvents();
    EXPECT_TRUE(frame->grab().save(QString::fromStdString((folder / name).string()), "PNG"));
  }
};

TEST(VaultdeskViewTest, UpTwiceThenBackTwiceReturnsToTheSameFlashList) {
  ViewRig rig({ViewRig::Unit("U-0"), ViewRig::Unit("U-1")});
  // Two of one model, each named by its serial number.
  EXPECT_EQ(rig.view->Rows(), (QStringList{"Briskcut 3300U - SN U-1", "Briskcut 3300U - SN U-0"}));
  EXPECT_FALSE(rig.Enabled(cmd::kBack));
  EXPECT_FALSE(rig.Enabled(cmd::kUp));
  rig.Picture("vaultdesk-programmers.png");

  rig.Open(1);
  EXPECT_EQ(rig.view->CurrentLevel(), MediumLevel);
  EXPECT_EQ(rig.view->Rows(), (QStringList{"FLASH", "CF"}));
  EXPECT_EQ(rig.view->PanelTitle(), QString("Briskcut 3300U - SN U-0"));
  EXPECT_TRUE(rig.frame->OperationMenuShown());
  rig.Picture("vaultdesk-media.png");
  rig.Open(0);
  EXPECT_EQ(rig.view->CurrentLevel(), FileLevel);
  EXPECT_TRUE(rig.frame->EditMenuShown());
  EXPECT_EQ(rig.core->CurrentMedium(), Medium::Flash);
  rig.Add(testing::SampleImage("OnUnitOne", 500));
  EXPECT_EQ(rig.view->Rows(), QStringList{"OnUnitOne"});

  rig.view->OnUp();
  EXPECT_EQ(rig.view->CurrentLevel(), MediumLevel);
  rig.view->OnUp();
  EXPECT_EQ(rig.view->CurrentLevel(), ProgramLevel);
  EXPECT_FALSE(rig.Enabled(cmd::kForward));
  rig.view->OnBack();
  EXPECT_EQ(rig.view->CurrentLevel(), MediumLevel);
  EXPECT_TRUE(rig.Enabled(cmd::kForward));
  rig.view->OnBack();
  EXPECT_EQ(rig.view->CurrentLevel(), FileLevel);
  EXPECT_TRUE(rig.Enabled(cmd::kForward));
  EXPECT_EQ(rig.core->Programmers().CurrentIndex(), 1);
  EXPECT_EQ(rig.core->CurrentMedium(), Medium::Flash);
  EXPECT_EQ(rig.view->Rows(), QStringList{"OnUnitOne"});
  // Forward goes the other way; a new Open clears it.
  rig.view->OnForward();
  EXPECT_EQ(rig.view->CurrentLevel(), MediumLevel);
  EXPECT_EQ(rig.view->BackCount(), 3);
  rig.Open(1);
  EXPECT_EQ(rig.core->CurrentMedium(), Medium::Cf);
  EXPECT_FALSE(rig.Enabled(cmd::kForward));
  EXPECT_TRUE(rig.view->Rows().isEmpty());
}

TEST(VaultdeskViewTest, EnablingAndContextMenusPerLevel) {
  ViewRig rig({ViewRig::Unit("U-0")});
  auto menuState = [&] {
    std::unique_ptr<QMenu> menu(rig.view->BuildContextMenu());
    std::vector<std::pair<int, bool>> entries;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) entries.emplace_back(a->data().toInt(), a->isEnabled());
    return entries;
  };
  using E = std::vector<std::pair<int, bool>>;
  for (int id : {cmd::kSearch, cmd::kFolders}) EXPECT_FALSE(rig.Enabled(id)) << id;
  EXPECT_TRUE(rig.Enabled(cmd::kView));
  EXPECT_EQ(menuState(), (E{{cmd::kRefresh, true}}));

  rig.Open(0);
  rig.view->SelectRows({});
  EXPECT_EQ(menuState(), (E{{cmd::kOpen, false}, {cmd::kRefresh, true}, {cmd::kFormat, false}, {cmd::kCollate, false}}));
  EXPECT_FALSE(rig.Enabled(cmd::kFormat));
  rig.view->SelectRows({0});
  EXPECT_EQ(menuState(), (E{{cmd::kOpen, true}, {cmd::kRefresh, false}, {cmd::kFormat, true}, {cmd::kCollate, true}}));
  EXPECT_TRUE(rig.Enabled(cmd::kFormat));
  EXPECT_TRUE(rig.Enabled(cmd::kCollate));
  EXPECT_FALSE(rig.Enabled(cmd::kImport));
  EXPECT_FALSE(rig.Enabled(cmd::kDelete));

  rig.Open(0);
  rig.Add(testing::SampleImage("One", 100));
  rig.Add(testing::SampleImage("Two", 100, 2));
  rig.view->SelectRows({});
  EXPECT_EQ(menuState(), (E{{cmd::kDelete, false}, {cmd::kRefresh, true}}));
  EXPECT_TRUE(rig.Enabled(cmd::kImport));
  EXPECT_FALSE(rig.Enabled(cmd::kExport));
  rig.view->SelectRows({0, 1});
  EXPECT_EQ(menuState(), (E{{cmd::kDelete, true}, {cmd::kRefresh, true}}));
  EXPECT_TRUE(rig.Enabled(cmd::kDelete));
  EXPECT_FALSE(rig.Enabled(cmd::kExport));
  rig.view->SelectRows({1});
  EXPECT_TRUE(rig.Enabled(cmd::kExport));
  // View is enabled and changes nothing.
  const QStringList rows = rig.view->Rows();
  rig.frame->Command(cmd::kView)->trigger();
  EXPECT_EQ(rig.view->Rows(), rows);
}

TEST(VaultdeskViewTest, PanelLinesPerLevel) {
  // The programmer found last is listed first.
  ViewRig rig({ViewRig::Unit("U-1", 0), ViewRig::Unit("U-0")});
  auto texts = [&] {
    QStringList t;
    for (const PanelLine& l : rig.view->PanelLines()) t << QString("%1@%2").arg(l.text).arg(l.y);
    return t;
  };
  EXPECT_EQ(rig.view->PanelTitle(), QString::fromUtf8("脱机工程文件管理"));
  EXPECT_EQ(texts(), QStringList{QString::fromUtf8("当前连接编程器: 2@70")});

  rig.Open(0);
  rig.Open(0);  // FLASH, formatted on the way
  rig.view->OnUp();
  CProgrammerInfo* unit = rig.core->Programmers().Current();
  ASSERT_TRUE(unit->flashPresent && unit->cfPresent);
  char used[32], free[32];
  std::snprintf(used, sizeof used, "%0.2f", unit->flash.used / 1048576.0);
  std::snprintf(free, sizeof free, "%0.2f", unit->flash.free / 1048576.0);
  QStringList lines = texts();
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0], QString::fromUtf8("FLASH容量: 4.00 MB@70"));
  EXPECT_EQ(lines[1], QString::fromUtf8("已用容量:  %1 MB@90").arg(used));
  EXPECT_EQ(lines[2], QString::fromUtf8("可用容量:  %1 MB@110").arg(free));
  EXPECT_TRUE(lines[3].startsWith(QString::fromUtf8("CF 卡容量: "))) << lines[3].toStdString();
  EXPECT_TRUE(lines[3].endsWith("@140")) << lines[3].toStdString();
  // A card that reads 0 bytes was pulled out.
  unit->cf.capacity = 0;
  lines = texts();
  EXPECT_EQ(lines.back(), QString("CF card has been pulled out!@140"));

  rig.Open(0);
  rig.Add(testing::SampleImage("Alpha", 300));
  rig.Add(testing::SampleImage("Beta", 40000, 3));
  rig.view->SelectRows({0});
  lines = texts();
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines[0], QString::fromUtf8("工程名:Alpha@70"));
  EXPECT_TRUE(lines[4].startsWith(QString::fromUtf8("文件大小:"))) << lines[4].toStdString();
  EXPECT_EQ(lines[5], QString::fromUtf8("文件备注:@170"));
  EXPECT_EQ(rig.view->PanelRemark(), QString("a remark"));
  rig.Picture("vaultdesk-files.png");
  rig.view->SelectRows({0, 1});
  const auto& files = rig.core->Files();
  char total[32];
  std::snprintf(total, sizeof total, "%0.2f", (files[0].size + files[1].size) / 1048576.0);
  EXPECT_EQ(texts(), (QStringList{QString::fromUtf8("选择文件2@70"), QString::fromUtf8("总文件大小:%1MB@90").arg(total)}));
  EXPECT_EQ(rig.view->PanelTitle(), QString("FLASH"));
}

// A caption carries the blank its language puts before a value: English has one, Chinese runs
// straight on; the count and the total follow their captions directly, the total's MB without a
// blank. Pictures of the medium and file levels in both languages.
TEST(VaultdeskViewTest, PanelCaptionsCarryTheirLanguagesBlank) {
  ViewRig rig({ViewRig::Unit("U-0")}, "english");
  rig.OpenMedium(0, "FLASH");
  rig.Add(testing::SampleImage("Alpha", 300));
  rig.Add(testing::SampleImage("Beta", 40000, 3));
  const auto& files = rig.core->Files();
  ASSERT_EQ(rig.view->Rows(), (QStringList{"Alpha", "Beta"}));
  char size[32], total[32];
  std::snprintf(size, sizeof size, "%0.2f", files[0].size / 1048576.0);
  std::snprintf(total, sizeof total, "%0.2f", (files[0].size + files[1].size) / 1048576.0);
  struct Language {
    int command;
    const char *project, *size, *selected, *total, *shot;
  } languages[] = {
      {cmd::kChinese, "工程名:Alpha", "文件大小:%1 MB", "选择文件2", "总文件大小:%1MB", "zh"},
      {cmd::kEnglish, "Project: Alpha", "Size: %1 MB", "Files selected 2", "Total size: %1MB", "en"},
  };
  // With the window's title drawn above it.
  auto shot = [&](const char* level, const char* language) {
    QApplication::processEvents();
    fb::testing::SaveWindowsShot({{rig.frame->windowTitle(), rig.frame->grab()}},
                                 std::string("vaultdesk-panel-") + level + "-" + language);
  };
  for (const Language& l : languages) {
    SCOPED_TRACE(l.shot);
    rig.frame->Command(l.command)->trigger();
    rig.view->SelectRows({0});
    std::vector<PanelLine> lines = rig.view->PanelLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].text, QString::fromUtf8(l.project));
    EXPECT_EQ(lines[4].text, QString::fromUtf8(l.size).arg(size));
    shot("one-file", l.shot);
    rig.view->SelectRows({0, 1});
    lines = rig.view->PanelLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, QString::fromUtf8(l.selected));
    EXPECT_EQ(lines[1].text, QString::fromUtf8(l.total).arg(total));
    shot("two-files", l.shot);
    rig.view->OnUp();
    shot("media", l.shot);
    rig.Open(static_cast<int>(rig.view->Rows().indexOf("FLASH")));
  }
}

TEST(VaultdeskViewTest, ProgrammerWithoutMediaAndLostProgrammer) {
  sim::UnitConfig bare = ViewRig::Unit("U-0", 0);
  bare.flashId = sim::kNoFlashPart;
  ViewRig rig({ViewRig::Unit("U-1"), bare});
  rig.Open(0);
  EXPECT_TRUE(rig.view->Rows().isEmpty());
  EXPECT_EQ(rig.view->PanelLines().at(0).text, QString::fromUtf8("当前编程器无存储介质"));
  // The second programmer goes away while its media are shown: back to the programmers.
  rig.view->OnUp();
  rig.Open(1);
  ASSERT_EQ(rig.view->CurrentLevel(), MediumLevel);
  rig.sim->GetUnit(0).Unplug();
  rig.view->OnRefresh();
  EXPECT_EQ(rig.view->CurrentLevel(), ProgramLevel);
  EXPECT_EQ(rig.view->BackCount(), 0);
  EXPECT_EQ(rig.view->ForwardCount(), 0);
  EXPECT_EQ(rig.view->Rows().size(), 1);
}

TEST(VaultdeskViewTest, PasswordGuardsDeleteAndExport) {
  ViewRig rig({ViewRig::Unit("U-0")});
  rig.OpenMedium(0, "CF");
  rig.Add(testing::SampleImage("Open", 200));
  rig.Add(ProtectedImage("Locked", "135790"));
  ASSERT_EQ(rig.view->Rows(), (QStringList{"Open", "Locked"}));

  // The delete question comes first: No asks no password.
  rig.feedback.Clear();
  rig.feedback.answer = false;
  rig.view->SelectRows({0, 1});
  rig.view->DeleteSelectedProjects();
  EXPECT_EQ(rig.feedback.questions.size(), 1u);
  EXPECT_EQ(rig.answers.passwordAsked, 0);
  rig.feedback.answer = true;
  // Refused: nothing deleted, nothing read, and the status says the delete failed.
  rig.answers.password = false;
  rig.feedback.Clear();
  rig.view->SelectRows({0, 1});
  rig.view->DeleteSelectedProjects();
  EXPECT_EQ(rig.feedback.questions.size(), 1u);
  EXPECT_EQ(rig.answers.passwordAsked, 1);
  EXPECT_TRUE(rig.feedback.Said(61529));
  EXPECT_EQ(rig.view->Rows().size(), 2);
  rig.answers.exportPath = QString::fromStdString((rig.root / "locked.qv4").string());
  rig.view->SelectRows({1});
  rig.feedback.Clear();
  rig.view->OnExport();
  EXPECT_EQ(rig.answers.passwordAsked, 2);
  EXPECT_TRUE(rig.feedback.Said(61467));
  EXPECT_TRUE(rig.feedback.Said(msg::kExportFailed));
  EXPECT_EQ(polyglotte::ResString(0, msg::kExportFailed), "导出文件失败!");
  EXPECT_FALSE(std::filesystem::exists(rig.root / "locked.qv4"));
  EXPECT_EQ(rig.view->KeptProject(), nullptr);

  // A project without a password never asks, whatever its digit bytes hold.
  rig.view->SelectRows({0});
  rig.answers.exportPath = QString::fromStdString((rig.root / "open.qv4").string());
  rig.view->OnExport();
  EXPECT_EQ(rig.answers.passwordAsked, 2);
  EXPECT_TRUE(std::filesystem::exists(rig.root / "open.qv4"));

  rig.answers.password = true;
  rig.view->SelectRows({1});
  rig.view->DeleteSelectedProjects();
  EXPECT_EQ(rig.answers.passwordAsked, 3);
  EXPECT_EQ(rig.view->Rows(), QStringList{"Open"});
}

TEST(VaultdeskViewTest, ExportNamesFollowTheChosenFile) {
  ViewRig rig({ViewRig::Unit("U-0")});
  rig.OpenMedium(0, "FLASH");
  rig.Add(testing::SampleImage("Stored", 700));
  rig.Add(testing::SampleImage("Counted", 100, 2, std::uint16_t{5}));
  struct Case {
    const char* chosen;
    const char* written;
    const char* project;
  } cases[] = {{"plain", "plain.qv4", "plain"},
               {"other.bin", "other.bin.qv4", "other.bin"},
               {"motor v3.0", "motor v3.0.qv4", "motor v3.0"},
               {"two.dots.QV4", "two.dots.QV4", "two.dots"}};
  for (const Case& c : cases) {
    rig.answers.exportPath = QString::fromStdString((rig.root / c.chosen).string());
    rig.view->SelectRows({0});
    rig.view->OnExport();
    const auto written = rig.root / c.written;
    ASSERT_TRUE(std::filesystem::exists(written)) << c.chosen;
    std::ifstream in(written, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(UnpackImportFile(bytes), UnpackResult::Ok) << c.chosen;
    ASSERT_TRUE(StripExportHeader(bytes)) << c.chosen;
    CProjectImage project;
    ASSERT_TRUE(ParseProject(project, bytes)) << c.chosen;
    EXPECT_EQ(project.Name(), c.project) << c.chosen;
    EXPECT_TRUE(rig.feedback.Said(61509)) << c.chosen;
  }
  // A quantity-controlled project is refused before anything is asked or written.
  rig.feedback.Clear();
  rig.answers.exportPath = QString::fromStdString((rig.root / "counted.qv4").string());
  rig.view->SelectRows({1});
  rig.view->OnExport();
  EXPECT_EQ(rig.feedback.messages, std::vector<int>{msg::kNoQuantityExport});
  EXPECT_EQ(polyglotte::ResString(0, msg::kNoQuantityExport), "产量控制文件不允许导出!");
  EXPECT_FALSE(std::filesystem::exists(rig.root / "counted.qv4"));
}

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                static_cast<std::streamsize>(bytes.size()));
}

// Where each record of an image's list begins, by type.
std::map<std::uint8_t, std::size_t> RecordPlaces(const std::vector<std::uint8_t>& image) {
  std::map<std::uint8_t, std::size_t> at;
  for (std::size_t pos = 0; pos + 3 <= image.size() && image[pos] != offline::kRecEnd;
       pos += 3 + (image[pos + 1] << 8 | image[pos + 2]))
    at.emplace(image[pos], pos);
  return at;
}

// One byte gone bad, in an export file or in a project on the FLASH, is seen: the import refuses
// the file and stores nothing; the project looked at is marked damaged (row and panel) and the
// export refuses it; sound files and projects go through as before.
TEST(VaultdeskViewTest, DamagedProjectsAreRefusedAndMarked) {
  ViewRig rig({ViewRig::Unit("U-0")});
  rig.OpenMedium(0, "FLASH");
  rig.Add(ProtectedImage("Locked", "135790"));
  const std::filesystem::path sound = rig.root / "Locked.qv4", damaged = rig.root / "damaged.qv4";
  rig.answers.exportPath = QString::fromStdString(sound.string());
  rig.view->SelectRows({0});
  rig.view->OnExport();
  const std::vector<std::uint8_t> file = FileBytes(sound);
  std::vector<std::uint8_t> inner = file;
  ASSERT_EQ(UnpackImportFile(inner), UnpackResult::Ok);
  std::vector<std::uint8_t> image = inner;
  ASSERT_TRUE(StripExportHeader(image));
  CProjectImage project;
  ASSERT_TRUE(ParseProject(project, image));
  const std::map<std::uint8_t, std::size_t> at = RecordPlaces(image);
  const std::size_t imageAt = kContainerHead + kExportHeaderSize;  // in the file and in the inner block
  struct Case {
    const char* what;
    std::size_t at;  // in the image
    bool parityAnew;  // the container written again around the changed image, its parity sound
  } cases[] = {
      {"zone data", project.zones[0].offset + 5, false},
      {"password byte", at.at(offline::kRecPassword) + 4, false},
      {"password flag", at.at(offline::kRecPassword) + 3, false},
      {"chip name", at.at(offline::kRecChip) + 3, false},
      {"zone length", at.at(offline::kRecZones) + 4 + 7, false},
      {"zone data, parity anew", project.zones[0].offset + 5, true},
  };
  rig.view->OnUp();
  rig.Open(static_cast<int>(rig.view->Rows().indexOf("CF")));
  rig.answers.importPath = QString::fromStdString(damaged.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = file;
    if (c.parityAnew) {
      std::vector<std::uint8_t> changed = inner;
      changed[kExportHeaderSize + c.at] ^= 0x01;
      bytes = ScrambleInner(changed);
    } else {
      bytes[imageAt + c.at] ^= 0x01;
    }
    WriteBytes(damaged, bytes);
    rig.feedback.Clear();
    rig.view->ImportProjectFile();
    EXPECT_EQ(rig.feedback.messages, std::vector<int>{msg::kFileDamaged});
    EXPECT_TRUE(rig.feedback.Said(msg::kImportFailed));
    EXPECT_TRUE(rig.view->Rows().isEmpty());
  }
  EXPECT_EQ(polyglotte::ResString(0, msg::kFileDamaged), "文件已损坏(校验和不符), 没有存入任何内容。");
  rig.answers.importPath = QString::fromStdString(sound.string());
  rig.feedback.Clear();
  rig.view->ImportProjectFile();
  EXPECT_TRUE(rig.feedback.Said(msg::kImportDone));
  EXPECT_EQ(rig.view->Rows(), QStringList{"Locked"});

  // On the FLASH a byte of the stored project's zone data goes bad.
  rig.view->OnUp();
  rig.Open(static_cast<int>(rig.view->Rows().indexOf("FLASH")));
  rig.Add(testing::SampleImage("Sound", 300));
  ASSERT_EQ(rig.view->Rows(), (QStringList{"Locked", "Sound"}));
  std::vector<std::uint8_t> stored;
  std::uint16_t quantity = 0;
  ASSERT_TRUE(rig.core->ReadProject(0, stored, quantity));
  ASSERT_TRUE(ParseProject(project, stored));
  sim::Unit& unit = rig.sim->GetUnit(0);
  const FsTables tables = testing::GetTables(unit, Medium::Flash);
  const std::vector<int> chain = ChainOf(tables, rig.core->Files()[0].slot);
  const std::uint64_t bs = tables.header.BlockSize(), bad = project.zones[0].offset + 5;
  const int block = chain[static_cast<std::size_t>(bad / bs)];
  std::vector<std::uint8_t> bytes = testing::BlocksBytes(unit, Medium::Flash, tables.header, {block});
  bytes[static_cast<std::size_t>(bad % bs)] ^= 0x40;
  testing::PutBlock(unit, Medium::Flash, tables.header, block, bytes);
  rig.view->OnRefresh();
  ASSERT_EQ(rig.view->Rows(), (QStringList{"Locked", "Sound"}));
  // Looked at alone, each is checked.
  rig.view->SelectRows({1});
  EXPECT_TRUE(rig.core->Files()[1].checked);
  EXPECT_FALSE(rig.core->Files()[1].damaged);
  rig.view->SelectRows({0});
  EXPECT_TRUE(rig.core->Files()[0].damaged);
  EXPECT_EQ(rig.view->List().item(0)->foreground().color(), QColor(Qt::red));
  EXPECT_NE(rig.view->List().item(1)->foreground().color(), QColor(Qt::red));
  QStringList lines;
  for (const PanelLine& line : rig.view->PanelLines()) lines << line.text;
  EXPECT_TRUE(lines.contains(QString::fromStdString(polyglotte::ResString(0, msg::kDamagedMark))))
      << lines.join('|').toStdString();
  rig.feedback.Clear();
  std::filesystem::remove(sound);
  rig.view->OnExport();
  EXPECT_EQ(rig.feedback.messages, std::vector<int>{msg::kStoredDamaged});
  EXPECT_TRUE(rig.feedback.Said(msg::kExportFailed));
  EXPECT_FALSE(std::filesystem::exists(sound));
  rig.view->SelectRows({1});
  rig.view->OnExport();
  EXPECT_TRUE(std::filesystem::exists(sound));
}

// A project name holding a path proposes its last part in the export dialog's own folder.
TEST(VaultdeskViewTest, ExportProposesTheNamesLastPart) {
  ViewRig rig({ViewRig::Unit("U-0")});
  rig.OpenMedium(0, "FLASH");
  rig.Add(testing::SampleImage("../../name", 100));
  rig.Add(testing::SampleImage("..\\up\\name2", 100, 2));
  QStringList proposed;
  rig.view->SetPrompts({[](const CProjectFileInfo&) { return true; },
                        [&](const QString& name) {
                          proposed << name;
                          return QString();
                        },
                        [] { return QString(); }});
  for (int row : {0, 1}) {
    rig.view->SelectRows({row});
    rig.view->OnExport();
  }
  EXPECT_EQ(proposed, (QStringList{"name.qv4", "name2.qv4"}));
}

TEST(VaultdeskViewTest, RenameIsOfferedButNeverKept) {
  ViewRig rig({ViewRig::Unit("U-0")});
  rig.OpenMedium(0, "FLASH");
  rig.Add(testing::SampleImage("Keep", 100));
  rig.Add(ProtectedImage("Guarded", "111111"));
  rig.Add(testing::SampleImage("Counted", 100, 2, std::uint16_t{3}));
  for (int row : {1, 2}) {
    rig.feedback.Clear();
    rig.view->SelectRows({row});
    rig.Key(&rig.view->List(), Qt::Key_F2);
    EXPECT_TRUE(rig.feedback.Said(61516)) << row;
    EXPECT_FALSE(rig.view->List().Editing()) << row;
  }
  rig.view->SelectRows({0});
  rig.Key(&rig.view->List(), Qt::Key_F2);
  ASSERT_TRUE(rig.view->List().Editing());
  auto* editor = rig.view->List().findChild<QLineEdit*>();
  ASSERT_TRUE(editor);
  editor->setText("Renamed");
  rig.Key(editor, Qt::Key_Return);
  QApplication::processEvents();  // the editor closes on a queued call
  EXPECT_FALSE(rig.view->List().Editing());
  EXPECT_EQ(rig.view->Rows().at(0), QString("Keep"));
  rig.view->OnRefresh();
  EXPECT_EQ(rig.view->Rows().at(0), QString("Keep"));
}

TEST(VaultdeskViewTest, KeysOfTheView) {
  ViewRig rig({ViewRig::Unit("U-0")});
  // Enter opens above the file level.
  rig.view->SelectRows({0});
  rig.Key(&rig.view->List(), Qt::Key_Return);
  EXPECT_EQ(rig.view->CurrentLevel(), MediumLevel);
  rig.view->SelectRows({0});
  rig.Key(&rig.view->List(), Qt::Key_Enter);
  ASSERT_EQ(rig.view->CurrentLevel(), FileLevel);
  rig.Add(testing::SampleImage("First", 100));
  rig.Add(testing::SampleImage("Second", 100, 2));
  // At the file level Enter opens nothing.
  rig.view->SelectRows({0});
  rig.Key(&rig.view->List(), Qt::Key_Return);
  EXPECT_EQ(rig.view->BackCount(), 2);
  // F5 lists again what another program changed.
  ASSERT_TRUE(rig.core->AddProject(testing::SampleImage("Third", 100, 3)));
  rig.view->List().clear();
  rig.Key(&rig.view->List(), Qt::Key_F5);
  EXPECT_EQ(rig.view->Rows().size(), 3);
  // Delete in the label editor deletes the project, not a character.
  rig.view->SelectRows({2});
  rig.Key(&rig.view->List(), Qt::Key_F2);
  ASSERT_TRUE(rig.view->List().Editing());
  auto* editor = rig.view->List().findChild<QLineEdit*>();
  ASSERT_TRUE(editor);
  rig.Key(editor, Qt::Key_Delete);
  EXPECT_EQ(rig.view->Rows(), (QStringList{"First", "Second"}));
}

// Up and Back a level without a mouse: Backspace in the list and Alt+Up go up, Alt+Left goes
// back, Alt+Right forward, so that a keyboard user in FLASH reaches the CF card. In the label
// editor Backspace stays a character's.
TEST(VaultdeskViewTest, KeysGoUpAndBackALevel) {
  ViewRig rig({ViewRig::Unit("U-0")});
  QApplication::setActiveWindow(rig.frame.get());
  rig.Open(0);
  rig.Open(0);
  ASSERT_EQ(rig.core->CurrentMedium(), Medium::Flash);
  rig.Add(testing::SampleImage("First", 100));
  rig.view->List().setFocus();
  QTest::keyClick(&rig.view->List(), Qt::Key_Backspace);
  EXPECT_EQ(rig.view->CurrentLevel(), MediumLevel);
  QTest::keyClick(&rig.view->List(), Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(rig.view->CurrentLevel(), FileLevel) << "back";
  QTest::keyClick(&rig.view->List(), Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(rig.view->CurrentLevel(), MediumLevel) << "forward";
  QTest::keyClick(&rig.view->List(), Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(rig.view->CurrentLevel(), ProgramLevel);
  // To the card, by keys alone: the media stand side by side, Right goes from FLASH to CF.
  for (Qt::Key key : {Qt::Key_Home, Qt::Key_Space, Qt::Key_Return, Qt::Key_Home, Qt::Key_Right, Qt::Key_Return})
    QTest::keyClick(&rig.view->List(), key);
  EXPECT_EQ(rig.core->CurrentMedium(), Medium::Cf);

  rig.view->OnUp();
  rig.Open(0);
  rig.view->SelectRows({0});
  rig.Key(&rig.view->List(), Qt::Key_F2);
  ASSERT_TRUE(rig.view->List().Editing());
  auto* editor = rig.view->List().findChild<QLineEdit*>();
  ASSERT_TRUE(editor);
  QTest::keyClick(editor, Qt::Key_Backspace);
  EXPECT_EQ(rig.view->CurrentLevel(), FileLevel);
  EXPECT_TRUE(rig.view->List().Editing());
}

TEST(VaultdeskViewTest, DroppedFileIsImportedOnlyAtTheFileLevel) {
  ViewRig rig({ViewRig::Unit("U-0")});
  // Make an export file to drop.
  rig.OpenMedium(0, "FLASH");
  rig.Add(testing::SampleImage("Source", 300));
  rig.answers.exportPath = QString::fromStdString((rig.root / "dropped.qv4").string());
  rig.view->SelectRows({0});
  rig.view->OnExport();
  ASSERT_TRUE(std::filesystem::exists(rig.root / "dropped.qv4"));
  rig.view->OnUp();
  EXPECT_FALSE(rig.view->List().DropAccepted());
  rig.Open(1);  // CF
  EXPECT_TRUE(rig.view->List().DropAccepted());
  const QString dropped = QString::fromStdString((rig.root / "dropped.qv4").string());
  const QString missing = QString::fromStdString((rig.root / "missing.qv4").string());
  // Only the first file counts.
  rig.view->AddDroppedFiles({dropped, dropped});
  EXPECT_EQ(rig.view->Rows(), QStringList{"dropped"});
  rig.feedback.Clear();
  rig.view->AddDroppedFiles({missing, dropped});
  EXPECT_EQ(rig.feedback.lastRange, 16);
  EXPECT_EQ(rig.feedback.statuses, std::vector<int>{msg::kOpenFileFailed});
  EXPECT_EQ(rig.view->Rows(), QStringList{"dropped"});
  // Through the list's own drop.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(dropped)});
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rig.view->List().viewport(), &drop);
  EXPECT_TRUE(rig.feedback.Said(61524) || rig.feedback.Said(msg::kSameName) || rig.feedback.Said(msg::kOpenFileFailed));
}

// Runs command while answering each modal window it shows, as it comes up (the file dialog, a
// question the dialog asks, the dialog again after it).
void Answering(const std::function<void()>& command, const std::function<void(QWidget&)>& act) {
  QTimer timer;
  QWidget* last = nullptr;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w != last) {
      last = w;
      // Out of the timer's own call: the window's answer may open the next one.
      QTimer::singleShot(0, w, [&act, w] { act(*w); });
    }
  });
  timer.start(0);
  command();
}

// A view of the rig's frame with the program's own dialogs, at the FLASH's projects.
std::unique_ptr<CVaultdeskView> OwnViewAtFlash(ViewRig& rig) {
  auto own = std::make_unique<CVaultdeskView>(*rig.frame, *rig.core, rig.feedback, rig.root);
  own->ShowProgrammers();
  own->SelectRows({0});
  own->OnOpen();
  own->SelectRows({static_cast<int>(own->Rows().indexOf("FLASH"))});
  own->OnOpen();
  EXPECT_EQ(own->CurrentLevel(), FileLevel);
  return own;
}

// Answers a file dialog with name typed into it in folder.
std::function<void(QWidget&)> TypeIn(const std::filesystem::path& folder, const QString& name) {
  return [folder, name](QWidget& w) {
    if (auto* dialog = qobject_cast<QFileDialog*>(&w)) {
      dialog->setDirectory(QString::fromStdString(folder.string()));
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
      static_cast<QDialog*>(dialog)->accept();
    }
  };
}

// An export never replaces a file without a question about that file: the name typed without a
// suffix is asked about as the ".qv4" file it becomes, in the dialog and again in the view; a name
// holding quotes is written whole, as the dialog shows it.
TEST(VaultdeskViewTest, ExportAsksAboutTheFileItWritesAndKeepsQuotedNames) {
  ViewRig rig({ViewRig::Unit("U-0")});
  rig.OpenMedium(0, "FLASH");
  std::string quoted;
  ASSERT_TRUE(Utf8ToGbk("-电机 \"#1\" 50%", quoted));
  for (const std::string& name : {std::string("A"), std::string("B"), quoted}) rig.Add(testing::SampleImage(name, 100));
  const std::filesystem::path v2 = rig.root / "v2.qv4";
  auto exportRow = [&](CVaultdeskView& view, const char* row) {
    view.SelectRows({static_cast<int>(view.Rows().indexOf(QString::fromUtf8(row)))});
    view.OnExport();
  };
  // A prompt that gives the name as typed, without its suffix: the view asks before it replaces.
  rig.answers.exportPath = QString::fromStdString((rig.root / "v2").string());
  rig.feedback.questions.clear();
  exportRow(*rig.view, "A");
  const std::vector<std::uint8_t> first = FileBytes(v2);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(rig.feedback.questions.empty());
  rig.feedback.answer = false;
  exportRow(*rig.view, "B");
  ASSERT_EQ(rig.feedback.questions.size(), 1u);
  EXPECT_NE(rig.feedback.questions[0].find(v2.string()), std::string::npos) << rig.feedback.questions[0];
  EXPECT_EQ(FileBytes(v2), first) << "kept when the answer is no";
  rig.feedback.answer = true;
  exportRow(*rig.view, "B");
  EXPECT_NE(FileBytes(v2), first) << "replaced when the answer is yes";

  // The program's own dialog.
  const std::unique_ptr<CVaultdeskView> ownView = OwnViewAtFlash(rig);
  CVaultdeskView& own = *ownView;
  const std::vector<std::uint8_t> second = FileBytes(v2);
  int dialogs = 0, questions = 0;
  Answering([&] { exportRow(own, "A"); }, [&](QWidget& w) {
    if (auto* box = qobject_cast<QMessageBox*>(&w)) {
      ++questions;
      box->button(QMessageBox::No)->click();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(&w)) {
      if (dialogs++ > 0) return dialog->reject();
      dialog->setDirectory(QString::fromStdString(rig.root.string()));
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText("v2");
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, which checks the name
    }
  });
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(FileBytes(v2), second);
  // The proposal of a name holding quotes is the name.
  QString proposed;
  Answering([&] { exportRow(own, "-电机 \"#1\" 50%"); }, [&](QWidget& w) {
    if (auto* dialog = qobject_cast<QFileDialog*>(&w)) {
      proposed = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
      dialog->setDirectory(QString::fromStdString(rig.root.string()));
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText(proposed);
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, which checks the name
    }
  });
  EXPECT_EQ(proposed, QString::fromUtf8("-电机 \"#1\" 50%.qv4"));
  EXPECT_TRUE(std::filesystem::exists(rig.root / "-电机 \"#1\" 50%.qv4"));
  EXPECT_FALSE(std::filesystem::exists(rig.root / "#1.qv4"));

  // Names a user types: a leading "-", "#", "%", one as long as the folder takes; each is written
  // as typed and imported back under it.
  auto typeIn = [&](const QString& name) { return TypeIn(rig.root, name); };
  const std::size_t limit = NameLimitOf(rig.root);
  std::string longest;
  while (longest.size() + 3 <= limit - 4) longest += "名";
  longest.append(limit - 4 - longest.size(), '%');
  for (const std::string& typed : {std::string("-x #2 50%"), longest}) {
    SCOPED_TRACE(typed);
    const QString name = QString::fromStdString(typed);
    Answering([&] { exportRow(own, "A"); }, typeIn(name));
    ASSERT_TRUE(std::filesystem::exists(rig.root / (typed + ".qv4")));
    Answering([&] { own.ImportProjectFile(); }, typeIn(name + ".qv4"));
    EXPECT_TRUE(own.Rows().contains(name)) << own.Rows().join(", ").toStdString();
  }
}

// The programmer shows names in GBK alone, and Make Offline Project makes no other: a name with
// letters GBK lacks goes onto it by neither Export (no file is written) nor Import (a file an
// earlier build exported so is refused). An export file named in GBK, as a Chinese Windows system
// leaves it, is listed by Import and imported.
TEST(VaultdeskViewTest, NamesGoOntoTheProgrammerAsItTakesThem) {
  ViewRig rig({ViewRig::Unit("U-0")});
  rig.OpenMedium(0, "FLASH");
  rig.Add(testing::SampleImage("A", 100));
  const std::unique_ptr<CVaultdeskView> ownView = OwnViewAtFlash(rig);
  CVaultdeskView& own = *ownView;
  auto typeIn = [&](const QString& name) { return TypeIn(rig.root, name); };
  const std::string lacking = "刘䶮 v1";
  rig.feedback.Clear();
  own.SelectRows({0});
  Answering([&] { own.OnExport(); }, typeIn(QString::fromStdString(lacking)));
  EXPECT_EQ(rig.feedback.messages, std::vector<int>{msg::kNameNotGbk});
  EXPECT_FALSE(std::filesystem::exists(rig.root / (lacking + ".qv4")));

  const std::filesystem::path earlier = rig.root / "earlier.qv4";
  CProjectImage project;
  ASSERT_TRUE(ParseProject(project, testing::SampleImage(offline::ImageName(lacking), 100)));
  ASSERT_TRUE(rig.core->WriteExportFile(BuildMediumImage(project, Medium::Flash, offline::kNoQuantityLimit), earlier));
  rig.feedback.Clear();
  Answering([&] { own.ImportProjectFile(); }, typeIn("earlier"));
  EXPECT_EQ(rig.feedback.messages, std::vector<int>{msg::kNameNotGbk});
  EXPECT_TRUE(rig.feedback.Said(msg::kImportFailed));
  EXPECT_EQ(own.Rows(), QStringList{"A"});

  // "导出.qv4" written in GBK, holding the project "motor v3.0".
  own.SelectRows({0});
  Answering([&] { own.OnExport(); }, typeIn("motor v3.0"));
  ASSERT_TRUE(std::filesystem::exists(rig.root / "motor v3.0.qv4"));
  std::filesystem::rename(rig.root / "motor v3.0.qv4", rig.root / "\xB5\xBC\xB3\xF6.qv4");
  QStringList listed;
  Answering([&] { own.ImportProjectFile(); }, [&](QWidget& w) {
    if (auto* dialog = qobject_cast<QFileDialog*>(&w)) {
      dialog->setDirectory(QString::fromStdString(rig.root.string()));
      auto* list = dialog->findChild<QListWidget*>("lstGbkNames");
      for (int i = 0; list && i < list->count(); ++i) listed << list->item(i)->text();
      if (list && list->count())
        emit list->itemActivated(list->item(0));
      else
        dialog->reject();
    }
  });
  EXPECT_EQ(listed, QStringList{"导出.qv4"});
  EXPECT_EQ(own.Rows(), (QStringList{"A", "motor v3.0"}));
  EXPECT_EQ(polyglotte::ResString(0, msg::kNameNotGbk).substr(0, 9), "工程名");
}

TEST(VaultdeskViewTest, ImportOffersProjectsEncryptedFilesAndAll) {
  ViewRig rig({ViewRig::Unit("U-0")});
  // A view of its own keeps the program's own prompts.
  CVaultdeskView own(*rig.frame, *rig.core, rig.feedback, rig.root);
  own.ShowProgrammers();
  own.SelectRows({0});
  own.OnOpen();
  own.SelectRows({static_cast<int>(own.Rows().indexOf("FLASH"))});
  own.OnOpen();
  ASSERT_EQ(own.CurrentLevel(), FileLevel);
  QStringList filters;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
        filters = dialog->nameFilters();
        dialog->reject();
      }
  });
  own.ImportProjectFile();
  EXPECT_EQ(filters, (QStringList{"Off-Project(*.qv4)", "Encrypted File(*.qve)", "All File(*.*)"}));
}

TEST(VaultdeskViewTest, NothingElseRunsWhileACommandWaits) {
  // The delete question stands for every modal moment of a long command: while it is open,
  // commands, keys, drops and timer jobs are held.
  ViewRig rig({ViewRig::Unit("U-0")});
  rig.OpenMedium(0, "FLASH");
  rig.Add(testing::SampleImage("Busy", 100));
  rig.Add(testing::SampleImage("Other", 100, 2));
  CVaultdeskView& view = *rig.view;
  IntrudingFeedback& intruding = rig.feedback;
  int ran = 0;
  intruding.during = [&] {
    EXPECT_TRUE(view.Busy());
    EXPECT_FALSE(rig.frame->Command(cmd::kUp)->isEnabled());
    view.OnCommand(cmd::kRefresh);
    view.OnUp();
    view.OnBack();
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(&view.List(), &f5);
    view.AddDroppedFiles({"/nonexistent"});
    EXPECT_FALSE(view.RunExclusive([&] { ++ran; }));
    // A close asked for now (the title bar) waits for the command's end.
    EXPECT_FALSE(rig.frame->close());
    EXPECT_TRUE(rig.frame->isVisible());
  };
  intruding.statuses.clear();
  view.SelectRows({0});
  view.DeleteSelectedProjects();
  EXPECT_FALSE(rig.frame->isVisible());
  rig.frame->show();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(view.CurrentLevel(), FileLevel);
  EXPECT_EQ(view.Rows(), QStringList{"Other"});
  EXPECT_EQ(intruding.lastRange != 16, true);
  EXPECT_FALSE(view.Busy());
  EXPECT_TRUE(view.RunExclusive([&] { ++ran; }));
  EXPECT_EQ(ran, 1);
}

TEST(VaultdeskViewTest, CopyNamesScanAgainAfterEveryCollision) {
  auto rows = [](std::initializer_list<const char*> names) {
    std::vector<CProjectFileInfo> r;
    for (const char* n : names) {
      CProjectFileInfo f;
      f.name = n;
      r.push_back(f);
    }
    return r;
  };
  const std::string copy = "\xB8\xB4\xBC\xFE";  // "复件" as images carry it
  // The copy names are listed before the name itself: each hit starts the scan again.
  std::vector<CProjectFileInfo> three;
  for (std::string n : {copy + "(1)Motor", copy + " Motor", std::string("Motor")}) {
    CProjectFileInfo f;
    f.name = n;
    three.push_back(f);
  }
  struct Named {
    std::vector<CProjectFileInfo> listed;
    std::string expected;
  } named[] = {{rows({"Other", "motor"}), ""},  // letter case alone is no collision
               {rows({"Motor"}), copy + " Motor"},
               {three, copy + "(2)Motor"}};
  for (const Named& c : named) {
    CProjectImage project;
    ASSERT_TRUE(ParseProject(project, testing::SampleImage("Motor", 100)));
    EXPECT_EQ(MakeCopyName(project, c.listed), !c.expected.empty());
    EXPECT_EQ(project.Name(), c.expected.empty() ? std::string("Motor") : c.expected);
    if (!c.expected.empty()) {
      EXPECT_EQ(project.name.size(), 67u);
    }
  }
}

TEST(VaultdeskViewTest, EnglishViewAndLanguageRoundTrip) {
  ViewRig rig({ViewRig::Unit("U-0")}, "english");
  EXPECT_EQ(rig.view->PanelTitle(), QString("Offline project manager"));
  rig.OpenMedium(0, "FLASH");
  rig.Add(testing::SampleImage("English", 300));
  rig.view->SelectRows({0});
  std::unique_ptr<QMenu> menu(rig.view->BuildContextMenu());
  EXPECT_EQ(menu->actions().at(0)->text(), QString("Delete"));
  rig.Picture("vaultdesk-english.png");
  rig.frame->Command(cmd::kChinese)->trigger();
  menu.reset(rig.view->BuildContextMenu());
  EXPECT_EQ(menu->actions().at(0)->text(), QString::fromUtf8("删除"));
  rig.frame->Command(cmd::kEnglish)->trigger();
  EXPECT_EQ(rig.view->PanelLines().at(0).text, QString("Project: English"));
}

// A format or a collate says how it went, and the media listed afresh after it do not talk over
// that: it stays until the next command.
TEST(VaultdeskViewTest, FormatAndCollateResultsStayUntilTheNextCommand) {
  ViewRig rig({ViewRig::Unit("U-0")});
  rig.Open(0);
  const struct {
    int command;
    const char* row;
    int result;
  } cases[] = {
      {cmd::kFormat, "FLASH", msg::kFormatDone},
      {cmd::kFormat, "CF", msg::kFormatDone},
      {cmd::kCollate, "FLASH", msg::kCollateDone},
      {cmd::kCollate, "CF", msg::kCollateDone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " " + c.row);
    rig.view->SelectRows({static_cast<int>(rig.view->Rows().indexOf(c.row))});
    rig.feedback.Clear();
    rig.view->OnCommand(c.command);
    ASSERT_FALSE(rig.feedback.statuses.empty());
    EXPECT_EQ(rig.feedback.statuses.back(), c.result);
    EXPECT_EQ(rig.view->Rows(), (QStringList{"FLASH", "CF"}));
  }
  rig.view->SelectRows({});
  rig.view->OnRefresh();
  EXPECT_EQ(rig.feedback.statuses.back(), msg::kFlashFound);
}

// A delete says how it went, and the projects listed afresh after it do not talk over that: the
// result stays until the next command, on either medium.
TEST(VaultdeskViewTest, DeleteResultStaysUntilTheNextCommand) {
  ViewRig rig({ViewRig::Unit("U-0")});
  for (const char* medium : {"FLASH", "CF"}) {
    SCOPED_TRACE(medium);
    rig.OpenMedium(0, medium);
    rig.Add(testing::SampleImage("Gone", 300));
    rig.Add(testing::SampleImage("Kept", 300, 2));
    rig.view->SelectRows({0});
    rig.feedback.Clear();
    rig.view->OnCommand(cmd::kDelete);
    ASSERT_FALSE(rig.feedback.statuses.empty());
    EXPECT_EQ(rig.feedback.statuses.back(), msg::kDeleteDone);
    EXPECT_EQ(rig.view->Rows(), QStringList{"Kept"});
    rig.view->OnRefresh();
    EXPECT_EQ(rig.feedback.statuses.back(), msg::kUpdateDone);
    rig.view->OnUp();
    rig.view->OnUp();
  }
}

// Every title of the panel follows a language switch, the card's as the others: the programmer
// level's, the medium level's (the programmer's model) and the file level's of either medium.
TEST(VaultdeskViewTest, PanelTitlesFollowTheLanguage) {
  ViewRig rig({ViewRig::Unit("U-0")});
  auto titles = [&](bool english) {
    rig.frame->Command(english ? cmd::kEnglish : cmd::kChinese)->trigger();
    return rig.view->PanelTitle();
  };
  const struct {
    std::function<void()> go;
    const char *zh, *en;
  } levels[] = {
      {[] {}, "脱机工程文件管理", "Offline project manager"},
      {[&] { rig.Open(0); }, "Briskcut 3300U", "Briskcut 3300U"},
      {[&] { rig.Open(static_cast<int>(rig.view->Rows().indexOf("CF"))); }, "CF 卡", "CF Card"},
      {[&] {
         rig.view->OnUp();
         rig.Open(static_cast<int>(rig.view->Rows().indexOf("FLASH")));
       },
       "FLASH", "FLASH"},
  };
  for (const auto& level : levels) {
    SCOPED_TRACE(level.en);
    level.go();
    EXPECT_EQ(titles(true), QString::fromUtf8(level.en));
    EXPECT_EQ(titles(false), QString::fromUtf8(level.zh));
  }
}

}  // namespace
}  // namespace fb::vault
