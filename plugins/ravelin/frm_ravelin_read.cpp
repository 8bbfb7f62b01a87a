/*
 * Lays out the Read dialog and fills it from one chip read per press. btnReadClick zeroes a
 * record, lets PrepareRecord add the progress bar and the sound flag, runs the host's callback
 * through RunCallback, then copies the record to the fields and the status line. The record lives
 * only for that press; the EEPROM CRCs are kept in EepromCrcs so that UpDown1 can page through
 * them without another read. The constructor must end with Finish, which installs the rows and
 * sets the button that RunCallback disables.
 */
#include "plugins/ravelin/frm_ravelin_read.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <cstring>

#include "fusebay/buffer/ui/another_edit.h"
#include "fusebay/controls/ui/hint_bar.h"

namespace fb::ravelin {
namespace {

// Both tables follow the order of ChipReadRecord::Config, since one index picks the name, the
// caption and the byte; reorder them only together.
constexpr const char* kConfigNames[5] = {"edUCFG1", "edCSEC", "edDP0SEC", "edDP1SEC", "edDP2SEC"};
constexpr const char* kConfigCaptions[5] = {"UCFG1:", "CSEC:", "DP0SEC:", "DP1SEC:", "DP2SEC:"};

// 17 x 17: a green tick or a red cross.
QPixmap Mark(bool ok) {
  QPixmap pixmap(17, 17);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ok ? QColor(0x10, 0x90, 0x20) : QColor(0xD0, 0x10, 0x10), 3, Qt::SolidLine, Qt::RoundCap));
  if (ok) {
    p.drawLine(QPointF(3, 9), QPointF(7, 13));
    p.drawLine(QPointF(7, 13), QPointF(14, 4));
  } else {
    p.drawLine(QPointF(4, 4), QPointF(13, 13));
    p.drawLine(QPointF(13, 4), QPointF(4, 13));
  }
  return pixmap;
}

QLabel* MarkLabel(QWidget* parent, const char* name, bool ok) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setPixmap(Mark(ok));
  label->setFixedSize(17, 17);
  return label;
}

}  // namespace

TfrmRavelinRead::TfrmRavelinRead(ChipReadCallback callback, QWidget* parent)
    : TRavelinDialog(parent), callback_(callback) {
  setObjectName("frmRavelinRead");
  setWindowTitle(tr("Read"));
  auto* grid = new QGridLayout;
  int row = 0;
  // row is captured by reference, so each caption lands in the row being built at that moment.
  auto caption = [&](const char* text) { grid->addWidget(new QLabel(tr(text), this), row, 0); };

  caption("Device ID:");
  edChipIdentify = Field("edChipIdentify");
  grid->addWidget(edChipIdentify, row, 1);
  // Both marks in one place; at most one shows.
  ImgOK = MarkLabel(this, "ImgOK", true);
  ImgError = MarkLabel(this, "ImgError", false);
  grid->addWidget(ImgOK, row, 2);
  grid->addWidget(ImgError, row, 2);
  ++row;

  caption("Code CRC:");
  edChipCode = Field("edChipCode");
  grid->addWidget(edChipCode, row++, 1);

  caption("EEPROM CRC:");
  edChipEEPROM = Field("edChipEEPROM");
  grid->addWidget(edChipEEPROM, row, 1);
  UpDown1 = new QSpinBox(this);
  UpDown1->setObjectName("UpDown1");
  // The value is used directly as an index into EepromCrcs, so this range is what keeps
  // UpDown1Click inside its three entries.
  UpDown1->setRange(0, 2);
  UpDown1->setWrapping(false);
  grid->addWidget(UpDown1, row++, 2);
  connect(UpDown1, &QSpinBox::valueChanged, this, [this] { UpDown1Click(); });

  for (int i = 0; i < 5; ++i) {
    caption(kConfigCaptions[i]);
    edConfig[i] = Field(kConfigNames[i]);
    grid->addWidget(edConfig[i], row++, 1);
  }
  grid->setColumnStretch(1, 1);

  btnRead = new QPushButton(tr("Read"), this);
  btnRead->setObjectName("btnRead");
  connect(btnRead, &QPushButton::clicked, this, [this] { btnReadClick(); });
  Finish(grid, btnRead);
}

// Each show starts with neither mark visible, since a tick or cross would claim a result before a
// read has been made.
void TfrmRavelinRead::showEvent(QShowEvent* event) {
  ImgOK->hide();
  ImgError->hide();
  TRavelinDialog::showEvent(event);
}

void TfrmRavelinRead::btnReadClick() {
  // Zeroed, so whatever the host leaves unset shows as zeros. With no callback at all, IdMatched
  // and Success stay 0, which gives the red cross and "ID Error".
  ChipReadRecord r{};
  PrepareRecord(r);
  const bool hostSaid = RunCallback([&] {
    if (callback_) callback_(&r);
  });
  // The host's text is NUL-terminated within the field; never read past it.
  edChipIdentify->SetText(QString::fromLatin1(r.IdText, static_cast<int>(strnlen(r.IdText, sizeof r.IdText))));
  ImgOK->setVisible(r.IdMatched != 0);
  ImgError->setVisible(r.IdMatched == 0);
  edChipCode->SetText(CrcText(r.CodeCrc));
  // Copies all three CRCs, 12 bytes, because r is gone once this method returns.
  std::memcpy(EepromCrcs, r.EepromCrc, sizeof EepromCrcs);
  edChipEEPROM->SetText(CrcText(EepromCrcs[0]));
  for (int i = 0; i < 5; ++i) edConfig[i]->SetText(ByteText(r.Config[i]));
  ShowReadResult(*HintBar1, r, hostSaid);
}

// Before the first read this shows "00 00 00 00", as EepromCrcs starts zeroed.
void TfrmRavelinRead::UpDown1Click() {
  edChipEEPROM->SetText(CrcText(EepromCrcs[UpDown1->value()]));
}

}  // namespace fb::ravelin

#include "moc_frm_ravelin_read.cpp"
