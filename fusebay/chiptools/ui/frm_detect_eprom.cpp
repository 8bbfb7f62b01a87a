#include "fusebay/chiptools/ui/frm_detect_eprom.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/messages.h"
#include "fusebay/common/main_state.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/link/feedback.h"

namespace fb {

namespace {

// The probes cannot be stopped halfway: a close during them is refused.
constexpr TGuardedDialog::CloseRules kDetectCloseRules{false, false, false};

}  // namespace

TfrmDetectEPROM::TfrmDetectEPROM(const ChipTestHost& host, QWidget* parent)
    : TGuardedDialog(kDetectCloseRules, parent), host_(host), detect_(host.App(), host.Chip(), host.Comm()) {
  setObjectName("frmDetectEPROM");
  setWindowTitle(tr("自动识别EPROM"));
  SetUpWidgets();
  FormCreate();
}

void TfrmDetectEPROM::SetUpWidgets() {
  auto* grid = new QGridLayout;
  ui_.lblPins = new QLabel(tr("芯片管脚数:"), this);
  ui_.cmbPins = new QComboBox(this);
  ui_.cmbPins->setObjectName("cmbPins");
  ui_.ckbAutoPins = new QCheckBox(tr("自动识别管脚数"), this);
  ui_.ckbAutoPins->setObjectName("ckbAutoPins");
  ui_.lblDevice = new QLabel(tr("芯片型号:"), this);
  ui_.cmbDevice = new QComboBox(this);
  ui_.cmbDevice->setObjectName("cmbDevice");
  ui_.cmbDevice->setMinimumWidth(220);
  grid->addWidget(ui_.lblPins, 0, 0);
  grid->addWidget(ui_.cmbPins, 0, 1);
  grid->addWidget(ui_.ckbAutoPins, 0, 2);
  grid->addWidget(ui_.lblDevice, 1, 0);
  grid->addWidget(ui_.cmbDevice, 1, 1, 1, 2);
  ui_.ProgressBar = new TProBar(this);
  ui_.ProgressBar->setObjectName("ProgressBar");
  ui_.ProgressBar->SetShowText(false);
  ui_.ProgressBar->setFixedHeight(14);
  ui_.ProgressBar->hide();
  ui_.BtnDetect = new QPushButton(tr("探 测"), this);
  ui_.BtnDetect->setObjectName("BtnDetect");
  ui_.BtnSelect = new QPushButton(tr("选 择"), this);
  ui_.BtnSelect->setObjectName("BtnSelect");
  ui_.BtnSelect->setEnabled(false);
  ui_.BtnCancel = new QPushButton(tr("取 消"), this);
  ui_.BtnCancel->setObjectName("BtnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ui_.BtnDetect);
  buttons->addWidget(ui_.BtnSelect);
  buttons->addWidget(ui_.BtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(ui_.ProgressBar);
  layout->addLayout(buttons);
  connect(ui_.BtnDetect, &QPushButton::clicked, this, [this] { BtnDetectClick(); });
  connect(ui_.BtnSelect, &QPushButton::clicked, this, [this] { BtnSelectClick(); });
  connect(ui_.BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
}

void TfrmDetectEPROM::FormCreate() {
  if (ErrorCode r = detect_.LoadLists()) ShowListFileError(host_, r, "EP1 / EP2");
  std::vector<QString> texts;
  for (int pins : detect_.OfferedPinCounts()) texts.push_back(QString::number(pins));
  // The list is sorted as text, as the form's sorted list did.
  std::sort(texts.begin(), texts.end());
  for (const QString& t : texts) ui_.cmbPins->addItem(t);
  const bool pinTest = host_.App().state->ModelFlags.CanBatch;
  ui_.ckbAutoPins->setEnabled(pinTest);
  ui_.ckbAutoPins->setChecked(pinTest);
  if (ui_.cmbPins->count() > 0) ui_.cmbPins->setCurrentIndex(0);
}

void TfrmDetectEPROM::BtnDetectClick() {
  if (Running()) return;
  // The last detection's chips go whatever this one finds: a chip listed after a detection that
  // failed or found nothing would be one this socket was never shown to hold.
  ui_.cmbDevice->clear();
  ui_.BtnSelect->setEnabled(false);
  int pins = 0;
  if (ui_.ckbAutoPins->isChecked()) {
    // The resync opens again a programmer plugged in again and tells one held elsewhere or gone
    // from one unplugged, as before every operation; its failure shows in the pin test. A pin test
    // that reached no programmer says why; one the programmer refused says that the pin test
    // failed, with its code's text: it measured nothing, so it cannot say the socket is empty.
    static_cast<void>(host_.Comm().Resync());
    const ErrorCode counted = host_.Comm().CountEpromPins(pins);
    if (ShowLinkFailure(host_, counted)) return;
    if (counted) {
      ShowHint(host_, Txt(T_EpromPinTestFailed, {ErrorCodeText(host_.App(), counted)}));
      return;
    }
    const int at = ui_.cmbPins->findText(QString::number(pins));
    if (at >= 0) ui_.cmbPins->setCurrentIndex(at);
    if (pins == 0) {
      ShowHint(host_, Msg(S_elNoChip));
      return;
    }
  } else {
    pins = ui_.cmbPins->currentText().toInt();
    if (pins == 0) {
      ShowHint(host_, Msg(S_CONFIRMPINS));
      return;
    }
  }
  std::vector<std::string> found;
  ErrorCode probed = ec::Ok;
  GuardedRun([&] {
    ui_.BtnDetect->setEnabled(false);
    ui_.ProgressBar->SetMaxValue(static_cast<int>(detect_.AlgorithmList.size()));
    ui_.ProgressBar->SetProgress(0);
    ui_.ProgressBar->show();
    // A probe that fails ends the probing without a message of its own; what was found stays.
    probed = detect_.ProbeAlgorithms(pins, ui_.ProgressBar, found);
    ui_.ProgressBar->hide();
    ui_.ProgressBar->SetProgress(ui_.ProgressBar->MaxValue());
    ui_.BtnDetect->setEnabled(true);
  });
  for (const std::string& c : found) ui_.cmbDevice->addItem(QString::fromStdString(c));
  if (ui_.cmbDevice->count() > 0) {
    ui_.cmbDevice->setCurrentIndex(0);
    ui_.BtnSelect->setEnabled(true);
  } else if (!ShowLinkFailure(host_, probed)) {
    // Nothing found because the programmer could not be reached is no chip that could not be told.
    ShowHint(host_, Msg(S_NOMATCHCHIP));
  }
}

void TfrmDetectEPROM::BtnSelectClick() {
  if (Running() || ui_.cmbDevice->count() == 0) return;
  if (!detect_.SelectCandidate(ui_.cmbDevice->currentText().toStdString())) return;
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
