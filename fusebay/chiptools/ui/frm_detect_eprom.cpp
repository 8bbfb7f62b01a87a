#include "fusebay/chiptools/ui/frm_detect_eprom.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "fusebay/common/messages.h"
#include "fusebay/controls/ui/pro_bar.h"

namespace fb {

namespace {

// The probes cannot be stopped halfway: a close during them is refused.
constexpr TGuardedDialog::CloseRules kDetectCloseRules{false, false, false};

}  // namespace

TfrmDetectEPROM::TfrmDetectEPROM(const ChipTestHost& host, QWidget* parent)
    : TGuardedDialog(kDetectCloseRules, parent), host_(host), detect_(host.App(), host.Chip(), host.Comm()) {
  setObjectName("frmDetectEPROM");
  setWindowTitle(tr("自动识别EPROM"));
  auto* grid = new QGridLayout;
  lblPins = new QLabel(tr("芯片管脚数:"), this);
  cmbPins = new QComboBox(this);
  cmbPins->setObjectName("cmbPins");
  ckbAutoPins = new QCheckBox(tr("自动识别管脚数"), this);
  ckbAutoPins->setObjectName("ckbAutoPins");
  lblDevice = new QLabel(tr("芯片型号:"), this);
  cmbDevice = new QComboBox(this);
  cmbDevice->setObjectName("cmbDevice");
  cmbDevice->setMinimumWidth(220);
  grid->addWidget(lblPins, 0, 0);
  grid->addWidget(cmbPins, 0, 1);
  grid->addWidget(ckbAutoPins, 0, 2);
  grid->addWidget(lblDevice, 1, 0);
  grid->addWidget(cmbDevice, 1, 1, 1, 2);
  ProgressBar = new TProBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->SetShowText(false);
  ProgressBar->setFixedHeight(14);
  ProgressBar->hide();
  BtnDetect = new QPushButton(tr("探 测"), this);
  BtnDetect->setObjectName("BtnDetect");
  BtnSelect = new QPushButton(tr("选 择"), this);
  BtnSelect->setObjectName("BtnSelect");
  BtnSelect->setEnabled(false);
  BtnCancel = new QPushButton(tr("取 消"), this);
  BtnCancel->setObjectName("BtnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnDetect);
  buttons->addWidget(BtnSelect);
  buttons->addWidget(BtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(ProgressBar);
  layout->addLayout(buttons);
  connect(BtnDetect, &QPushButton::clicked, this, [this] { BtnDetectClick(); });
  connect(BtnSelect, &QPushButton::clicked, this, [this] { BtnSelectClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  FormCreate();
}

void TfrmDetectEPROM::FormCreate() {
  if (ErrorCode r = detect_.LoadLists()) ShowListFileError(host_, r, "EP1 / EP2");
  std::vector<QString> texts;
  for (int pins : detect_.OfferedPinCounts()) texts.push_back(QString::number(pins));
  // The list is sorted as text, as the form's sorted list did.
  std::sort(texts.begin(), texts.end());
  for (const QString& t : texts) cmbPins->addItem(t);
  const bool pinTest = host_.App().state->ModelFlags.CanBatch;
  ckbAutoPins->setEnabled(pinTest);
  ckbAutoPins->setChecked(pinTest);
  if (cmbPins->count() > 0) cmbPins->setCurrentIndex(0);
}

void TfrmDetectEPROM::BtnDetectClick() {
  if (Running()) return;
  int pins = 0;
  if (ckbAutoPins->isChecked()) {
    // A pin test that fails leaves the count at 0, which says "no chip" below.
    static_cast<void>(host_.Comm().CountEpromPins(pins));
    const int at = cmbPins->findText(QString::number(pins));
    if (at >= 0) cmbPins->setCurrentIndex(at);
    if (pins == 0) {
      ShowHint(host_, Msg(S_elNoChip));
      return;
    }
  } else {
    pins = cmbPins->currentText().toInt();
    if (pins == 0) {
      ShowHint(host_, Msg(S_CONFIRMPINS));
      return;
    }
  }
  cmbDevice->clear();
  std::vector<std::string> found;
  GuardedRun([&] {
    BtnDetect->setEnabled(false);
    ProgressBar->SetMaxValue(static_cast<int>(detect_.AlgorithmList.size()));
    ProgressBar->SetProgress(0);
    ProgressBar->show();
    // A probe that fails ends the probing without a message of its own; what was found stays.
    static_cast<void>(detect_.ProbeAlgorithms(pins, ProgressBar, found));
    ProgressBar->hide();
    ProgressBar->SetProgress(ProgressBar->MaxValue());
    BtnDetect->setEnabled(true);
  });
  for (const std::string& c : found) cmbDevice->addItem(QString::fromStdString(c));
  if (cmbDevice->count() > 0) {
    cmbDevice->setCurrentIndex(0);
    BtnSelect->setEnabled(true);
  } else {
    ShowHint(host_, Msg(S_NOMATCHCHIP));
  }
}

void TfrmDetectEPROM::BtnSelectClick() {
  if (Running() || cmbDevice->count() == 0) return;
  if (!detect_.SelectCandidate(cmbDevice->currentText().toStdString())) return;
  selected_ = true;
  accept();
}

void TfrmDetectEPROM::FormClose() {
  // The probes overwrote the chip record: bring the requested chip back unless one was chosen.
  if (!selected_) detect_.ReselectRequestedChip();
  selected_ = true;  // once
}

}  // namespace fb

#include "moc_frm_detect_eprom.cpp"
