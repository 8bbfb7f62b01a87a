#include "fusebay/mainwindow/ui/frm_upgrade.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "fusebay/link/basic_comm.h"
#include "fusebay/mainwindow/small_dialogs.h"

namespace fb {
namespace {

QLabel* Purple(QLabel* label) {
  label->setStyleSheet("color: purple");
  return label;
}

}  // namespace

TfrmUpgrade::TfrmUpgrade(CBasicComm& comm, std::function<void()> pump, QWidget* parent)
    : QDialog(parent), comm_(comm), pump_(std::move(pump)) {
  setObjectName("frmUpgrade");
  setWindowTitle("Upgrade");
  auto* column = new QVBoxLayout(this);
  auto* group = new QGroupBox(tr("升级固件"), this);
  group->setObjectName("GroupBox1");
  auto* grid = new QGridLayout(group);
  grid->addWidget(Purple(new QLabel(tr("类型选择"), group)), 0, 0);
  grid->addWidget(Purple(new QLabel(tr("升级前版本"), group)), 0, 1);
  grid->addWidget(Purple(new QLabel(tr("升级后版本"), group)), 0, 2);
  auto row = [&](int r, const char* box, const QString& caption, const char* oldV, const char* newV, const char* result,
                 QCheckBox*& b, QLabel*& o, QLabel*& n, QLabel*& res) {
    b = new QCheckBox(caption, group);
    b->setObjectName(box);
    b->setChecked(true);
    o = new QLabel(tr("未知"), group);
    o->setObjectName(oldV);
    n = new QLabel(tr("未知"), group);
    n->setObjectName(newV);
    res = Purple(new QLabel(group));
    res->setObjectName(result);
    res->setMinimumWidth(90);
    grid->addWidget(b, r, 0);
    grid->addWidget(o, r, 1);
    grid->addWidget(n, r, 2);
    grid->addWidget(res, r, 3);
  };
  row(1, "ckbOn", tr("连机固件"), "lblOnOldV", "lblOnNewV", "lblOnResult", ckbOn, lblOnOldV, lblOnNewV, lblOnResult);
  row(2, "ckbOff", tr("脱机固件"), "lblOffOldV", "lblOffNewV", "lblOffResult", ckbOff, lblOffOldV, lblOffNewV,
      lblOffResult);
  row(3, "ckbBoot", tr("引导程序"), "lblBootOldV", "lblBootNewV", "lblBootResult", ckbBoot, lblBootOldV, lblBootNewV,
      lblBootResult);
  column->addWidget(group);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BtnExecute = new QPushButton(tr("执 行"), this);
  BtnExecute->setObjectName("BtnExecute");
  BtnCancel = new QPushButton(tr("取 消"), this);
  BtnCancel->setObjectName("BtnCancel");
  buttons->addWidget(BtnExecute);
  buttons->addWidget(BtnCancel);
  column->addLayout(buttons);
  connect(BtnExecute, &QPushButton::clicked, this, &TfrmUpgrade::BtnExecuteClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TfrmUpgrade::reject);

  for (QLabel* l : {lblOnOldV, lblOnNewV, lblOnResult, lblOffOldV, lblOffNewV, lblOffResult}) l->clear();
}

void TfrmUpgrade::Pump() {
  if (pump_) pump_();
}

void TfrmUpgrade::ReadVersions() {
  int major = 0, minor = 0;
  bool ok = comm_.GetOnlineFirmwareVersion(major, minor);
  onOld_ = FirmwareVersion(ok, major, minor);
  ok = comm_.GetFileOnlineFirmwareVersion(major, minor);
  onNew_ = FirmwareVersion(ok, major, minor);
  ok = comm_.GetOfflineFirmwareVersion(major, minor);
  offOld_ = FirmwareVersion(ok, major, minor);
  ok = comm_.GetFileOfflineFirmwareVersion(major, minor);
  offNew_ = FirmwareVersion(ok, major, minor);
  const std::pair<QLabel*, int> labels[] = {{lblOnOldV, onOld_}, {lblOnNewV, onNew_}, {lblOffOldV, offOld_},
                                            {lblOffNewV, offNew_}};
  for (auto [label, version] : labels) label->setText(QString::fromStdString(FirmwareVersionText(version)));
}

void TfrmUpgrade::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!prepared_) Prepare();
}

void TfrmUpgrade::Prepare() {
  prepared_ = true;
  ReadVersions();
  board_ = comm_.GetBoardVersion();
  for (QLabel* l : {lblBootOldV, lblBootNewV, lblBootResult}) l->clear();
  const UpgradeRows rows = UpgradeRowsFor(board_);
  ckbOn->setChecked(rows.onTicked);
  ckbOn->setEnabled(rows.onOffered);
  ckbOff->setChecked(rows.offTicked);
  ckbOff->setEnabled(rows.offOffered);
  for (QLabel* l : {lblOnOldV, lblOnNewV}) l->setVisible(rows.onLabels);
  for (QLabel* l : {lblOffOldV, lblOffNewV, lblOffResult}) l->setVisible(rows.offLabels);
  // The boot loader is never updated here.
  ckbBoot->setChecked(false);
  ckbBoot->setEnabled(false);
  for (QLabel* l : {lblBootOldV, lblBootNewV, lblBootResult}) l->hide();
  if (board_ == 0 || board_ == 1) ckbBoot->hide();
}

void TfrmUpgrade::BtnExecuteClick() {
  // Pumping below lets a second click or a close through; neither may start or end mid-update.
  if (running_) return;
  running_ = true;
  BtnExecute->setEnabled(false);
  lblOnResult->clear();
  lblOffResult->clear();
  Pump();
  if (ckbOn->isChecked()) {
    lblOnResult->setText("Upgrading...");
    Pump();
    lblOnResult->setText(comm_.UpdateOnlineFirmware() ? "Successful!" : "Failed!");
  }
  if (ckbOff->isChecked()) {
    lblOffResult->setText("Upgrading...");
    Pump();
    comm_.SetOfflineFirmwareVersion(offOld_);
    lblOffResult->setText(comm_.UpdateOfflineFirmware() ? "Successful!" : "Failed!");
  }
  ReadVersions();
  running_ = false;
  BtnExecute->setEnabled(true);
  if (closePending_) QDialog::reject();
}

void TfrmUpgrade::reject() {
  if (running_) {
    closePending_ = true;
    return;
  }
  QDialog::reject();
}

void TfrmUpgrade::closeEvent(QCloseEvent* event) {
  if (running_) {
    closePending_ = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace fb

#include "moc_frm_upgrade.cpp"
