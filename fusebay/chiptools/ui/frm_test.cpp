#include "fusebay/chiptools/ui/frm_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "fusebay/chiptools/ui/caption_button.h"
#include "fusebay/chiptools/ui/console_button.h"
#include "fusebay/chiptools/ui/frm_combine.h"
#include "fusebay/controls/ui/ez_rgn_btn.h"
#include "fusebay/controls/ui/file_dialogs.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/link/basic_comm.h"

namespace fb {

namespace {

TfrmTest* g_console = nullptr;

QPushButton* Button(QWidget* parent, const QString& caption, const char* name) {
  return new TCaptionButton(caption, parent, name);
}

QLineEdit* Field(QWidget* parent, const char* name, const QString& text, int maxLength, const char* widest) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(name);
  e->setMaxLength(maxLength);
  e->setMinimumWidth(e->fontMetrics().horizontalAdvance(widest) + 12);
  return e;
}

// The lower panel's fields have no border of their own: a grey line just outside them.
QLineEdit* PanelField(QWidget* parent, const char* name, const QString& text, int maxLength, const char* widest) {
  QLineEdit* e = Field(parent, name, text, maxLength, widest);
  e->setFrame(false);
  e->setStyleSheet("QLineEdit { border: 1px solid gray; }");
  return e;
}

QLabel* TextLabel(QWidget* parent, const QString& text) { return new QLabel(text, parent); }

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

// Fills an empty field with its stand-in value, as the action reads it.
void Default(QLineEdit* e, const char* value) {
  if (e->text().isEmpty()) e->setText(value);
}

// A close while the sequence window runs is refused, Escape too.
constexpr TGuardedDialog::CloseRules kConsoleCloseRules{false, false, true};

}  // namespace

TfrmTest* TfrmTest::Instance() { return g_console; }

