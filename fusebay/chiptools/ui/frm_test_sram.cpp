/*
 * Tests the SRAM in the chip's first zone over an address range the user can edit, and shows a
 * coloured result each for address lines, data lines and storage space. On showing, FormShow asks
 * RefuseSramTest whether the chip can be tested and keeps the answer in refused_. BtnTestClick
 * checks that answer, locks the inputs, resolves the typed range against the zone, lets CSramTest
 * do the work and copies its three results into the fields. RunEnded follows once the RunScope is
 * gone.
 */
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

#include "base/messages.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/ui/dialog_parts.h"

namespace fb {

namespace {

// Read-only and without focus, so Tab passes over the results and goes from input to input.
QLineEdit* ResultField(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  // Borderless on the group's colour, framed by a one-pixel gray line just outside.
  e->setStyleSheet("QLineEdit { border: 1px solid gray; background: palette(window); }");
  return e;
}

// Eight characters are enough for any 32-bit address in hexadecimal, the form in which FormCreate
// writes the zone limits.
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

// FormCreate writes into the address fields and hides the sound box, so SetUpWidgets has to come
// first.
TfrmTestSRAM::TfrmTestSRAM(const ChipTestHost& host, QWidget* parent)
    : TOperationDialog(&host.Comm(), kSramCloseRules, parent), host_(host) {
  setObjectName("frmTestSRAM");
  setWindowTitle(tr("SRAM测试"));

  SetUpWidgets();
  FormCreate();
}

void TfrmTestSRAM::SetUpWidgets() {
  ui_.gbRange = new QGroupBox(tr("测试空间大小"), this);
  ui_.gbRange->setObjectName("gbRange");
  ui_.PaintBox1 = new QWidget(ui_.gbRange);
  ui_.PaintBox1->setObjectName("PaintBox1");
  ui_.Label1 = new QLabel(tr("起始地址："), ui_.PaintBox1);
  ui_.Label2 = new QLabel(tr("终止地址："), ui_.PaintBox1);
  ui_.edBgnAdr = AddressField(ui_.PaintBox1, "edBgnAdr");
  ui_.edEndAdr = AddressField(ui_.PaintBox1, "edEndAdr");
  auto* rangeGrid = new QGridLayout(ui_.PaintBox1);
  rangeGrid->addWidget(ui_.Label1, 0, 0);
  rangeGrid->addWidget(ui_.edBgnAdr, 0, 1);
  rangeGrid->addWidget(ui_.Label2, 1, 0);
  rangeGrid->addWidget(ui_.edEndAdr, 1, 1);
  (new QVBoxLayout(ui_.gbRange))->addWidget(ui_.PaintBox1);

  ui_.GroupBox1 = new QGroupBox(tr("测试结果"), this);
  ui_.GroupBox1->setObjectName("GroupBox1");
  ui_.PaintBox2 = new QWidget(ui_.GroupBox1);
  ui_.PaintBox2->setObjectName("PaintBox2");
  ui_.Label3 = new QLabel(tr("地址线："), ui_.PaintBox2);
  ui_.Label4 = new QLabel(tr("数据线："), ui_.PaintBox2);
  ui_.Label5 = new QLabel(tr("存储空间："), ui_.PaintBox2);
  ui_.edAdr = ResultField(ui_.PaintBox2, "edAdr");
  ui_.edData = ResultField(ui_.PaintBox2, "edData");
  ui_.edSpace = ResultField(ui_.PaintBox2, "edSpace");
  ui_.edSpace->setMinimumWidth(280);
  auto* resultGrid = new QGridLayout(ui_.PaintBox2);
  resultGrid->addWidget(ui_.Label3, 0, 0);
  resultGrid->addWidget(ui_.edAdr, 0, 1);
  resultGrid->addWidget(ui_.Label4, 1, 0);
  resultGrid->addWidget(ui_.edData, 1, 1);
  resultGrid->addWidget(ui_.Label5, 2, 0);
  resultGrid->addWidget(ui_.edSpace, 2, 1);
  (new QVBoxLayout(ui_.GroupBox1))->addWidget(ui_.PaintBox2);

  ui_.pnlTestStyle = new QFrame(this);
  ui_.pnlTestStyle->setObjectName("pnlTestStyle");
  // Radio buttons exclude each other only among children of the same parent, so both must stay on
  // pnlTestStyle.
  ui_.rdbSimple = new QRadioButton(tr("快速测试"), ui_.pnlTestStyle);
  ui_.rdbSimple->setObjectName("rdbSimple");
  ui_.rdbMore = new QRadioButton(tr("深度测试"), ui_.pnlTestStyle);
  ui_.rdbMore->setObjectName("rdbMore");
  // The deep test is the default; code asks only rdbSimple, and anything else counts as deep.
  ui_.rdbMore->setChecked(true);
  auto* style = new QHBoxLayout(ui_.pnlTestStyle);
  style->addWidget(ui_.rdbSimple);
  style->addWidget(ui_.rdbMore);

  ui_.ckbSound = new QCheckBox(tr("声音提示"), this);
  ui_.ckbSound->setObjectName("ckbSound");
  ui_.ckbSound->setChecked(true);
  ui_.ImageBeep = new QLabel(this);
  ui_.ImageBeep->setObjectName("ImageBeep");
  ui_.ImageBeep->setFixedSize(20, 18);
  ui_.ImageBeep->setScaledContents(true);
  ui_.ImageBeep->setCursor(Qt::PointingHandCursor);
  // Needs both widgets to exist: the label is the visible switch and the check box holds its
  // state.
  SetSoundSwitch(ui_.ckbSound, ui_.ImageBeep);

  ui_.BtnTest = new QPushButton(tr("测 试"), this);
  ui_.BtnTest->setObjectName("BtnTest");
  ui_.BtnCancel = new QPushButton(tr("取 消"), this);
  ui_.BtnCancel->setObjectName("BtnCancel");
  ui_.ProgressBar = new TProBar(this);
  ui_.ProgressBar->setObjectName("ProgressBar");
  ui_.ProgressBar->setFixedHeight(16);
  ui_.HintBar1 = NewDialogHintBar(this);
  ui_.HintBar1->setMinimumHeight(22);

  auto* top = new QHBoxLayout;
  top->addWidget(ui_.gbRange);
  top->addWidget(ui_.GroupBox1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ui_.pnlTestStyle);
  buttons->addWidget(ui_.ImageBeep);
  buttons->addStretch();
  buttons->addWidget(ui_.BtnTest);
  buttons->addWidget(ui_.BtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(ui_.ProgressBar);
  layout->addLayout(buttons);
  layout->addWidget(ui_.HintBar1);

  // The filter gives these two fields hexadecimal input and their Enter key handling.
  ui_.edBgnAdr->installEventFilter(this);
  ui_.edEndAdr->installEventFilter(this);
  // clicked arrives after the check state has changed, so ShowTestMode can read the new choice
  // from rdbSimple. Both buttons are connected because a click on one does not emit clicked for
  // the other.
  connect(ui_.rdbSimple, &QRadioButton::clicked, this, [this] { ShowTestMode(); });
  connect(ui_.rdbMore, &QRadioButton::clicked, this, [this] { ShowTestMode(); });
  connect(ui_.BtnTest, &QPushButton::clicked, this, [this] { BtnTestClick(); });
  connect(ui_.BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
}

TfrmTestSRAM::~TfrmTestSRAM() = default;

// Runs once, at construction, so a range the user has edited is still there when the window is
// shown again. The proposal is the whole zone, from Begin to End, cut to 32 bits each.
void TfrmTestSRAM::FormCreate() {
  QCheckBox* ckbSound = ui_.ckbSound;
  const tgZoneInfo& zone = host_.Chip().Zone[0];
  ui_.edBgnAdr->setText(QHex8(static_cast<std::uint32_t>(zone.Begin)));
  ui_.edEndAdr->setText(QHex8(static_cast<std::uint32_t>(zone.End)));
  // The switch is the picture; the check box only keeps its state, out of view.
  KeepSoundBoxOutOfView(*ckbSound);
}

void TfrmTestSRAM::showEvent(QShowEvent* event) {
  TOperationDialog::showEvent(event);
  FormShow();
}

// The mode text goes first because ShowTestMode clears the hint bar; in the other order it would
// wipe out anything RefuseSramTest puts there.
void TfrmTestSRAM::FormShow() {
  ShowTestMode();
  refused_ = RefuseSramTest(host_.Chip(), *ui_.HintBar1);
  // The list type is spelled out because the three pointers have different classes and no common
  // type could be deduced. Cancel is not in it, so a refused window can still be closed.
  for (QWidget* w : std::initializer_list<QWidget*>{ui_.BtnTest, ui_.gbRange, ui_.pnlTestStyle}) w->setEnabled(!refused_);
  (refused_ ? ui_.BtnCancel : ui_.BtnTest)->setFocus();
  ShowBeepImage();
}

void TfrmTestSRAM::ShowTestMode() {
  // Without this, each change of mode would add another entry to the bar.
  ui_.HintBar1->Clear();
  ui_.HintBar1->AddString(Msg(S_HintBar_Operation) + "|" + Msg(ui_.rdbSimple->isChecked() ? S_FastTestSRAM : S_DeepTestSRAM));
}

// The style sheet set here replaces the one from ResultField, so border and background are
// repeated along with the colour. name() gives the form #rrggbb; pure red becomes #ff0000.
void TfrmTestSRAM::ShowField(QLineEdit* field, const SramField& value) {
  field->setText(QString::fromStdString(value.text));
  QPalette p = field->palette();
  p.setColor(QPalette::Text, ToQColor(value.colour));
  field->setPalette(p);
  field->setStyleSheet(QString("QLineEdit { border: 1px solid gray; background: palette(window); color: %1; }")
                           .arg(ToQColor(value.colour).name()));
}

void TfrmTestSRAM::BtnTestClick() {
  // The check is needed besides the disabled button: Enter in edEndAdr calls this method directly.
  if (Running() || refused_) return;
  {
    // The inner block sets the length of the run: the scope object lives until its closing brace,
    // and everything that has to count as running stands inside.
    RunScope run(*this);
    // Not on to Cancel, where a second Space would stop the test.
    DisableRunButton(*ui_.BtnTest);
    EroTimer.Stop();
    // Results of an earlier run must not stand next to a test that is still going on.
    ui_.edAdr->clear();
    ui_.edData->clear();
    ui_.edSpace->clear();
    ui_.gbRange->setEnabled(false);
    ui_.pnlTestStyle->setEnabled(false);
    // Stands after the clearing and disabling, so that events handled here already find the inputs
    // locked.
    host_.App().Pump();

    // The texts are read only now, when the range group is disabled and they can no longer be
    // edited. The zone goes along so that the typed limits are resolved against the chip's own.
    const SramRange range = SramTestRange(host_.Chip().Zone[0], ui_.edBgnAdr->text().toStdString(), ui_.edEndAdr->text().toStdString());
    TestBegin = range.begin;
    TestLength = range.length;
    CSramTest test(host_.App(), host_.Comm(), host_.Chip(), *ui_.HintBar1, *ui_.ProgressBar);
    const ErrorCode r = test.Run(range, ui_.rdbSimple->isChecked());
    // The results are shown whatever code Run returned, so a failed test still tells what it
    // found. They must be copied here, since test ends with the block.
    ShowField(ui_.edAdr, test.Adr);
    ShowField(ui_.edData, test.Data);
    ShowField(ui_.edSpace, test.Space);
    if (r == ec::Ok)
      BeepSuccess(host_.Comm(), *host_.App().host, SoundOn());
    else
      SoundErrorLater(r);

    ui_.BtnTest->setEnabled(true);
    ui_.gbRange->setEnabled(true);
    ui_.pnlTestStyle->setEnabled(true);
    // Comes after enabling, because Qt does not give focus to a disabled widget.
    ui_.BtnTest->setFocus();
  }
  // Belongs outside the block: by now the RunScope has been destroyed, so the end is handled with
  // the run over.
  RunEnded();
}

// With no test running the dialog is rejected. During a test it stays open and only the cancel
// request is made.
void TfrmTestSRAM::BtnCancelClick() {
  if (!Running()) reject();
  CancelRun();
}

// Enter leads through the window: from the start address to the end address, and from there into
// the test. Unlike ordinary typing, hex digits are entered by the filter itself and every
// printable key is swallowed.
bool TfrmTestSRAM::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == ui_.edBgnAdr || watched == ui_.edEndAdr) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (watched == ui_.edBgnAdr)
        ui_.edEndAdr->setFocus();
      else
        BtnTestClick();
      return true;
    }
    // Ctrl combinations give control characters and arrow keys give no text, so copying and moving
    // still work. The empty test has to stand before text[0].
    const QString text = key->text();
    // Tab, Escape and the editing keys go on as in any field.
    if (key->key() == Qt::Key_Backspace || text.isEmpty() || !text[0].isPrint()) return false;
    // Text of more than one character becomes a null QChar, which is not a hex digit and is
    // dropped. A typed c is entered as C, and g leaves the field unchanged.
    const QChar c = text.size() == 1 ? text[0].toUpper() : QChar();
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    // The cast holds because watched was compared with the two fields above. insert replaces a
    // selection and stops at eight characters.
    if (hex) static_cast<QLineEdit*>(watched)->insert(QString(c));
    // Any other key is not taken.
    return true;
  }
  return TOperationDialog::eventFilter(watched, event);
}

}  // namespace fb

#include "moc_frm_test_sram.cpp"
