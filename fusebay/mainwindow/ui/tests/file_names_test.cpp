// The names users type, through the main window's own file dialogs on the simulated programmer:
// versions with dots, a suffix in another case, no suffix with each type chosen, files named in
// GBK beside them, projects of earlier builds and read-only ones. Nothing of another file or
// project is replaced without the question, and every file is found again by the door that reads
// it.

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "base/atomic_file.h"
#include "base/disk_names.h"
#include "base/messages.h"
#include "fusebay/controls/ui/file_dialogs.h"
#include "fusebay/mainwindow/ui/frm_load_option.h"
#include "fusebay/mainwindow/ui/frm_secret.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"
#include "fusebay/mainwindow/ui/tests/project_window_test.h"
#include "fusebay/projects/project_file.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
using testing::ModalAnswer;
using testing::ZoneBytes;
using Bytes = std::vector<std::uint8_t>;

// "固件.hex" and "电机工程" as a Chinese Windows system writes them.
const std::string kGbkFirmware = "\xB9\xCC\xBC\xFE.hex";
const std::string kGbkMotor = "\xB5\xE7\xBB\xFA\xB9\xA4\xB3\xCC";

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The names in a folder, GBK ones as they are on disk.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Answers the next file dialog as a user does: the folder, the type chosen (index; -1 as it
// comes), the name typed into the name box and Enter; a question the dialog asks gets answer,
// and a dialog left open after it (the file kept) is cancelled. The questions are kept in asked.
class TypeName {
 public:
  TypeName(const fs::path& folder, const QString& name, int filter = -1, QMessageBox::StandardButton answer = QMessageBox::Yes) {
    QObject::connect(&timer_, &QTimer::timeout, [this, folder, name, filter, answer] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        asked.push_back(box->text().toStdString());
        (box->button(answer) ? box->button(answer) : box->buttons().front())->click();
      } else if (dialog && !typedInto_) {
        typedInto_ = dialog;
        dialog->setDirectory(QString::fromStdString(folder.string()));
        if (filter >= 0) dialog->selectNameFilter(dialog->nameFilters().value(filter));
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
        // Out of the timer's own call: a question the dialog asks is answered by the next one.
        QTimer::singleShot(0, dialog, [this, dialog] {
          static_cast<QDialog*>(dialog)->accept();
          pressed_ = true;
        });
      } else if (dialog && dialog == typedInto_ && pressed_) {
        dialog->reject();  // still open: the file was kept
      }
    });
    timer_.start(0);
  }
  bool typed() const { return typedInto_ != nullptr; }
  std::vector<std::string> asked;

 private:
  QTimer timer_;
  QFileDialog* typedInto_ = nullptr;
  bool pressed_ = false;
};

std::vector<std::string> Replace(const std::string& name) { return {Txt(T_ReplaceFile, {name})}; }

class FileNamesTest : public testing::ProjectWindowTest {
 protected:
  // A pattern of seed over every zone the chip has.
  void Fill(TfrmMain& w, unsigned seed) {
    CZoneBuffer& buffer = testing::HexView(w).Buffer();
    for (int z = 0; z < kZoneCount; ++z) {
      Bytes bytes(buffer.ZoneBytes(z).size());
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 5 + seed * 17 + z);
      if (!bytes.empty()) {
        ASSERT_TRUE(buffer.SetData(z, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data(), true));
      }
    }
  }
  // The data-file Open of a typed name, loaded as the load dialog comes up: what zone 0 holds then.
  Bytes OpenTyped(TfrmMain& w, const QString& name, int filter = -1) {
    w.MenuItem("menuClearBuff")->trigger();
    auto load = ModalAnswer::For<TfrmLoadOption>([](TfrmLoadOption& d) { testing::Named<QPushButton>(d, "BtnLoad")->click(); });
    TypeName type(dir_, name, filter);
    w.MenuItem("menuOpenFile")->trigger();
    EXPECT_EQ(1, load->answered()) << name.toStdString();
    return ZoneBytes(w, 0);
  }
  bool OpenProjectTyped(TfrmMain& w, const QString& name) {
    TypeName type(dir_, name);
    w.MenuItem("menuOpenProject")->trigger();
    return type.typed() && w.State().ProjectState.ProjectOpen;
  }
  // Save Project As of a typed name, the project dialog closed with OK; the file dialog's
  // questions in *asked.
  void SaveProjectTyped(TfrmMain& w, const QString& name, std::vector<std::string>* asked = nullptr,
                        QMessageBox::StandardButton answer = QMessageBox::Yes) {
    auto secret = ModalAnswer::For<TfrmSecret>([](TfrmSecret& d) { testing::Named<QPushButton>(d, "BtnSet")->click(); });
    TypeName type(dir_, name, -1, answer);
    w.MenuItem("menuSaveProjectAs")->trigger();
    ASSERT_TRUE(type.typed());
    if (asked) *asked = type.asked;
  }
};

