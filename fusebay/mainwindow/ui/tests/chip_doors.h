#pragma once
// The doors through which a user gets a chip in the main window: the chip browser, EPROM
// detection's Select, and a start of the program (the default chip when the settings name none).
// Nothing is set on the window's state: each door is the command a user gives.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <string>
#include <vector>

#include "fusebay/chiptools/ui/frm_detect_eprom.h"
#include "fusebay/chiptools/ui/frm_select.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"

namespace fb::testing {

// The chip browser (F2's button): the chip looked for by its name among all types, its row
// picked, OK. The windows the chip's selection shows after it (its notes, its download pins) are
// read and closed; their kinds go to notices, or none is expected when notices is null.
inline void ChooseInBrowser(TfrmMain& w, const std::string& maker, const std::string& chip,
                            std::vector<std::string>* notices = nullptr) {
  bool answered = false, found = false;
  std::vector<std::string> shown;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    auto* browser = qobject_cast<TfrmSelect*>(modal);
    if (!browser || answered) {
      shown.push_back(modal->metaObject()->className());
      modal->close();
      return;
    }
    answered = true;
    Named<QRadioButton>(*browser, "rbAll")->click();
    Named<QLineEdit>(*browser, "edtFind")->setText(QString::fromStdString(chip));
    for (int row = 0; row < browser->RowCount() && !found; ++row) {
      if (browser->CellText(row) != chip) continue;
      Named<QTableView>(*browser, "lstDevice")->selectRow(row);
      found = true;
    }
    Named<QPushButton>(*browser, found ? "BtnOK" : "btn2")->click();
  });
  timer.start(0);
  Named<QToolButton>(w, "BtnSelect")->click();
  timer.stop();
  if (notices) {
    *notices = shown;
  } else {
    EXPECT_TRUE(shown.empty()) << shown.front();
  }
  ASSERT_TRUE(answered) << "the chip browser did not open";
  ASSERT_TRUE(found) << chip << " is not listed";
  ASSERT_EQ(chip, w.pBasicInfo()->ChipName);
  ASSERT_EQ(maker, w.pBasicInfo()->Maker);
}

// Reads and closes every modal window that comes up while it exists (the notices a start or a
// chip's selection shows), keeping their kinds.
class NoticeWatch {
 public:
  NoticeWatch() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        seen_.push_back(modal->metaObject()->className());
        modal->close();
      }
    });
    timer_.start(0);
  }
  const std::vector<std::string>& seen() const { return seen_; }

 private:
  QTimer timer_;
  std::vector<std::string> seen_;
};

// Chip > EPROM Detection, Detect, Select: the chip in the socket becomes the current chip.
inline void SelectDetected(TfrmMain& w, const std::string& expected) {
  std::string found;
  auto answer = ModalAnswer::For<TfrmDetectEPROM>([&](TfrmDetectEPROM& d) {
    Named<QPushButton>(d, "BtnDetect")->click();
    found = Named<QComboBox>(d, "cmbDevice")->currentText().toStdString();
    if (Named<QPushButton>(d, "BtnSelect")->isEnabled())
      Named<QPushButton>(d, "BtnSelect")->click();
    else
      Named<QPushButton>(d, "BtnCancel")->click();
  });
  w.MenuItem("menuDetectEPROM")->trigger();
  ASSERT_EQ(1, answer->answered()) << "EPROM detection did not open";
  ASSERT_EQ(expected, found);
  ASSERT_EQ(expected, w.pBasicInfo()->Maker + " " + w.pBasicInfo()->ChipName);
}

}  // namespace fb::testing