TfrmTest::TfrmTest(const ChipTestHost& host, TfrmCombine* combine, QWidget* parent)
    : TGuardedDialog(kConsoleCloseRules, parent), host_(host), combine_(combine) {
  setObjectName("frmTest");
  setWindowTitle(tr("测试 "));
  console_ = std::make_unique<CEngineeringConsole>(host_.App(), host_.Chip(), host_.Comm(),
                                                   [this](const std::string& l) { AddLine(l); });

  // --- upper group ---
  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName("GroupBox1");
  BtnOnPower = ConsoleButton(GroupBox1, tr("上 电"), "BtnOnPower");
  BtnOffPower = ConsoleButton(GroupBox1, tr("下 电"), "BtnOffPower");
  BtnReadID = ConsoleButton(GroupBox1, tr("读取ID"), "BtnReadID");
  BtnErase = ConsoleButton(GroupBox1, tr("擦 除"), "BtnErase");
  BtnConfig = ConsoleButton(GroupBox1, tr("供电字"), "BtnConfig");
  BtnReadMain = ConsoleButton(GroupBox1, tr("读 取"), "BtnReadMain");
  BtnProgramMain = ConsoleButton(GroupBox1, tr("编 程"), "BtnProgramMain");
  BtnSelf = ConsoleButton(GroupBox1, tr("定 制"), "BtnSelf");
  BtnBeepH = ConsoleButton(GroupBox1, tr("测 蜂"), "BtnBeepH");
  cmbRead = new QComboBox(GroupBox1);
  cmbRead->setObjectName("cmbRead");
  cmbProgram = new QComboBox(GroupBox1);
  cmbProgram->setObjectName("cmbProgram");
  edAdr = Field(GroupBox1, "edAdr", "", 6, "DDDDDD");
  edLen = Field(GroupBox1, "edLen", "", 4, "DDDD");
  edValue = Field(GroupBox1, "edValue", "", 4, "DDDD");
  ckbBuffData = new QCheckBox(tr("取缓冲区中数据"), GroupBox1);
  ckbBuffData->setObjectName("ckbBuffData");
  edOrder = Field(GroupBox1, "edOrder", "", 32767, "12,35,05,00,00,00,13,00,00");
  edBeep_D = Field(GroupBox1, "edBeep_D", "64", 3, "DDD");
  edBeep_L = Field(GroupBox1, "edBeep_L", "64", 3, "DDD");

  auto* ops = new QHBoxLayout;
  for (TEzRgnBtn* b : {BtnOnPower, BtnOffPower, BtnReadID, BtnErase, BtnConfig}) ops->addWidget(b);
  ops->addStretch();
  auto* range = new QGridLayout;
  range->addWidget(TextLabel(GroupBox1, tr("起址:")), 0, 0);
  range->addWidget(edAdr, 0, 1);
  range->addWidget(TextLabel(GroupBox1, "(HEX)"), 0, 2);
  range->addWidget(TextLabel(GroupBox1, tr("长度:")), 0, 3);
  range->addWidget(edLen, 0, 4);
  range->addWidget(TextLabel(GroupBox1, "(HEX)"), 0, 5);
  range->addWidget(TextLabel(GroupBox1, tr("初值:")), 0, 6);
  range->addWidget(edValue, 0, 7);
  range->addWidget(ckbBuffData, 0, 8);
  range->addWidget(cmbRead, 1, 0, 1, 2);
  range->addWidget(BtnReadMain, 1, 2);
  range->addWidget(cmbProgram, 1, 3, 1, 2);
  range->addWidget(BtnProgramMain, 1, 5);
  range->setColumnStretch(9, 1);
  auto* custom = new QHBoxLayout;
  custom->addWidget(TextLabel(GroupBox1, tr("定制命令(如：12,38,04…)：")));
  custom->addWidget(edOrder, 1);
  custom->addWidget(BtnSelf);
  custom->addWidget(TextLabel(GroupBox1, "<4X via Small Bulk Port>"));
  auto* beep = new QHBoxLayout;
  beep->addWidget(BtnBeepH);
  beep->addWidget(edBeep_D);
  beep->addWidget(edBeep_L);
  beep->addStretch();
  auto* upper = new QVBoxLayout(GroupBox1);
  upper->addLayout(ops);
  upper->addLayout(range);
  upper->addLayout(custom);
  upper->addLayout(beep);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setMinimumHeight(180);
  ProgressBar = new TProBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setFixedHeight(16);
  BtnCombine = ConsoleButton(this, tr("组 合"), "BtnCombine");
  BtnClear = ConsoleButton(this, tr("清 空"), "BtnClear");
  BtnClose = ConsoleButton(this, tr("取 消"), "BtnClose");

  // --- lower panel ---
  PaintBox1 = new QFrame(this);
  PaintBox1->setObjectName("PaintBox1");
  PaintBox1->setFrameShape(QFrame::StyledPanel);
  edR = PanelField(PaintBox1, "edR", "A0", 2, "DD");
  edV = PanelField(PaintBox1, "edV", "E000", 4, "DDDD");
  edI = PanelField(PaintBox1, "edI", "0000", 4, "DDDD");
  edL = PanelField(PaintBox1, "edL", "01", 2, "DD");
  edD = PanelField(PaintBox1, "edD", "01,00,00", 32767, "01,00,00,00,00");
  ckbOUT = new QCheckBox("OUT", PaintBox1);
  ckbOUT->setObjectName("ckbOUT");
  ckbOUT->setChecked(true);
  BtnVendor = Button(PaintBox1, "Vendor Req", "BtnVendor");
  BtnHold = Button(PaintBox1, "Hold", "BtnHold");
  BtnRun = Button(PaintBox1, "Run", "BtnRun");
  BtnReadSmall = Button(PaintBox1, "Read Small Bulk Port", "BtnReadSmall");
  BtnReadGreat = Button(PaintBox1, "Read Great Bulk Port", "BtnReadGreat");
  BtnWriteSmall = Button(PaintBox1, "Write Small Bulk Port", "BtnWriteSmall");
  BtnWriteGreat = Button(PaintBox1, "Write Great Bulk Port", "BtnWriteGreat");
  BtnSendFile = Button(PaintBox1, "Send File via Great Bulk Port", "BtnSendFile");
  edRSmall = PanelField(PaintBox1, "edRSmall", "64", 4, "DDDD");
  edRGreat = PanelField(PaintBox1, "edRGreat", "512", 4, "DDDD");
  edWSmall = PanelField(PaintBox1, "edWSmall", "64", 4, "DDDD");
  edWGreat = PanelField(PaintBox1, "edWGreat", "512", 4, "DDDD");
  edFileLen = PanelField(PaintBox1, "edFileLen", "0000", 4, "DDDD");

  auto* vendor = new QHBoxLayout;
  const std::pair<const char*, QLineEdit*> vendorFields[] = {
      {"Req", edR}, {"Value", edV}, {"Index", edI}, {"Len", edL}, {"Data", edD}};
  for (const auto& [caption, field] : vendorFields) {
    vendor->addWidget(TextLabel(PaintBox1, caption));
    vendor->addWidget(field, field == edD ? 1 : 0);
  }
  auto* requests = new QHBoxLayout;
  requests->addWidget(ckbOUT);
  requests->addWidget(BtnVendor);
  requests->addWidget(BtnHold);
  requests->addWidget(BtnRun);
  requests->addStretch();
  auto* pipes = new QGridLayout;
  pipes->addWidget(TextLabel(PaintBox1, tr("(该部分所涉长度均为十进制, 其它为Hex)")), 0, 0, 1, 4);
  pipes->addWidget(BtnReadSmall, 1, 0);
  pipes->addWidget(edRSmall, 1, 1);
  pipes->addWidget(BtnReadGreat, 1, 2);
  pipes->addWidget(edRGreat, 1, 3);
  pipes->addWidget(BtnWriteSmall, 2, 0);
  pipes->addWidget(edWSmall, 2, 1);
  pipes->addWidget(BtnWriteGreat, 2, 2);
  pipes->addWidget(edWGreat, 2, 3);
  pipes->addWidget(BtnSendFile, 3, 0);
  pipes->addWidget(edFileLen, 3, 1);
  pipes->setColumnStretch(4, 1);
  auto* lower = new QVBoxLayout(PaintBox1);
  lower->addLayout(vendor);
  lower->addLayout(requests);
  lower->addLayout(pipes);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(BtnCombine);
  bottom->addWidget(BtnClear);
  bottom->addStretch();
  bottom->addWidget(BtnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addWidget(Memo1, 1);
  layout->addWidget(ProgressBar);
  layout->addLayout(bottom);
  layout->addWidget(PaintBox1);

  for (QLineEdit* e : {edAdr, edLen, edValue}) e->installEventFilter(this);
  // The power-word button has no action.
  const std::pair<TEzRgnBtn*, std::function<void()>> commands[] = {
      {BtnOnPower, [this] { BtnOnPowerClick(); }},
      {BtnOffPower, [this] { BtnOffPowerClick(); }},
      {BtnReadID, [this] { BtnReadIDClick(); }},
      {BtnErase, [this] { BtnEraseClick(); }},
      {BtnReadMain, [this] { BtnReadMainClick(); }},
      {BtnProgramMain, [this] { BtnProgramMainClick(); }},
      {BtnSelf, [this] { BtnSelfClick(); }},
      {BtnBeepH, [this] { BtnBeepHClick(); }},
      {BtnCombine, [this] { BtnCombineClick(); }},
      {BtnClear, [this] { BtnClearClick(); }},
      {BtnClose, [this] { BtnCloseClick(); }},
  };
  for (const auto& [button, run] : commands) connect(button, &TEzRgnBtn::OnClick, this, run);
  const std::pair<QPushButton*, std::function<void()>> actions[] = {
      {BtnVendor, [this] { BtnVendorClick(); }},
      {BtnHold, [this] { BtnHoldClick(); }},
      {BtnRun, [this] { BtnRunClick(); }},
      {BtnReadSmall, [this] { BtnReadSmallClick(); }},
      {BtnReadGreat, [this] { BtnReadGreatClick(); }},
      {BtnWriteSmall, [this] { BtnWriteSmallClick(); }},
      {BtnWriteGreat, [this] { BtnWriteGreatClick(); }},
      {BtnSendFile, [this] { BtnSendFileClick(); }},
  };
  for (const auto& [button, run] : actions) connect(button, &QPushButton::clicked, this, run);
  connect(ckbBuffData, &QCheckBox::clicked, this, [this] { ckbBuffDataClick(); });
  g_console = this;
}

TfrmTest::~TfrmTest() {
  // The sequence window lives on after the console.
  if (combine_) combine_->ConsoleClosing();
  if (g_console == this) g_console = nullptr;
}

void TfrmTest::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) FitConsoleButtons(*this);
  TGuardedDialog::changeEvent(event);
}