// Every save door with the names users give versions and types, and the doors that read them.
TEST_F(FileNamesTest, SaveAndOpenDoorsKeepEveryFileApart) {
  TfrmMain& w = Start("ATMEL", "AT89S52");
  const std::string userHex = ":0400000001020304F2\n:00000001FF\n";
  std::ofstream(dir_ / "fw.hex") << userHex;
  std::ofstream(dir_ / kGbkFirmware) << userHex;
  Fill(w, 1);
  const Bytes first = ZoneBytes(w, 0);

  constexpr int kHex = 0, kBin = 1;
  constexpr auto Yes = QMessageBox::Yes, No = QMessageBox::No;
  struct Row {
    const char* door;  // "file": Save File; "zone": zone 0's own save button
    const char* typed;
    int type;
    QMessageBox::StandardButton answer;
    std::vector<std::string> asked;
  } rows[] = {
      {"file", "fw", kHex, No, Replace("fw.hex")},  // kept: the user's file stays as it was
      {"file", "FW.HEX", kHex, No, Replace("fw.hex")},
      {"file", "fw", kHex, Yes, Replace("fw.hex")},
      {"file", "fwb", kBin, Yes, {}},
      {"file", "fw 1.5", kHex, Yes, {}},
      {"file", "fw 1.5 release", kBin, Yes, {}},
      {"file", "固件", kHex, Yes, Replace("固件.hex")},
      {"zone", "zone 1.0", kBin, Yes, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    rig_.prompt.asked.clear();
    TypeName type(dir_, QString::fromUtf8(r.typed), r.type, r.answer);
    if (std::string(r.door) == "file") w.MenuItem("menuSaveFile")->trigger();
    else w.Editing().ZoneButton(0, 0);
    EXPECT_TRUE(type.typed());
    EXPECT_EQ(type.asked, r.asked);
    // The notice of the zones a data file does not hold is no failure.
    for (const auto& a : rig_.prompt.asked)
      if (a.icon != PromptIcon::Information) ADD_FAILURE() << a.text;
    if (r.answer == No) {
      EXPECT_EQ(userHex, FileText(dir_ / "fw.hex"));
    }
  }
  // A type of the program's that this chip is not saved as stays the user's word, and is refused.
  {
    rig_.prompt.asked.clear();
    TypeName type(dir_, "fw.s19", kHex);
    w.MenuItem("menuSaveFile")->trigger();
    ASSERT_EQ(1u, rig_.prompt.asked.size());
    EXPECT_EQ(0u, rig_.prompt.asked.front().text.find(Txt(T_SaveUnknownType, {".s19", ""}).substr(0, 20)));
  }
  // One file each, under the names typed with the type chosen, the user's replaced in place.
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"fw.hex", kGbkFirmware, "fwb.bin", "fw 1.5.hex", "fw 1.5 release.bin", "zone 1.0.bin"}));
  EXPECT_NE(userHex, FileText(dir_ / kGbkFirmware));
  const std::string binary = FileText(dir_ / "fwb.bin");
  ASSERT_GE(binary.size(), first.size());
  EXPECT_EQ(first, Bytes(binary.begin(), binary.begin() + static_cast<std::ptrdiff_t>(first.size()))) << "a binary file";
  EXPECT_EQ(':', FileText(dir_ / "fw 1.5.hex").front()) << "an Intel HEX file";

  // Each is opened again by the name it was given.
  struct Open {
    const char* typed;
    int type;
  } opens[] = {{"fw", kHex}, {"fw 1.5", kHex}, {"fwb", kBin}, {"fw 1.5 release", kBin}, {"固件", kHex}, {"FW.HEX", kHex}};
  for (const Open& o : opens) {
    SCOPED_TRACE(o.typed);
    EXPECT_EQ(first, OpenTyped(w, QString::fromUtf8(o.typed), o.type));
  }

  // Projects named as versions: each keeps its own data files, and opens with its own data.
  SaveProjectTyped(w, "motor v2.0");
  Fill(w, 2);
  const Bytes second = ZoneBytes(w, 0);
  SaveProjectTyped(w, "motor v2.1");
  for (const char* name : {"motor v2.0.opj", "motor v2.1.opj", "motor v2.0_0.oda", "motor v2.1_3.oda"})
    EXPECT_TRUE(fs::exists(dir_ / name)) << name;
  EXPECT_FALSE(fs::exists(dir_ / "motor v2_0.oda"));
  ASSERT_TRUE(OpenProjectTyped(w, "motor v2.0"));
  EXPECT_EQ(first, ZoneBytes(w, 0));
  ASSERT_TRUE(OpenProjectTyped(w, "motor v2.1.OPJ"));
  EXPECT_EQ(second, ZoneBytes(w, 0));

  // A project of another case: the question comes for it, and No keeps all of it.
  SaveProjectTyped(w, "case.OPJ");
  const std::map<std::string, std::string> kept{{"case.OPJ", FileText(dir_ / "case.OPJ")}, {"case_0.oda", FileText(dir_ / "case_0.oda")}};
  Fill(w, 3);
  std::vector<std::string> asked;
  {
    auto secret = ModalAnswer::For<TfrmSecret>([](TfrmSecret& d) { testing::Named<QPushButton>(d, "BtnSet")->click(); });
    TypeName type(dir_, "case.opj", -1, No);
    w.MenuItem("menuSaveProjectAs")->trigger();
    asked = type.asked;
    EXPECT_EQ(0, secret->answered());
  }
  EXPECT_EQ(asked, Replace("case.OPJ"));
  for (const auto& [name, bytes] : kept) EXPECT_EQ(bytes, FileText(dir_ / name)) << name;
  EXPECT_FALSE(fs::exists(dir_ / "case.opj"));

  // A project an earlier build saved as "old v1.0" (its data files cut at the dot) still opens;
  // a new project whose data files would be its own asks first, and No keeps them.
  Fill(w, 4);
  const Bytes old = ZoneBytes(w, 0);
  SaveProjectTyped(w, "old v1");
  fs::rename(dir_ / "old v1.opj", dir_ / "old v1.0");
  const std::string oldData = FileText(dir_ / "old v1_0.oda");
  Fill(w, 5);
  rig_.prompt.asked.clear();
  rig_.prompt.answers = {PromptAnswer::No};
  SaveProjectTyped(w, "old v1");
  ASSERT_EQ(1u, rig_.prompt.asked.size());
  EXPECT_NE(std::string::npos, rig_.prompt.asked.front().text.find("old v1_0.oda"));
  EXPECT_EQ(PromptButtons::YesNoDefaultNo, rig_.prompt.asked.front().buttons);
  EXPECT_FALSE(fs::exists(dir_ / "old v1.opj"));
  EXPECT_EQ(oldData, FileText(dir_ / "old v1_0.oda"));
  ASSERT_TRUE(OpenProjectTyped(w, "old v1.0"));
  EXPECT_EQ(old, ZoneBytes(w, 0));

  // A name whose data files' names would be too long is refused where it is typed.
  const std::size_t limit = NameLimitOf(dir_);
  const std::string longName(limit - 7, 'n');  // "....opj" fits, "..._sn0.oda" would not
  rig_.prompt.asked.clear();
  SaveProjectTyped(w, QString::fromStdString(longName), &asked);
  EXPECT_EQ(asked, (std::vector<std::string>{Txt(T_NameTooLong, {NameForBox(longName + ".opj"), std::to_string(limit - 3), std::to_string(limit - 4)})}));
  EXPECT_FALSE(fs::exists(dir_ / (longName + ".opj")));
  EXPECT_TRUE(rig_.prompt.asked.empty()) << "no save was tried";
}

