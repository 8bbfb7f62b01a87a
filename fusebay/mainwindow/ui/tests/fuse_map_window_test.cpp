// The fuse-map editor in the main window on the simulated programmer: a GAL's rows, a JEDEC file
// of jedutil's opened and reloaded, the checksum label, edit and lock, bad and missing files.

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include "fusebay/buffer/ui/bin_edit.h"
#include "base/messages.h"
#include "base/testing/jedutil.h"
#include "base/testing/test_folder.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/mainwindow/ui/features/buffer_editing.h"
#include "fusebay/mainwindow/ui/features/data_loading.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
using testing::MainWindowRig;
using testing::ModalAnswer;

// The label's text for a plain sum of fuses.
QString SumLabel(std::uint32_t sum) {
  char pairs[16];
  std::snprintf(pairs, sizeof pairs, "%02X %02X %02X %02X ", sum >> 24, (sum >> 16) & 0xFF, (sum >> 8) & 0xFF,
                sum & 0xFF);
  return QString::fromStdString(Msg(S_CheckSum) + pairs);
}

std::vector<std::uint8_t> Fuses(const TBinEdit& edit) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(edit.Size()));
  EXPECT_TRUE(edit.GetBinData(0, edit.Size(), out.data()));
  return out;
}

QString Label(TfrmMain& w, const char* name) { return testing::Named<QLabel>(w, name)->text(); }

bool Asked(const MainWindowRig& rig, MsgId id) {
  for (const auto& a : rig.prompt.asked)
    if (a.text == Msg(id)) return true;
  return false;
}

class FuseMapWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::JedutilInstalled()) GTEST_SKIP() << "jedutil (mame-tools) is not installed";
    TfrmMain& w = rig_.Start();
    ASSERT_EQ(1, w.SelectChip("LATTICE", "GAL22V10"));
    edit_ = w.findChild<TBinEdit*>("BinEdit1");
    ASSERT_NE(nullptr, edit_);
  }
  void Open(const fs::path& file) {
    auto answer = ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
      d.selectFile(QString::fromStdString(file.string()));
      static_cast<QDialog&>(d).accept();
    });
    rig_.main().Loading().OpenDataFile();
    EXPECT_EQ(1, answer->answered());
  }

  MainWindowRig rig_;
  TBinEdit* edit_ = nullptr;
  fs::path dir_ = testing::FreshTestFolder("jed");
};

TEST_F(FuseMapWindowTest, Gal22v10OpensAndReloadsAJedutilFile) {
  TfrmMain& w = rig_.main();
  EXPECT_TRUE(edit_->isVisible());
  EXPECT_FALSE(testing::Named<QWidget>(w, "HexEditCtrl1")->isVisible());
  EXPECT_EQ(5892, edit_->Size());
  EXPECT_EQ(SumLabel(5892), Label(w, "lblAddSum")) << "every fuse 1 after the selection";

  std::mt19937 random(22);
  std::vector<std::uint8_t> fuses(5892);
  std::uint32_t sum = 0;
  for (auto& f : fuses) sum += f = random() & 1;
  const fs::path file = dir_ / "theirs.jed";
  ASSERT_TRUE(testing::JedutilWriteJedec(fuses, file));
  Open(file);
  EXPECT_EQ(fuses, Fuses(*edit_));
  EXPECT_EQ(SumLabel(sum), Label(w, "lblAddSum"));
  EXPECT_EQ(QString::fromStdString(Msg(S_OpenFile) + file.string()), Label(w, "lblFile"));
  EXPECT_TRUE(rig_.prompt.asked.empty());

  // The map changed behind the file's back comes back whole on reload.
  const std::vector<std::uint8_t> zeros(100, 0);
  ASSERT_TRUE(edit_->SetBinData(0, 100, zeros.data(), false));
  w.Loading().ReloadDataFile();
  EXPECT_EQ(fuses, Fuses(*edit_));
  EXPECT_EQ(SumLabel(sum), Label(w, "lblAddSum"));

  // Locked: typing is refused; after edit it changes the fuse and the label.
  w.Editing().Lock();
  edit_->setFocus();
  const std::uint8_t first = fuses[0];
  QTest::keyClicks(edit_, first ? "0" : "1");
  EXPECT_EQ(first, Fuses(*edit_)[0]);
  w.Editing().MakeEditable();
  QTest::keyClicks(edit_, first ? "0" : "1");
  EXPECT_NE(first, Fuses(*edit_)[0]);
  EXPECT_EQ(SumLabel(first ? sum - 1 : sum + 1), Label(w, "lblAddSum"));
  EXPECT_TRUE(edit_->Map().Typed(0));

  // A file gone by the reload is reported and leaves the map.
  fs::remove(file);
  const std::vector<std::uint8_t> before = Fuses(*edit_);
  w.Loading().ReloadDataFile();
  EXPECT_TRUE(Asked(rig_, S_HexloaderNotExist));
  EXPECT_EQ(before, Fuses(*edit_));
}

