#pragma once
// Running the data-file commands from a test: the file dialog answered with a path, the load
// dialog set up and its load button pressed.

#include <QComboBox>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/mainwindow/ui/frm_load_option.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"

namespace fb::testing {

// What the test sets in the load dialog; an empty field text leaves the field as shown.
struct LoadSettings {
  int style = 0;
  QString buff, file;
  int clear = 3;
  bool report = false;
  int format = -1;  // a format Tag to select instead of the detected one
  // Runs instead of pressing the load button (the dialog as shown).
  std::function<void(TfrmLoadOption&)> act;
};

// What the load dialog showed and did.
struct LoadSeen {
  int answeredFiles = 0, answeredLoads = 0;
  int detected = -1;           // Tag of the format selected when the dialog was shown
  QString shownBuff, shownFile;  // the start fields as shown
  QString buff, file;          // after the load
  bool loaded = false;
  QString fileDialogTitle;     // the file dialog's title and its type list
  QStringList fileDialogFilters;
};

inline void Configure(TfrmLoadOption& d, const LoadSettings& s) {
  QRadioButton* formats[] = {testing::Named<QRadioButton>(d, "rdbBin"), testing::Named<QRadioButton>(d, "rdbHex"), testing::Named<QRadioButton>(d, "rdbOTP"), testing::Named<QRadioButton>(d, "rdbS19"), testing::Named<QRadioButton>(d, "rdbTEK"), testing::Named<QRadioButton>(d, "rdbETEK")};
  if (s.format >= 0) formats[s.format]->setChecked(true);
  testing::Named<QComboBox>(d, "cmbLoadStyle")->setCurrentIndex(s.style);
  testing::Named<QComboBox>(d, "cmbClearBuff")->setCurrentIndex(s.clear);
  testing::Named<QCheckBox>(d, "ckbMore")->setChecked(s.report);
  if (!s.buff.isNull()) testing::Named<QLineEdit>(d, "edBuffBgn")->setText(s.buff);
  if (!s.file.isNull()) testing::Named<QLineEdit>(d, "edFileBgn")->setText(s.file);
}

// Answers the next file dialog with path and the load dialog after it with settings, while
// command runs.
inline LoadSeen RunLoadCommand(const std::function<void()>& command, const std::filesystem::path& path,
                               const LoadSettings& settings) {
  LoadSeen seen;
  auto files = ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
    seen.fileDialogTitle = d.windowTitle();
    seen.fileDialogFilters = d.nameFilters();
    d.selectFile(QString::fromStdString(path.string()));
    static_cast<QDialog&>(d).accept();  // QFileDialog::accept, which checks the choice
  });
  auto loads = ModalAnswer::For<TfrmLoadOption>([&](TfrmLoadOption& d) {
    for (QRadioButton* b : {testing::Named<QRadioButton>(d, "rdbBin"), testing::Named<QRadioButton>(d, "rdbHex"), testing::Named<QRadioButton>(d, "rdbOTP"), testing::Named<QRadioButton>(d, "rdbS19"), testing::Named<QRadioButton>(d, "rdbTEK"), testing::Named<QRadioButton>(d, "rdbETEK")})
      if (b->isChecked()) seen.detected = b->property("Tag").toInt();
    seen.shownBuff = testing::Named<QLineEdit>(d, "edBuffBgn")->text();
    seen.shownFile = testing::Named<QLineEdit>(d, "edFileBgn")->text();
    Configure(d, settings);
    if (settings.act) {
      settings.act(d);
    } else {
      testing::Named<QPushButton>(d, "BtnLoad")->click();
    }
    seen.buff = testing::Named<QLineEdit>(d, "edBuffBgn")->text();
    seen.file = testing::Named<QLineEdit>(d, "edFileBgn")->text();
    seen.loaded = d.Loaded();
  });
  command();
  seen.answeredFiles = files->answered();
  seen.answeredLoads = loads->answered();
  return seen;
}

// Answers the next file dialog with path while command runs (Open, Save, a zone's buttons); false
// when no file dialog came.
inline bool ChooseFileWhile(const std::function<void()>& command, const std::filesystem::path& path) {
  auto answer = ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
    d.selectFile(QString::fromStdString(path.string()));
    static_cast<QDialog&>(d).accept();
  });
  command();
  return answer->answered() == 1;
}

inline void ChooseFileFor(const std::function<void()>& command, const std::filesystem::path& path) {
  ASSERT_TRUE(ChooseFileWhile(command, path)) << "no file dialog came";
}

// In a file dialog showing folder, the files listed as named in GBK; the first is activated (the
// dialog closes with it), and the dialog is cancelled when none is listed.
inline QStringList ActivateFirstGbkNamed(QFileDialog& d, const std::filesystem::path& folder) {
  d.setDirectory(QString::fromStdString(folder.string()));
  auto* list = Named<QListWidget>(d, "lstGbkNames");
  QStringList listed;
  for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
  if (list->count())
    emit list->itemActivated(list->item(0));
  else
    d.reject();
  return listed;
}

// Runs a command that shows the load dialog for path, which loads as it comes up; a fuse map's
// file opens without it.
inline void LoadAsShown(const std::function<void()>& command, const std::filesystem::path& path, bool fuseMap = false) {
  auto load = ModalAnswer::For<TfrmLoadOption>([](TfrmLoadOption& d) { testing::Named<QPushButton>(d, "BtnLoad")->click(); });
  ASSERT_NO_FATAL_FAILURE(ChooseFileFor(command, path));
  EXPECT_EQ(fuseMap ? 0 : 1, load->answered());
}

// n bytes of a seeded generator.
inline std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

inline std::vector<std::uint8_t> ZoneBytes(TfrmMain& w, int zone) {
  auto span = testing::HexView(w).Buffer().ZoneBytes(zone);
  return {span.begin(), span.end()};
}

inline std::vector<std::uint8_t> Slice(TfrmMain& w, int zone, std::size_t from, std::size_t n) {
  const std::vector<std::uint8_t> all = ZoneBytes(w, zone);
  return {all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(from + n)};
}

}  // namespace fb::testing
