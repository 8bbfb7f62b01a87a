/*
 * Lets the user pick a logic chip from a grid and runs its test in a second window, with the test
 * program loaded for the run and the chip's own put back afterwards. Control loops between the two
 * windows: a choice closes the list, the test window runs modally, and the list then opens again.
 * The library is read afresh whenever the list is shown, and the test window borrows it by
 * reference. The grid position is kept in the application state, so the list reopens on the chip
 * last chosen.
 */
#include "fusebay/chiptools/ui/frm_select_ttl.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "base/messages.h"
#include "fusebay/common/main_state.h"
#include "fusebay/common/ui/form_language.h"
#include "fusebay/controls/ui/sound_picture.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/feedback.h"
#include "fusebay/controls/ui/form_parts.h"

namespace fb {

namespace {

// The test window's caption, and the line that names the chip before a run.
constexpr const char* kTestCaption = "测试";
constexpr const char* kDeviceCaption = "测试器件:";

// The list runs nothing itself: it closes at once.
constexpr TGuardedDialog::CloseRules kListCloseRules{true, false, true};
// A close during a test run waits for the run's end (the test cannot be stopped halfway).
constexpr TGuardedDialog::CloseRules kTestCloseRules{true, false, true};

// The test program in the programmer, then the test window of chipName. A program whose header
// cannot be read is named to the user, a programmer it could not reach says why, and no window
// opens.
void RunTestWindow(const ChipTestHost& host, CLogicTestProgram& program, const CTtlLibrary& library,
                   const std::string& chipName, QWidget* parent) {
  // Any code other than zero means failure. ShowLinkFailure gets the first chance to report it;
  // when it returns false, the error is shown as one of the algorithm file.
  if (ErrorCode r = program.Load()) {
    if (!ShowLinkFailure(host, r)) ShowListFileError(host, r, std::string(kLogicTestAlgorithm));
    return;
  }
  TfrmTestWindow window(host, library, chipName, parent);
  window.exec();
}

// body with the test program at hand; the current chip's own program comes back however it ends.
template <typename Body>
void WithTestProgram(const ChipTestHost& host, Body body) {
  // Created before the body and restored after it, so one load and restore frame can span several
  // test windows. The body must not keep a reference to it.
  CLogicTestProgram program(host.Comm(), host.Chip());
  try {
    body(program);
  } catch (...) {
    // The result is dropped so that the first exception is the one passed on to the caller.
    static_cast<void>(program.Restore());
    throw;
  }
  // A chip whose program did not come back is loaded again by its next operation.
  static_cast<void>(program.Restore());
}

}  // namespace

void RunLogicTestList(const ChipTestHost& host, QWidget* parent) {
  WithTestProgram(host, [&](CLogicTestProgram& program) {
    // The list outlives every test window opened in the loop, which is needed because each window
    // refers to the list's library. The window is gone before exec shows the list again and
    // reloads that library.
    TfrmSelectTTL list(host, parent);
    // The list hides while the test window is up and shows again when it closes.
    while (list.exec() == QDialog::Accepted && !list.Chosen().empty())
      RunTestWindow(host, program, list.Library(), list.Chosen(), parent);
  });
}

void RunLogicChipTest(const ChipTestHost& host, QWidget* parent) {
  CTtlLibrary library;
  // Loaded before WithTestProgram, so an unreadable library ends the run before any test program
  // is involved.
  if (ErrorCode r = library.Load(host.App().state->Folders.LibFolder)) {
    ShowListFileError(host, r, std::string(kTtlLibraryName));
    return;
  }
  WithTestProgram(host, [&](CLogicTestProgram& program) {
    RunTestWindow(host, program, library, host.Chip().ChipName, parent);
  });
}

TfrmSelectTTL::TfrmSelectTTL(const ChipTestHost& host, QWidget* parent)
    : TGuardedDialog(kListCloseRules, parent), host_(host) {
  setObjectName("frmSelectTTL");
  setWindowTitle(tr("选择TTL/CMOS器件"));
  SetUpWidgets();
}

void TfrmSelectTTL::SetUpWidgets() {
  ui_.Label1 = new QLabel(tr("器件列表:"), this);
  ui_.GridChipType = new QTableWidget(this);
  ui_.GridChipType->setObjectName("GridChipType");
  ui_.GridChipType->horizontalHeader()->hide();
  ui_.GridChipType->verticalHeader()->hide();
  ui_.GridChipType->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
  ui_.GridChipType->verticalHeader()->setDefaultSectionSize(kRowHeight);
  ui_.GridChipType->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab goes on to the buttons; the arrow keys move in the grid.
  ui_.GridChipType->setTabKeyNavigation(false);
  ui_.GridChipType->setSelectionMode(QAbstractItemView::SingleSelection);
  ui_.GridChipType->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ui_.GridChipType->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The height is fixed at six rows of 20, which is 120, plus both frame edges and the horizontal
  // scroll bar. That bar is always shown and the vertical one never, so all six rows must fit
  // without scrolling.
  ui_.GridChipType->setFixedHeight(kVisibleRows * kRowHeight + 2 * ui_.GridChipType->frameWidth() +
                               ui_.GridChipType->horizontalScrollBar()->sizeHint().height());
  // Two columns of 200 and 4 to spare, 404 in all; further columns are reached with the horizontal
  // bar.
  ui_.GridChipType->setMinimumWidth(2 * kColumnWidth + 4);
  ui_.BtnSelect = new QPushButton(tr("选 择"), this);
  ui_.BtnSelect->setObjectName("BtnSelect");
  ui_.BtnClose = new QPushButton(tr("取 消"), this);
  ui_.BtnClose->setObjectName("BtnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ui_.BtnSelect);
  buttons->addWidget(ui_.BtnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ui_.Label1);
  layout->addWidget(ui_.GridChipType);
  layout->addLayout(buttons);
  // The signal gives row then column, while the handler takes column then row. A click on an empty
  // cell is refused, and the grid's current cell goes back to the last good one.
  connect(ui_.GridChipType, &QTableWidget::cellClicked, this, [this](int row, int col) {
    if (!GridChipTypeSelectCell(col, row)) ui_.GridChipType->setCurrentCell(selectedRow_, selectedCol_);
  });
  connect(ui_.GridChipType, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (GridChipTypeSelectCell(col, row)) BtnSelectClick();
  });
  connect(ui_.BtnSelect, &QPushButton::clicked, this, [this] { BtnSelectClick(); });
  connect(ui_.BtnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
}

void TfrmSelectTTL::showEvent(QShowEvent* event) {
  TGuardedDialog::showEvent(event);
  // Only a show made by the program reloads the list; a window restored by the desktop keeps its
  // grid and selection.
  if (!event->spontaneous()) FormShow();
}

// The grid is emptied before the library is read, so a failed load leaves no chips from an earlier
// showing.
void TfrmSelectTTL::LoadChipList() {
  ui_.GridChipType->clear();
  ui_.GridChipType->setRowCount(kVisibleRows);
  ui_.GridChipType->setColumnCount(1);
  if (ErrorCode r = library_.Load(host_.App().state->Folders.LibFolder)) {
    ShowListFileError(host_, r, std::string(kTtlLibraryName));
    return;
  }
  const std::vector<std::string> names = library_.ChipNames();
  for (std::size_t k = 0; k < names.size(); ++k) {
    // Names run down a column before moving right. The fourteenth name, k = 13, goes to column 13
    // / 6 = 2, row 13 % 6 = 1.
    const int col = static_cast<int>(k) / kVisibleRows, row = static_cast<int>(k) % kVisibleRows;
    // One empty column always stays at the right.
    if (row == 0) ui_.GridChipType->setColumnCount(col + 2);
    ui_.GridChipType->setItem(row, col, new QTableWidgetItem(QString::fromStdString(names[k])));
  }
}

void TfrmSelectTTL::FormShow() {
  // Cleared at each showing, so closing the list without Select cannot hand back the chip of the
  // round before.
  chosen_.clear();
  LoadChipList();
  // A negative stored position counts as 0. Otherwise it is split as in LoadChipList, so 13 means
  // column 2, row 1.
  const int position = std::max(host_.App().state->ChipRequest.TtlGridPosition, 0);
  const int col = position / kVisibleRows, row = position % kVisibleRows;
  // The stored position may lie past the end of the list, in which case the first chip is taken.
  if (!GridChipTypeSelectCell(col, row)) GridChipTypeSelectCell(0, 0);
  ui_.GridChipType->setCurrentCell(selectedRow_, selectedCol_);
  ui_.GridChipType->scrollToItem(ui_.GridChipType->item(selectedRow_, selectedCol_));
  ui_.BtnSelect->setFocus();
}

// The grid gives a null item for a cell that was never filled and for one outside its bounds, so
// both are refused, and the earlier selection stays.
bool TfrmSelectTTL::GridChipTypeSelectCell(int col, int row) {
  const QTableWidgetItem* item = ui_.GridChipType->item(row, col);
  if (!item || item->text().isEmpty()) return false;
  selectedCol_ = col;
  selectedRow_ = row;
  return true;
}

void TfrmSelectTTL::BtnSelectClick() {
  const QTableWidgetItem* item = ui_.GridChipType->item(selectedRow_, selectedCol_);
  if (!item) return;
  // The reverse of the split in FormShow: column 2, row 1 gives 6 * 2 + 1 = 13. It is stored only
  // on Select, so a cancelled list keeps the earlier position.
  host_.App().state->ChipRequest.TtlGridPosition = kVisibleRows * selectedCol_ + selectedRow_;
  chosen_ = item->text().toStdString();
  accept();
}

// The library is kept by reference and first read in FormShow, so it must outlive the window. The
// name is the window's own copy.
TfrmTestWindow::TfrmTestWindow(const ChipTestHost& host, const CTtlLibrary& library, std::string chipName,
                               QWidget* parent)
    : TGuardedDialog(kTestCloseRules, parent),
      chipName_(std::move(chipName)),
      host_(host),
      library_(library),
      test_(host.App(), host.Comm(), host.Chip()) {
  setObjectName("frmTestWindow");
  SetUpWidgets();
}

void TfrmTestWindow::SetUpWidgets() {
  ui_.lblInfor = NamedLabel(this, "lblInfor");  // the chip's name and the test's notes
  ui_.lblInfor->setMinimumSize(320, 60);
  ui_.lblInfor->setWordWrap(true);
  ui_.lblInfor->setFrameShape(QFrame::StyledPanel);
  ui_.BtnTest = new QPushButton(tr("测 试"), this);
  ui_.BtnTest->setObjectName("BtnTest");
  // The list's own caption for leaving the test.
  ui_.BtnClose = new QPushButton(QString::fromStdString(Msg(S_SelectTTLCancel)), this);
  ui_.BtnClose->setObjectName("BtnClose");
  ui_.ckbSound = new QCheckBox(this);
  ui_.ckbSound->setObjectName("ckbSound");
  ui_.ImageBeep = new QLabel(this);
  ui_.ImageBeep->setObjectName("ImageBeep");
  ui_.ImageBeep->setFixedSize(20, 18);
  ui_.ImageBeep->setScaledContents(true);
  // The picture starts as "off" to match the unchecked box. The toggled signal comes only on a
  // change, so it would not set this first state.
  ui_.ImageBeep->setPixmap(SoundPicture(false));
  // A QLabel has no clicked signal, so its mouse presses are caught in eventFilter.
  ui_.ImageBeep->installEventFilter(this);
  connect(ui_.ckbSound, &QCheckBox::toggled, this, [this](bool on) { ui_.ImageBeep->setPixmap(SoundPicture(on)); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ui_.ckbSound);
  buttons->addWidget(ui_.ImageBeep);
  buttons->addStretch();
  buttons->addWidget(ui_.BtnTest);
  buttons->addWidget(ui_.BtnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ui_.lblInfor);
  layout->addLayout(buttons);
  connect(ui_.BtnTest, &QPushButton::clicked, this, [this] { BtnTestClick(); });
  connect(ui_.BtnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
}

void TfrmTestWindow::showEvent(QShowEvent* event) {
  TGuardedDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmTestWindow::FormShow() {
  ui_.lblInfor->setText(FormText(QString::fromUtf8(kDeviceCaption)) + " " + QString::fromStdString(chipName_));
  setWindowTitle(FormText(QString::fromUtf8(kTestCaption)));
  // The chip's section is loaded at showing, before the button is enabled. On failure the window
  // stays open with only closing left to do.
  if (!test_.LoadChipSection(library_, chipName_)) {
    // A missing section or a pin count the socket cannot hold: nothing to run.
    ui_.BtnTest->setEnabled(false);
    ShowListFileError(host_, ec::FileInvalidChar, std::string(kTtlLibraryName) + ": " + chipName_);
    return;
  }
  ui_.BtnTest->setEnabled(true);
  ui_.BtnTest->setFocus();
}

void TfrmTestWindow::BtnTestClick() {
  // Refuses a second start during a run, and a start with no pin count to work with.
  if (Running() || test_.ChipPins == 0) return;
  GuardedRun([this] {
    ui_.BtnTest->setEnabled(false);
    ui_.lblInfor->clear();
    const ErrorCode r = test_.RunTest();
    // The notes are shown whatever the result, so a failed run also leaves its text in the label.
    // The beep below needs both an Ok result and the checked box.
    ui_.lblInfor->setText(QString::fromStdString(test_.Info));
    if (r == ec::Ok && ui_.ckbSound->isChecked()) BeepSuccess(host_.Comm(), *host_.App().host, true);
    ui_.BtnTest->setEnabled(true);
  });
}

bool TfrmTestWindow::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends a double-click event in place of the second press. Without it, two quick clicks would
  // switch the sound once instead of twice.
  if (watched == ui_.ImageBeep && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
    // Changing the check box is enough, as its toggled signal swaps the picture.
    ui_.ckbSound->setChecked(!ui_.ckbSound->isChecked());
    return true;
  }
  return TGuardedDialog::eventFilter(watched, event);
}

}  // namespace fb

#include "moc_frm_select_ttl.cpp"
