#include "fusebay/chiptools/ui/frm_test_sram.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "fusebay/common/messages.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/feedback.h"

namespace fb {

namespace {

QLineEdit* ResultField(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  // Borderless on the group's colour, framed by a one-pixel gray line just outside.
  e->setStyleSheet("QLineEdit { border: 1px solid gray; background: palette(window); }");
  return e;
}

QLineEdit* AddressField(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaxLength(8);
  e->setStyleSheet("QLineEdit { border: 1px solid gray; }");
  // Eight hexadecimal digits whole, whatever the font.
  e->setMinimumWidth(e->fontMetrics().horizontalAdvance("DDDDDDDD") + 12);
  return e;
}

// A close during the test stops it after its current block and closes then; Escape waits.
constexpr TOperationDialog::CloseRules kSramCloseRules{true, true, false};

}  // namespace

TfrmTestSRAM::TfrmTestSRAM(const ChipTestHost& host, QWidget* parent)
    : TOperationDialog(host.comm, kSramCloseRules, parent), host_(host) {
  setObjectName("frmTestSRAM");
  setWindowTitle(tr("SRAM测试"));

  gbRange = new QGroupBox(tr("测试空间大小"), this);
  gbRange->setObjectName("gbRange");
  PaintBox1 = new QWidget(gbRange);
  PaintBox1->setObjectName("PaintBox1");
  Label1 = new QLabel(tr("起始地址："), PaintBox1);
  Label2 = new QLabel(tr("终止地址："), PaintBox1);
  edBgnAdr = AddressField(PaintBox1, "edBgnAdr");
  edEndAdr = AddressField(PaintBox1, "edEndAdr");
  auto* rangeGrid = new QGridLayout(PaintBox1);
  rangeGrid->addWidget(Label1, 0, 0);
  rangeGrid->addWidget(edBgnAdr, 0, 1);
  rangeGrid->addWidget(Label2, 1, 0);
  rangeGrid->addWidget(edEndAdr, 1, 1);
  (new QVBoxLayout(gbRange))->addWidget(PaintBox1);

  GroupBox1 = new QGroupBox(tr("测试结果"), this);
  GroupBox1->setObjectName("GroupBox1");
  PaintBox2 = new QWidget(GroupBox1);
  PaintBox2->setObjectName("PaintBox2");
  Label3 = new QLabel(tr("地址线："), PaintBox2);
  Label4 = new QLabel(tr("数据线："), PaintBox2);
  Label5 = new QLabel(tr("存储空间："), PaintBox2);
  edAdr = ResultField(PaintBox2, "edAdr");
  edData = ResultField(PaintBox2, "edData");
  edSpace = ResultField(PaintBox2, "edSpace");
  edSpace->setMinimumWidth(280);
  auto* resultGrid = new QGridLayout(PaintBox2);
  resultGrid->addWidget(Label3, 0, 0);
  resultGrid->addWidget(edAdr, 0, 1);
  resultGrid->addWidget(Label4, 1, 0);
  resultGrid->addWidget(edData, 1, 1);
  resultGrid->addWidget(Label5, 2, 0);
  resultGrid->addWidget(edSpace, 2, 1);
  (new QVBoxLayout(GroupBox1))->addWidget(PaintBox2);

  pnlTestStyle = new QFrame(this);
  pnlTestStyle->setObjectName("pnlTestStyle");
  rdbSimple = new QRadioButton(tr("快速测试"), pnlTestStyle);
  rdbSimple->setObjectName("rdbSimple");
  rdbMore = new QRadioButton(tr("深度测试"), pnlTestStyle);
  rdbMore->setObjectName("rdbMore");
  rdbMore->setChecked(true);
  auto* style = new QHBoxLayout(pnlTestStyle);
  style->addWidget(rdbSimple);
  style->addWidget(rdbMore);

  ckbSound = new QCheckBox(tr("声音提示"), this);
  ckbSound->setObjectName("ckbSound");
  ckbSound->setChecked(true);
  ImageBeep = new QLabel(this);
  ImageBeep->setObjectName("ImageBeep");
  ImageBeep->setFixedSize(20, 18);
  ImageBeep->setScaledContents(true);
  ImageBeep->setCursor(Qt::PointingHandCursor);
  SetSoundSwitch(ckbSound, ImageBeep);

  BtnTest = new QPushButton(tr("测 试"), this);
  BtnTest->setObjectName("BtnTest");
  BtnCancel = new QPushButton(tr("取 消"), this);
  BtnCancel->setObjectName("BtnCancel");
  ProgressBar = new TProBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setFixedHeight(16);
  HintBar1 = NewDialogHintBar(this);
  HintBar1->setMinimumHeight(22);

  auto* top = new QHBoxLayout;
  top->addWidget(gbRange);
  top->addWidget(GroupBox1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(pnlTestStyle);
  buttons->addWidget(ImageBeep);
  buttons->addStretch();
  buttons->addWidget(BtnTest);
  buttons->addWidget(BtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(ProgressBar);
  layout->addLayout(buttons);
  layout->addWidget(HintBar1);

  edBgnAdr->installEventFilter(this);
  edEndAdr->installEventFilter(this);
  connect(rdbSimple, &QRadioButton::clicked, this, [this] { ShowTestMode(); });
  connect(rdbMore, &QRadioButton::clicked, this, [this] { ShowTestMode(); });
  connect(BtnTest, &QPushButton::clicked, this, [this] { BtnTestClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  FormCreate();
}

TfrmTestSRAM::~TfrmTestSRAM() = default;

void TfrmTestSRAM::FormCreate() {
  const tgZoneInfo& zone = host_.chip->Zone[0];
  edBgnAdr->setText(QHex8(static_cast<std::uint32_t>(zone.Begin)));
  edEndAdr->setText(QHex8(static_cast<std::uint32_t>(zone.End)));
  // The switch is the picture; the check box only keeps its state, out of view.
  KeepSoundBoxOutOfView(*ckbSound);
}

void TfrmTestSRAM::showEvent(QShowEvent* event) {
  TOperationDialog::showEvent(event);
  FormShow();
}

void TfrmTestSRAM::FormShow() {
  ShowTestMode();
  BtnTest->setFocus();
  ShowBeepImage();
}

void TfrmTestSRAM::ShowTestMode() {
  HintBar1->Clear();
  HintBar1->AddString(Msg(S_HintBar_Operation) + "|" + Msg(rdbSimple->isChecked() ? S_FastTestSRAM : S_DeepTestSRAM));
}

void TfrmTestSRAM::ShowField(QLineEdit* field, const SramField& value) {
  field->setText(QString::fromStdString(value.text));
  QPalette p = field->palette();
  p.setColor(QPalette::Text, ToQColor(value.colour));
  field->setPalette(p);
  field->setStyleSheet(QString("QLineEdit { border: 1px solid gray; background: palette(window); color: %1; }")
                           .arg(ToQColor(value.colour).name()));
}

void TfrmTestSRAM::BtnTestClick() {
  if (Running()) return;
  {
    RunScope run(*this);
    BtnTest->setFocus();
    BtnTest->setEnabled(false);
    EroTimer.Stop();
    edAdr->clear();
    edData->clear();
    edSpace->clear();
    gbRange->setEnabled(false);
    pnlTestStyle->setEnabled(false);
    host_.app->Pump();

    const SramRange range = SramTestRange(host_.chip->Zone[0], edBgnAdr->text().toStdString(), edEndAdr->text().toStdString());
    TestBegin = range.begin;
    TestLength = range.length;
    CSramTest test(*host_.app, *host_.comm, *host_.chip, *HintBar1, *ProgressBar);
    const ErrorCode r = test.Run(range, rdbSimple->isChecked());
    ShowField(edAdr, test.Adr);
    ShowField(edData, test.Data);
    ShowField(edSpace, test.Space);
    if (r == ec::Ok)
      BeepSuccess(*host_.comm, *host_.app->host, SoundOn());
    else
      SoundErrorLater(r);

    BtnTest->setEnabled(true);
    gbRange->setEnabled(true);
    pnlTestStyle->setEnabled(true);
    BtnTest->setFocus();
  }
  RunEnded();
}

void TfrmTestSRAM::BtnCancelClick() {
  if (!Running()) reject();
  CancelRun();
}

bool TfrmTestSRAM::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == edBgnAdr || watched == edEndAdr) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (watched == edBgnAdr)
        edEndAdr->setFocus();
      else
        BtnTestClick();
      return true;
    }
    const QString text = key->text();
    if (key->key() == Qt::Key_Backspace || text.isEmpty()) return false;
    const QChar c = text.size() == 1 ? text[0].toUpper() : QChar();
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (hex) static_cast<QLineEdit*>(watched)->insert(QString(c));
    // Any other key is not taken.
    return true;
  }
  return TOperationDialog::eventFilter(watched, event);
}

}  // namespace fb

#include "moc_frm_test_sram.cpp"
