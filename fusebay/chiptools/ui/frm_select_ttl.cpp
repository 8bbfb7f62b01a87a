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

#include "fusebay/common/messages.h"
#include "fusebay/controls/ui/sound_picture.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/feedback.h"

namespace fb {

namespace {

// The list waits behind its test window; a close asked for meanwhile comes once the test window
// has gone, so the chip's own algorithm is never loaded under a test.
constexpr TGuardedDialog::CloseRules kListCloseRules{true, false, true};
// A close during a test run waits for the run's end (the test cannot be stopped halfway).
constexpr TGuardedDialog::CloseRules kTestCloseRules{true, false, true};

}  // namespace

TfrmSelectTTL::TfrmSelectTTL(const ChipTestHost& host, QWidget* parent)
    : TGuardedDialog(kListCloseRules, parent), host_(host) {
  setObjectName("frmSelectTTL");
  setWindowTitle(tr("选择TTL/CMOS器件"));
  Label1 = new QLabel(tr("器件列表:"), this);
  GridChipType = new QTableWidget(this);
  GridChipType->setObjectName("GridChipType");
  GridChipType->horizontalHeader()->hide();
  GridChipType->verticalHeader()->hide();
  GridChipType->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
  GridChipType->verticalHeader()->setDefaultSectionSize(kRowHeight);
  GridChipType->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridChipType->setSelectionMode(QAbstractItemView::SingleSelection);
  GridChipType->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  GridChipType->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  GridChipType->setFixedHeight(kVisibleRows * kRowHeight + 2 * GridChipType->frameWidth() +
                               GridChipType->horizontalScrollBar()->sizeHint().height());
  GridChipType->setMinimumWidth(2 * kColumnWidth + 4);
  BtnSelect = new QPushButton(tr("选 择"), this);
  BtnSelect->setObjectName("BtnSelect");
  BtnClose = new QPushButton(tr("取 消"), this);
  BtnClose->setObjectName("BtnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnSelect);
  buttons->addWidget(BtnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(GridChipType);
  layout->addLayout(buttons);
  connect(GridChipType, &QTableWidget::cellClicked, this, [this](int row, int col) {
    if (!GridChipTypeSelectCell(col, row)) GridChipType->setCurrentCell(SelectedRow, SelectedCol);
  });
  connect(GridChipType, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (GridChipTypeSelectCell(col, row)) BtnSelectClick();
  });
  connect(BtnSelect, &QPushButton::clicked, this, [this] { BtnSelectClick(); });
  connect(BtnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
}

void TfrmSelectTTL::showEvent(QShowEvent* event) {
  TGuardedDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmSelectTTL::LoadChipList() {
  GridChipType->clear();
  GridChipType->setRowCount(kVisibleRows);
  GridChipType->setColumnCount(1);
  if (ErrorCode r = library_.Load(host_.App().state->Folders.LibFolder)) {
    ShowListFileError(host_, r, std::string(kTtlLibraryName));
    return;
  }
  const std::vector<std::string> names = library_.ChipNames();
  for (std::size_t k = 0; k < names.size(); ++k) {
    const int col = static_cast<int>(k) / kVisibleRows, row = static_cast<int>(k) % kVisibleRows;
    // One empty column always stays at the right.
    if (row == 0) GridChipType->setColumnCount(col + 2);
    GridChipType->setItem(row, col, new QTableWidgetItem(QString::fromStdString(names[k])));
  }
}

void TfrmSelectTTL::FormShow() {
  LoadChipList();
  const int position = std::max(host_.App().state->ChipRequest.TtlGridPosition, 0);
  const int col = position / kVisibleRows, row = position % kVisibleRows;
  if (!GridChipTypeSelectCell(col, row)) GridChipTypeSelectCell(0, 0);
  GridChipType->setCurrentCell(SelectedRow, SelectedCol);
  GridChipType->scrollToItem(GridChipType->item(SelectedRow, SelectedCol));
  BtnSelect->setFocus();
}

bool TfrmSelectTTL::GridChipTypeSelectCell(int col, int row) {
  const QTableWidgetItem* item = GridChipType->item(row, col);
  if (!item || item->text().isEmpty()) return false;
  SelectedCol = col;
  SelectedRow = row;
  return true;
}

void TfrmSelectTTL::BtnSelectClick() {
  const QTableWidgetItem* item = GridChipType->item(SelectedRow, SelectedCol);
  if (!item || Running()) return;
  host_.App().state->ChipRequest.TtlGridPosition = kVisibleRows * SelectedCol + SelectedRow;
  GuardedRun([&] {
    // The chip's own power pins are kept before the first run replaces them.
    backup_.Save(host_.Chip());
    // A test program that did not arrive shows in the first frame of the run.
    static_cast<void>(host_.Comm().LoadAlgorithm(true, true, false, std::string(kLogicTestAlgorithm)));
    hide();
    {
      TfrmTestWindow window(host_, library_, backup_, parentWidget());
      window.ChipName = item->text().toStdString();
      window.BtnClose->setText(QString::fromStdString(Msg(S_SelectTTLCancel)));
      if (onTestWindow) onTestWindow(window);
      window.exec();
    }
    show();
  });
}

void TfrmSelectTTL::FormClose() {
  if (!restored_) {
    restored_ = true;
    // A chip whose algorithm did not come back is loaded again by the next operation.
    static_cast<void>(RestoreChipAlgorithm(host_.Comm(), host_.Chip(), backup_));
  }
}

TfrmTestWindow::TfrmTestWindow(const ChipTestHost& host, const CTtlLibrary& library, CPowerPinBackup& backup,
                               QWidget* parent)
    : TGuardedDialog(kTestCloseRules, parent), host_(host), library_(library), backup_(backup), test_(host.App(), host.Comm(), host.Chip()) {
  setObjectName("frmTestWindow");
  lblInfor = new QLabel(this);
  lblInfor->setObjectName("lblInfor");
  lblInfor->setMinimumSize(320, 60);
  lblInfor->setWordWrap(true);
  lblInfor->setFrameShape(QFrame::StyledPanel);
  BtnTest = new QPushButton(tr("测 试"), this);
  BtnTest->setObjectName("BtnTest");
  BtnClose = new QPushButton(tr("取 消"), this);
  BtnClose->setObjectName("BtnClose");
  ckbSound = new QCheckBox(this);
  ckbSound->setObjectName("ckbSound");
  ImageBeep = new QLabel(this);
  ImageBeep->setObjectName("ImageBeep");
  ImageBeep->setFixedSize(20, 18);
  ImageBeep->setScaledContents(true);
  ImageBeep->setPixmap(SoundPicture(false));
  ImageBeep->installEventFilter(this);
  connect(ckbSound, &QCheckBox::toggled, this, [this](bool on) { ImageBeep->setPixmap(SoundPicture(on)); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ckbSound);
  buttons->addWidget(ImageBeep);
  buttons->addStretch();
  buttons->addWidget(BtnTest);
  buttons->addWidget(BtnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblInfor);
  layout->addLayout(buttons);
  connect(BtnTest, &QPushButton::clicked, this, [this] { BtnTestClick(); });
  connect(BtnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
}

void TfrmTestWindow::showEvent(QShowEvent* event) {
  TGuardedDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmTestWindow::FormShow() {
  lblInfor->setText(QString::fromStdString("Device: " + ChipName));
  setWindowTitle("Test ");
  if (!test_.LoadChipSection(library_, ChipName)) {
    // A missing section or a pin count the socket cannot hold: nothing to run.
    BtnTest->setEnabled(false);
    ShowListFileError(host_, ec::FileInvalidChar, std::string(kTtlLibraryName) + ": " + ChipName);
    return;
  }
  BtnTest->setEnabled(true);
  BtnTest->setFocus();
}

void TfrmTestWindow::BtnTestClick() {
  if (Running() || test_.ChipPins == 0) return;
  GuardedRun([this] {
    BtnTest->setEnabled(false);
    lblInfor->clear();
    const ErrorCode r = test_.RunTest();
    lblInfor->setText(QString::fromStdString(test_.Info));
    if (r == ec::Ok && ckbSound->isChecked()) BeepSuccess(host_.Comm(), *host_.App().host, true);
    BtnTest->setEnabled(true);
  });
}

bool TfrmTestWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ImageBeep && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
    ckbSound->setChecked(!ckbSound->isChecked());
    return true;
  }
  return TGuardedDialog::eventFilter(watched, event);
}

}  // namespace fb

#include "moc_frm_select_ttl.cpp"