void TfrmTest::showEvent(QShowEvent* event) {
  TGuardedDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmTest::FormShow() {
  console_->Show();
  cmbRead->clear();
  cmbProgram->clear();
  for (const ConsoleZone& z : console_->Zones()) {
    cmbRead->addItem(QString::fromStdString(z.name));
    cmbProgram->addItem(QString::fromStdString(z.name));
  }
  cmbRead->setCurrentIndex(cmbRead->count() > 0 ? 0 : -1);
  cmbProgram->setCurrentIndex(cmbProgram->count() > 0 ? 0 : -1);
  // Without a zone there is nothing to read or program.
  BtnReadMain->SetEnabled(!console_->Zones().empty());
  BtnProgramMain->SetEnabled(!console_->Zones().empty());
  BtnErase->SetEnabled(console_->CanErase());
  setWindowTitle(tr("测试 "));
}

void TfrmTest::AddLine(const std::string& line) { Memo1->appendPlainText(QString::fromStdString(line)); }

void TfrmTest::AddLog(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) AddLine(l);
}

QStringList TfrmTest::LogLines() const {
  const QString text = Memo1->toPlainText();
  return text.isEmpty() && Memo1->document()->blockCount() <= 1 ? QStringList() : text.split('\n');
}

void TfrmTest::FillEmptyZoneFields() {
  Default(edAdr, "0");
  Default(edLen, "1");
  Default(edValue, "FF");
}

