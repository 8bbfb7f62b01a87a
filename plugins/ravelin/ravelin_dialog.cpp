#include "plugins/ravelin/ravelin_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "fusebay/buffer/ui/another_edit.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/controls/ui/sound_picture.h"

namespace fb::ravelin {
namespace {

constexpr TColor kFieldBack = 15066597;  // light grey
constexpr TColor kBarColour = 16727808;
constexpr TColor kRed = 255;
// The host's longest reason a read did not start shows whole in the status line's rows.
constexpr int kHintBarRows = 4;
constexpr int kStatusLineWidth = 460;

}  // namespace

QString CrcText(const std::uint8_t (&crc)[4]) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X", crc[0], crc[1], crc[2], crc[3]);
  return text;
}

QString ByteText(std::int32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value) & 0xFFu);
  return text;
}

void ShowReadResult(THintBar& bar, const ChipReadRecord& r, bool hostSaid) {
  // The host has said on the line why the read never started: its words stay the last line.
  if (hostSaid && !r.Success) return;
  if (r.Success) bar.AddString("Success", clBlack);
  else if (!r.IdMatched) bar.AddString("ID Error", kRed);
  else bar.AddString("Error", kRed);
}

void ShowVerifyResult(THintBar& bar, const ChipVerifyRecord& v, bool hostSaid) {
  // A read that went wrong says so first; a chip that differs from the buffer is a failed verify.
  if (v.Device.Success && !RavelinVerifyPassed(v)) bar.AddString("Verify Error", kRed);
  else ShowReadResult(bar, v.Device, hostSaid);
}

TRavelinDialog::TRavelinDialog(QWidget* parent) : QDialog(parent) {
  // A dialog border: no size grip, no minimise or maximise box.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  ProgressBar = new TProBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->SetForeColor(kBarColour);
  ProgressBar->SetMaxValue(kRavelinBarMax);
  ProgressBar->setMinimumHeight(18);
  ckbSound = new QCheckBox(tr("Sound"), this);
  ckbSound->setObjectName("ckbSound");
  ckbSound->setChecked(true);
  imgSound = new QLabel(this);
  imgSound->setObjectName("imgSound");
  imgSound->setPixmap(SoundPicture(true));
  // ckbSoundClick does nothing but keep the picture in step.
  connect(ckbSound, &QCheckBox::toggled, this, [this](bool on) { imgSound->setPixmap(SoundPicture(on)); });
  HintBar1 = new THintBar(this);
  HintBar1->setObjectName("HintBar1");
  // The host's reasons run longer than the dialog is wide: they go on in the rows below.
  HintBar1->SetRows(kHintBarRows);
  HintBar1->setMinimumWidth(kStatusLineWidth);
  btnClose = new QPushButton(tr("Close"), this);
  btnClose->setObjectName("btnClose");
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

TAnotherEdit* TRavelinDialog::Field(const char* name) {
  auto* field = new TAnotherEdit(this);
  field->setObjectName(name);
  field->ReadOnly = true;
  QFont font("Verdana");
  font.setPixelSize(11);
  field->setFont(font);
  field->SetUnFocusColor(kFieldBack);
  field->SetFocusBkColor(kFieldBack);
  field->SetLineColor(0x808080);
  field->setMinimumSize(110, 20);
  return field;
}

void TRavelinDialog::Finish(QLayout* rows, QPushButton* action) {
  action_ = action;
  auto* column = new QVBoxLayout(this);
  column->addLayout(rows);
  column->addWidget(ProgressBar);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(imgSound);
  buttons->addWidget(ckbSound);
  buttons->addStretch(1);
  buttons->addWidget(action);
  buttons->addWidget(btnClose);
  column->addLayout(buttons);
  column->addWidget(HintBar1);
}

void TRavelinDialog::PrepareRecord(ChipReadRecord& r) {
  ProgressBar->SetMaxValue(kRavelinBarMax);
  ProgressBar->SetProgress(0);
  r.ProgressBar = ProgressBar;
  r.Sound = ckbSound->isChecked() ? 1 : 0;
}

bool TRavelinDialog::RunCallback(const std::function<void()>& call) {
  if (running_) return false;
  running_ = true;
  action_->setEnabled(false);
  btnClose->setEnabled(false);
  const std::uint64_t before = HintBar1->History().Changes();
  call();
  const bool hostSaid = HintBar1->History().Changes() != before;
  running_ = false;
  action_->setEnabled(true);
  btnClose->setEnabled(true);
  if (closeWanted_) {
    closeWanted_ = false;
    close();
  }
  return hostSaid;
}

void TRavelinDialog::closeEvent(QCloseEvent* event) {
  if (running_) {
    closeWanted_ = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TRavelinDialog::reject() {
  // Escape during a run: the same as the close box.
  if (running_) {
    closeWanted_ = true;
    return;
  }
  QDialog::reject();
}

}  // namespace fb::ravelin

#include "moc_ravelin_dialog.cpp"
