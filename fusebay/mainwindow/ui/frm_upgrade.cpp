#include "fusebay/mainwindow/ui/frm_upgrade.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"
#include "fusebay/mainwindow/small_dialogs.h"
#include "fusebay/controls/ui/form_parts.h"

namespace fb {
namespace {

QLabel* Purple(QLabel* label) {
  label->setStyleSheet("color: purple");
  return label;
}

}  // namespace

TfrmUpgrade::TfrmUpgrade(CBasicComm& comm, std::function<void()> pump, QWidget* parent)
    : TGuardedDialog({.waitForRun = true, .cancelsRun = false, .escapeDuringRun = true}, parent),
      comm_(comm),
      pump_(std::move(pump)) {
  SetupUi();
}

void TfrmUpgrade::SetupUi() {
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
    // The versions are what the programmer and the firmware file say.
    o = NamedLabel(group, oldV, tr("未知"));
    n = NamedLabel(group, newV, tr("未知"));
    res = Purple(new QLabel(group));
    res->setObjectName(result);
    res->setMinimumWidth(90);
    grid->addWidget(b, r, 0);
    grid->addWidget(o, r, 1);
    grid->addWidget(n, r, 2);
    grid->addWidget(res, r, 3);
  };
  row(1, "ckbOn", tr("连机固件"), "lblOnOldV", "lblOnNewV", "lblOnResult", ui_.ckbOn, ui_.lblOnOldV, ui_.lblOnNewV, ui_.lblOnResult);
  row(2, "ckbOff", tr("脱机固件"), "lblOffOldV", "lblOffNewV", "lblOffResult", ui_.ckbOff, ui_.lblOffOldV, ui_.lblOffNewV,
      ui_.lblOffResult);
  row(3, "ckbBoot", tr("引导程序"), "lblBootOldV", "lblBootNewV", "lblBootResult", ui_.ckbBoot, ui_.lblBootOldV, ui_.lblBootNewV,
      ui_.lblBootResult);
  column->addWidget(group);
  // Shown when the programmer did not answer the board query: why nothing is offered.
  ui_.lblLink = new QLabel(this);
  ui_.lblLink->setObjectName("lblLink");
  ui_.lblLink->setStyleSheet("color: red");
  ui_.lblLink->setWordWrap(true);
  ui_.lblLink->hide();
  column->addWidget(ui_.lblLink);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ui_.BtnExecute = new QPushButton(tr("执 行"), this);
  ui_.BtnExecute->setObjectName("BtnExecute");
  ui_.BtnCancel = new QPushButton(tr("取 消"), this);
  ui_.BtnCancel->setObjectName("BtnCancel");
  buttons->addWidget(ui_.BtnExecute);
  buttons->addWidget(ui_.BtnCancel);
  column->addLayout(buttons);
  connect(ui_.BtnExecute, &QPushButton::clicked, this, &TfrmUpgrade::BtnExecuteClick);
  connect(ui_.BtnCancel, &QPushButton::clicked, this, &TfrmUpgrade::reject);

  for (QLabel* l : {ui_.lblOnOldV, ui_.lblOnNewV, ui_.lblOnResult, ui_.lblOffOldV, ui_.lblOffNewV, ui_.lblOffResult}) l->clear();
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
  const std::pair<QLabel*, int> labels[] = {{ui_.lblOnOldV, onOld_}, {ui_.lblOnNewV, onNew_}, {ui_.lblOffOldV, offOld_},
                                            {ui_.lblOffNewV, offNew_}};
  for (auto [label, version] : labels) label->setText(QString::fromStdString(FirmwareVersionText(version)));
}

void TfrmUpgrade::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!prepared_) Prepare();
}

void TfrmUpgrade::Prepare() {
  prepared_ = true;
  // A programmer plugged in again since the link lost it is opened again here, as every operation
  // opens it; a resync that fails shows as the board that cannot be read.
  const ErrorCode synced = comm_.Resync();
  ReadVersions();
  board_ = comm_.GetBoardVersion();
  for (QLabel* l : {ui_.lblBootOldV, ui_.lblBootNewV, ui_.lblBootResult}) l->clear();
  const UpgradeRows rows = UpgradeRowsFor(board_);
  ui_.ckbOn->setChecked(rows.onTicked);
  ui_.ckbOn->setEnabled(rows.onOffered);
  ui_.ckbOff->setChecked(rows.offTicked);
  ui_.ckbOff->setEnabled(rows.offOffered);
  for (QLabel* l : {ui_.lblOnOldV, ui_.lblOnNewV}) l->setVisible(rows.onLabels);
  offLabels_ = rows.offLabels;
  for (QLabel* l : {ui_.lblOffOldV, ui_.lblOffNewV, ui_.lblOffResult}) l->setVisible(rows.offLabels);
  // The boot loader is never updated here.
  ui_.ckbBoot->setChecked(false);
  ui_.ckbBoot->setEnabled(false);
  for (QLabel* l : {ui_.lblBootOldV, ui_.lblBootNewV, ui_.lblBootResult}) l->hide();
  if (board_ == 0 || board_ == 1 || board_ == kBoardUnread) ui_.ckbBoot->hide();
  // Where the link knows why the programmer was not reached (held elsewhere, gone), that comes first.
  std::string unread = Txt(T_UpgradeNoProgrammer);
  if (auto away = ProgrammerAwayText(comm_, synced)) unread = *away + "\n" + unread;
  ui_.lblLink->setText(QString::fromStdString(unread));
  ui_.lblLink->setVisible(board_ == kBoardUnread);
}

void TfrmUpgrade::BtnExecuteClick() {
  // Pumping below lets a second click or a close through; neither may start or end mid-update.
  if (Running()) return;
  GuardedRun([this] {
    ui_.BtnExecute->setEnabled(false);
    ui_.lblOnResult->clear();
    ui_.lblOffResult->clear();
    ui_.lblOffResult->setVisible(offLabels_);
    Pump();
    const bool on = ui_.ckbOn->isChecked(), off = ui_.ckbOff->isChecked();
    if (on || off) {
      // As every operation does: a programmer plugged in again since the link lost it is reached
      // again, and the versions are its own now (the offline update prepares for the one it has).
      const ErrorCode synced = comm_.Resync();
      const std::optional<std::string> away = ProgrammerAwayText(comm_, synced);
      if (away) ui_.lblLink->setText(QString::fromStdString(*away));
      ui_.lblLink->setVisible(away.has_value());
      ReadVersions();
    }
    if (on) {
      ui_.lblOnResult->setText("Upgrading...");
      Pump();
      ui_.lblOnResult->setText(comm_.UpdateOnlineFirmware() ? "Successful!" : "Failed!");
    }
    if (off) {
      ui_.lblOffResult->setText("Upgrading...");
      Pump();
      comm_.SetOfflineFirmwareVersion(offOld_);
      const bool ok = comm_.UpdateOfflineFirmware();
      ui_.lblOffResult->setText(ok ? "Successful!" : "Failed!");
      // A board that updates the offline part along with the online one hides its row; a failure
      // of it is said all the same.
      if (!ok) ui_.lblOffResult->show();
    }
    ReadVersions();
    ui_.BtnExecute->setEnabled(true);
  });
}

}  // namespace fb

#include "moc_frm_upgrade.cpp"