// A released project guarded against a stray save (read-only files) is left byte for byte and
// mode for mode, and the save says so; a read-only data file too, after the plain question.
TEST_F(FileNamesTest, ReadOnlyFilesAreLeftAsTheyAreAndTheSaveSaysSo) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  Fill(w, 1);
  SaveProjectTyped(w, "ro");
  const std::string released = ":0100000055AA\n:00000001FF\n";
  std::ofstream(dir_ / "released.hex") << released;
  auto guard = [&](const std::string& name, bool readOnly) {
    fs::permissions(dir_ / name, readOnly ? fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read
                                          : fs::perms::owner_read | fs::perms::owner_write);
  };
  for (const std::string& name : Names(dir_)) guard(name, true);
  std::map<std::string, std::string> before;
  for (const std::string& name : Names(dir_)) before[name] = FileText(dir_ / name);
  auto saidReadOnly = [&] {
    for (const auto& a : rig_.prompt.asked)
      if (a.text.find(Txt(T_ReadOnlyLeftAlone)) != std::string::npos) return true;
    return false;
  };

  Fill(w, 2);  // a byte typed into the open project
  for (const bool projectFileToo : {true, false}) {
    SCOPED_TRACE(projectFileToo);
    guard("ro.opj", projectFileToo);
    rig_.prompt.asked.clear();
    w.MenuItem("menuSaveProjectX")->trigger();
    EXPECT_TRUE(saidReadOnly());
    for (const auto& [name, bytes] : before) EXPECT_EQ(bytes, FileText(dir_ / name)) << name;
    EXPECT_TRUE(IsReadOnlyFile(dir_ / "ro_0.oda"));
  }
  rig_.prompt.asked.clear();
  TypeName type(dir_, "released", 0, QMessageBox::Yes);
  w.MenuItem("menuSaveFile")->trigger();
  EXPECT_EQ(type.asked, Replace("released.hex")) << "the plain question, nothing more";
  EXPECT_TRUE(saidReadOnly());
  EXPECT_EQ(released, FileText(dir_ / "released.hex"));
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"ro.opj", "ro_0.oda", "ro_1.oda", "ro_2.oda", "ro_3.oda", "released.hex"}));
}