bool TfrmTest::BtnOnPowerClick() { return Sent(console_->PowerOn()); }
bool TfrmTest::BtnOffPowerClick() { return Sent(console_->PowerOff()); }
bool TfrmTest::BtnReadIDClick() { return Sent(console_->ReadId()); }

bool TfrmTest::BtnEraseClick() {
  const ConsoleOutcome r = console_->Erase([this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Memo1->repaint();
  });
  QApplication::restoreOverrideCursor();
  return Sent(r);
}

bool TfrmTest::BtnReadMainClick() {
  FillEmptyZoneFields();
  return Sent(console_->Read(Text(edAdr), Text(edLen), cmbRead->currentIndex(), ProgressBar));
}

bool TfrmTest::BtnProgramMainClick() {
  FillEmptyZoneFields();
  return Sent(console_->Program(Text(edAdr), Text(edLen), Text(edValue), ckbBuffData->isChecked(),
                                cmbProgram->currentIndex(), ProgressBar));
}

bool TfrmTest::BtnSelfClick() { return Sent(console_->Custom(Text(edOrder))); }

bool TfrmTest::BtnBeepHClick() {
  std::uint32_t next = 0;
  const ConsoleOutcome r = console_->Buzz(Text(edBeep_D), Text(edBeep_L), next);
  if (r == ConsoleOutcome::Done) edBeep_D->setText(QString::number(next));
  return Sent(r);
}