TEST_F(FuseMapWindowTest, AFileThatDoesNotLoadWholeIsReported) {
  TfrmMain& w = rig_.main();
  const fs::path file = dir_ / "past_the_end.jed";
  std::ofstream(file) << "\x02*QF5892*L0 0000*L5892 1*\x03" << "0000";
  Open(file);
  EXPECT_TRUE(Asked(rig_, S_CannotLoad));
  EXPECT_EQ(QString::fromStdString(Msg(S_OpenFile)) + QString::fromUtf8("无."), Label(w, "lblFile"));
}

// A locked map asks to be made editable before it takes a file: No leaves it as it was and
// untold of a failed load, Yes loads the file.
TEST_F(FuseMapWindowTest, ALockedMapAsksBeforeItTakesAFile) {
  TfrmMain& w = rig_.main();
  std::vector<std::uint8_t> fuses(5892, 1);
  for (std::size_t i = 0; i < fuses.size(); i += 3) fuses[i] = 0;
  const fs::path file = dir_ / "locked.jed";
  ASSERT_TRUE(testing::JedutilWriteJedec(fuses, file));
  const std::vector<std::uint8_t> before = Fuses(*edit_);
  w.Editing().Lock();
  for (PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
    SCOPED_TRACE(answer == PromptAnswer::Yes ? "yes" : "no");
    rig_.prompt.asked.clear();
    rig_.prompt.answers = {answer};
    Open(file);
    EXPECT_TRUE(Asked(rig_, S_BuffLockedHint));
    EXPECT_FALSE(Asked(rig_, S_CannotLoad));
    EXPECT_EQ(answer == PromptAnswer::Yes ? fuses : before, Fuses(*edit_));
    EXPECT_EQ(answer == PromptAnswer::No, edit_->GetReadOnly());
  }
  // The reload asks the same.
  w.Editing().Lock();
  rig_.prompt.asked.clear();
  rig_.prompt.answers = {PromptAnswer::No};
  w.Loading().ReloadDataFile();
  EXPECT_TRUE(Asked(rig_, S_BuffLockedHint));
  EXPECT_FALSE(Asked(rig_, S_CannotLoad));
}

// The window with a loaded map, a few typed fuses in red and the checksum label.
TEST_F(FuseMapWindowTest, Screenshot) {
  TfrmMain& w = rig_.main();
  std::vector<std::uint8_t> fuses(5892, 1);
  for (std::size_t i = 0; i < fuses.size(); i += 7) fuses[i] = 0;
  const fs::path file = dir_ / "pattern.jed";
  ASSERT_TRUE(testing::JedutilWriteJedec(fuses, file));
  Open(file);
  edit_->setFocus();
  QTest::keyClicks(edit_, "0101");
  const QByteArray root = qgetenv("FB_TEST_OUTPUT");
  if (root.isEmpty()) return;
  const QString out = QString::fromLocal8Bit(root) + "/mainwindow";
  QDir().mkpath(out);
  EXPECT_TRUE(w.grab().save(out + "/fuse_map_window.png"));
}

}  // namespace
}  // namespace fb