// A project whose names a Chinese Windows system wrote in GBK, as an archive unpacks it: Open
// Project lists it and opens it, by its name typed too, and Save Project writes it under the names
// it has, beside no second set.
TEST_F(FileNamesTest, AProjectNamedInGbkIsListedOpenedAndSavedUnderItsNames) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  Fill(w, 6);
  const Bytes saved = ZoneBytes(w, 0);
  SaveProjectTyped(w, "电机工程");
  for (const char* tail : {".opj", "_0.oda", "_1.oda", "_2.oda", "_3.oda"})
    fs::rename(dir_ / (std::string("电机工程") + tail), dir_ / (kGbkMotor + tail));
  const std::set<std::string> onDisk = Names(dir_);

  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT89S52"));
  QStringList listed;
  auto answer = ModalAnswer::For<QFileDialog>([&](QFileDialog& d) { listed = testing::ActivateFirstGbkNamed(d, dir_); });
  w.MenuItem("menuOpenProject")->trigger();
  EXPECT_EQ(listed, QStringList{"电机工程.opj"});
  ASSERT_TRUE(w.State().ProjectState.ProjectOpen);
  EXPECT_EQ(saved, ZoneBytes(w, 0));

  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT24C02"));
  ASSERT_TRUE(OpenProjectTyped(w, "电机工程"));
  EXPECT_EQ(saved, ZoneBytes(w, 0));
  Fill(w, 7);
  const Bytes changed = ZoneBytes(w, 0);
  rig_.prompt.asked.clear();
  w.MenuItem("menuSaveProjectX")->trigger();
  for (const auto& a : rig_.prompt.asked) ADD_FAILURE() << a.text;
  EXPECT_EQ(onDisk, Names(dir_));
  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT89S52"));
  ASSERT_TRUE(OpenProjectTyped(w, "电机工程.opj"));
  EXPECT_EQ(changed, ZoneBytes(w, 0));
}

// A data file whose name holds a line break (a project file holds none) no longer refuses the
// project: it is saved without that name, says so, and opens.
TEST_F(FileNamesTest, ADataFileNameWithALineBreakLeavesTheProjectSaved) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  const std::string name = "two\nlines.bin";
  std::ofstream(dir_ / name, std::ios::binary) << std::string(256, '\x5A');
  auto load = ModalAnswer::For<TfrmLoadOption>([](TfrmLoadOption& d) { testing::Named<QPushButton>(d, "BtnLoad")->click(); });
  {
    TypeName type(dir_, QString::fromStdString(name), 1);
    w.MenuItem("menuOpenFile")->trigger();
  }
  ASSERT_EQ(1, load->answered());
  ASSERT_EQ((dir_ / name).string(), w.State().Folders.LastDataFile);
  const Bytes data = ZoneBytes(w, 0);
  rig_.prompt.asked.clear();
  SaveProjectTyped(w, "lines");
  ASSERT_EQ(1u, rig_.prompt.asked.size());
  EXPECT_EQ(Txt(T_ProjectDataPathNotKept, {(dir_ / name).string()}), rig_.prompt.asked.front().text);
  ASSERT_TRUE(fs::exists(dir_ / "lines.opj"));
  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT89S52"));
  ASSERT_TRUE(OpenProjectTyped(w, "lines"));
  EXPECT_EQ(data, ZoneBytes(w, 0));
}

}  // namespace
}  // namespace fb