bool TfrmTest::RunStep(std::uint32_t code) {
  switch (static_cast<SequenceStep>(code)) {
    case SequenceStep::PowerOn: return BtnOnPowerClick();
    case SequenceStep::ReadId: return BtnReadIDClick();
    case SequenceStep::ReadOne: return BtnReadMainClick();
    case SequenceStep::Erase: return BtnEraseClick();
    case SequenceStep::ProgramOne: return BtnProgramMainClick();
    case SequenceStep::Custom: return BtnSelfClick();
    case SequenceStep::PowerOff: return BtnOffPowerClick();
    default: return true;  // the power-word button has no action; two steps run nothing
  }
}

void TfrmTest::BtnCombineClick() {
  if (combine_) combine_->ShowFrom(this);
}

void TfrmTest::BtnClearClick() { Memo1->clear(); }

void TfrmTest::BtnCloseClick() { reject(); }

void TfrmTest::ckbBuffDataClick() { edValue->setEnabled(!ckbBuffData->isChecked()); }

void TfrmTest::BtnVendorClick() {
  for (QLineEdit* e : {edR, edV, edI, edL}) Default(e, "00");
  const std::string r = Text(edR), v = Text(edV), i = Text(edI), l = Text(edL), d = Text(edD);
  console_->Vendor({r, v, i, l, d, ckbOUT->isChecked()});
}

void TfrmTest::BtnHoldClick() { console_->Hold(ckbOUT->isChecked()); }
void TfrmTest::BtnRunClick() { console_->Run(ckbOUT->isChecked()); }

void TfrmTest::BtnReadSmallClick() {
  Default(edRSmall, "00");
  console_->ReadPipe(0, Text(edRSmall));
}

void TfrmTest::BtnReadGreatClick() {
  Default(edRGreat, "00");
  console_->ReadPipe(1, Text(edRGreat));
}

void TfrmTest::BtnWriteSmallClick() {
  Default(edWSmall, "00");
  console_->WritePipe(2, Text(edWSmall));
}

void TfrmTest::BtnWriteGreatClick() {
  Default(edWGreat, "00");
  console_->WritePipe(3, Text(edWGreat));
}

void TfrmTest::BtnSendFileClick() {
  QString file;
  if (pickFile) {
    file = pickFile();
  } else {
    FileDialogSetup setup;
    setup.filters = tr("BIN 文件 (*.bin);;所有文件 (*.*)").split(";;");
    file = ChooseFile(this, setup).value_or(QString());
  }
  if (file.isEmpty()) return;
  Default(edFileLen, "00");
  console_->SendFile(file.toStdString(), Text(edFileLen));
}

bool TfrmTest::RunInProgress() const { return combine_ && combine_->Running(); }

void TfrmTest::FormClose() {
  if (combine_) combine_->ConsoleClosing();
}

void TfrmTest::keyPressEvent(QKeyEvent* event) {
  // Enter in a field must not press a button: every button here sends something.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  TGuardedDialog::keyPressEvent(event);
}

bool TfrmTest::eventFilter(QObject* watched, QEvent* event) {
  auto* field = qobject_cast<QLineEdit*>(watched);
  if (field && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return true;
    const QString text = key->text();
    if (text.isEmpty() || key->key() == Qt::Key_Backspace) return false;  // editing keys go on
    const QChar c = text.at(0);
    const bool hex = (c >= '0' && c <= '9') || (c.toUpper() >= 'A' && c.toUpper() <= 'F');
    if (hex && c.isLower()) {
      field->insert(QString(c.toUpper()));
      return true;
    }
    return !hex;
  }
  return TGuardedDialog::eventFilter(watched, event);
}

}  // namespace fb

#include "moc_frm_test.cpp"
