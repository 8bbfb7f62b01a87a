/*
 * Builds the engineering console window and turns its clicks into calls on the CEngineeringConsole
 * it owns. Field texts are handed over as typed and that object judges the numbers; its result
 * lines come back through the callback from the constructor and are appended to Memo1. The chip
 * actions return a bool, and RunStep passes it to the command-sequence window, which shares this
 * console through g_console and combine_. FormShow loads the zone lists and button states from the
 * console object, so it has to run after the widgets exist and before zones are read or
 * programmed. Closing is refused while combine_ reports a run.
 */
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

#include "fusebay/chiptools/ui/console_button.h"
#include "fusebay/chiptools/ui/frm_combine.h"
#include "fusebay/controls/ui/caption_button.h"
#include "fusebay/controls/ui/ez_rgn_btn.h"
#include "fusebay/controls/ui/file_dialogs.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/link/basic_comm.h"

namespace fb {

namespace {

// The console constructed last, or null. It owns nothing: the constructor sets it and the
// destructor takes it back.
TfrmTest* g_console = nullptr;

QPushButton* Button(QWidget* parent, const QString& caption, const char* name) {
  return new TCaptionButton(caption, parent, name);
}

// The text goes in before the limit, and QLineEdit cuts text that exceeds a new limit, so the
// initial text must fit maxLength. The minimum width is that of the sample text in the current
// font plus 12 pixels; it does not limit what can be typed.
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

// Gives UTF-8, without trimming or checking anything.
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

// Fills an empty field with its stand-in value, as the action reads it.
void Default(QLineEdit* e, const char* value) {
  // Only a truly empty field is filled; a field holding a space keeps it. The value is written
  // into the field itself, so the user sees what was sent.
  if (e->text().isEmpty()) e->setText(value);
}

// A close while the sequence window runs is refused, Escape too.
constexpr TGuardedDialog::CloseRules kConsoleCloseRules{false, false, true};

}  // namespace

// The pointer is good until that console is destroyed, so callers have to test for null and should
// not keep it.
TfrmTest* TfrmTest::Instance() { return g_console; }

// host_ is a copy of the argument, while combine_ is only borrowed and has to outlive this window
// because the destructor still calls it.
TfrmTest::TfrmTest(const ChipTestHost& host, TfrmCombine* combine, QWidget* parent)
    : TGuardedDialog(kConsoleCloseRules, parent), host_(host), combine_(combine) {
  setObjectName("frmTest");
  setWindowTitle(tr("测试 "));
  // The callback writes to Memo1, which exists only after SetUpWidgets, so nothing may be logged
  // between these two steps. console_ is built from host_ and is declared after it, which means it
  // is also destroyed first.
  console_ = std::make_unique<CEngineeringConsole>(host_.App(), host_.Chip(), host_.Comm(),
                                                   [this](const std::string& l) { AddLine(l); });
  SetUpWidgets();
  // Set last, so that Instance() never hands out a console without its widgets. A second console
  // simply takes the place of the first.
  g_console = this;
}

// Runs once, from the constructor. Widgets come first, then layouts, then connections, because the
// tables at the end copy the pointers held in ui_ and would copy nulls if they stood earlier.
void TfrmTest::SetUpWidgets() {
  // --- upper group ---
  ui_.GroupBox1 = new QGroupBox(this);
  ui_.GroupBox1->setObjectName("GroupBox1");
  ui_.BtnOnPower = ConsoleButton(ui_.GroupBox1, tr("上 电"), "BtnOnPower");
  ui_.BtnOffPower = ConsoleButton(ui_.GroupBox1, tr("下 电"), "BtnOffPower");
  ui_.BtnReadID = ConsoleButton(ui_.GroupBox1, tr("读取ID"), "BtnReadID");
  ui_.BtnErase = ConsoleButton(ui_.GroupBox1, tr("擦 除"), "BtnErase");
  ui_.BtnConfig = ConsoleButton(ui_.GroupBox1, tr("供电字"), "BtnConfig");
  ui_.BtnReadMain = ConsoleButton(ui_.GroupBox1, tr("读 取"), "BtnReadMain");
  ui_.BtnProgramMain = ConsoleButton(ui_.GroupBox1, tr("编 程"), "BtnProgramMain");
  ui_.BtnSelf = ConsoleButton(ui_.GroupBox1, tr("定 制"), "BtnSelf");
  ui_.BtnBeepH = ConsoleButton(ui_.GroupBox1, tr("测 蜂"), "BtnBeepH");
  ui_.cmbRead = new QComboBox(ui_.GroupBox1);
  ui_.cmbRead->setObjectName("cmbRead");
  ui_.cmbProgram = new QComboBox(ui_.GroupBox1);
  ui_.cmbProgram->setObjectName("cmbProgram");
  ui_.edAdr = Field(ui_.GroupBox1, "edAdr", "", 6, "DDDDDD");
  ui_.edLen = Field(ui_.GroupBox1, "edLen", "", 4, "DDDD");
  ui_.edValue = Field(ui_.GroupBox1, "edValue", "", 4, "DDDD");
  ui_.ckbBuffData = new QCheckBox(tr("取缓冲区中数据"), ui_.GroupBox1);
  ui_.ckbBuffData->setObjectName("ckbBuffData");
  // 32767 is QLineEdit's own default limit, so a command list of practically any length fits; the
  // sample text only sets the minimum width.
  ui_.edOrder = Field(ui_.GroupBox1, "edOrder", "", 32767, "12,35,05,00,00,00,13,00,00");
  // This field changes by itself: after a successful buzz BtnBeepHClick puts the next value here,
  // while edBeep_L keeps what was typed.
  ui_.edBeep_D = Field(ui_.GroupBox1, "edBeep_D", "64", 3, "DDD");
  ui_.edBeep_L = Field(ui_.GroupBox1, "edBeep_L", "64", 3, "DDD");

  auto* ops = new QHBoxLayout;
  for (TEzRgnBtn* b : {ui_.BtnOnPower, ui_.BtnOffPower, ui_.BtnReadID, ui_.BtnErase, ui_.BtnConfig}) ops->addWidget(b);
  ops->addStretch();
  auto* range = new QGridLayout;
  range->addWidget(TextLabel(ui_.GroupBox1, tr("起址:")), 0, 0);
  range->addWidget(ui_.edAdr, 0, 1);
  range->addWidget(TextLabel(ui_.GroupBox1, "(HEX)"), 0, 2);
  range->addWidget(TextLabel(ui_.GroupBox1, tr("长度:")), 0, 3);
  range->addWidget(ui_.edLen, 0, 4);
  range->addWidget(TextLabel(ui_.GroupBox1, "(HEX)"), 0, 5);
  range->addWidget(TextLabel(ui_.GroupBox1, tr("初值:")), 0, 6);
  range->addWidget(ui_.edValue, 0, 7);
  range->addWidget(ui_.ckbBuffData, 0, 8);
  range->addWidget(ui_.cmbRead, 1, 0, 1, 2);
  range->addWidget(ui_.BtnReadMain, 1, 2);
  range->addWidget(ui_.cmbProgram, 1, 3, 1, 2);
  range->addWidget(ui_.BtnProgramMain, 1, 5);
  // Column 9 lies past the last used one, 8, so it takes the spare width and the fields stay
  // together on the left.
  range->setColumnStretch(9, 1);
  auto* custom = new QHBoxLayout;
  custom->addWidget(TextLabel(ui_.GroupBox1, tr("定制命令(如：12,38,04…)：")));
  custom->addWidget(ui_.edOrder, 1);
  custom->addWidget(ui_.BtnSelf);
  custom->addWidget(TextLabel(ui_.GroupBox1, "<4X via Small Bulk Port>"));
  auto* beep = new QHBoxLayout;
  beep->addWidget(ui_.BtnBeepH);
  beep->addWidget(ui_.edBeep_D);
  beep->addWidget(ui_.edBeep_L);
  beep->addStretch();
  auto* upper = new QVBoxLayout(ui_.GroupBox1);
  upper->addLayout(ops);
  upper->addLayout(range);
  upper->addLayout(custom);
  upper->addLayout(beep);

  ui_.Memo1 = new QPlainTextEdit(this);
  ui_.Memo1->setObjectName("Memo1");
  ui_.Memo1->setReadOnly(true);
  // With the bar always shown, the width left for text does not jump when the log outgrows the
  // view.
  ui_.Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ui_.Memo1->setMinimumHeight(180);
  ui_.ProgressBar = new TProBar(this);
  ui_.ProgressBar->setObjectName("ProgressBar");
  ui_.ProgressBar->setFixedHeight(16);
  ui_.BtnCombine = ConsoleButton(this, tr("组 合"), "BtnCombine");
  ui_.BtnClear = ConsoleButton(this, tr("清 空"), "BtnClear");
  ui_.BtnClose = ConsoleButton(this, tr("取 消"), "BtnClose");

  // --- lower panel ---
  ui_.PaintBox1 = new QFrame(this);
  ui_.PaintBox1->setObjectName("PaintBox1");
  ui_.PaintBox1->setFrameShape(QFrame::StyledPanel);
  ui_.edR = PanelField(ui_.PaintBox1, "edR", "A0", 2, "DD");
  ui_.edV = PanelField(ui_.PaintBox1, "edV", "E000", 4, "DDDD");
  ui_.edI = PanelField(ui_.PaintBox1, "edI", "0000", 4, "DDDD");
  ui_.edL = PanelField(ui_.PaintBox1, "edL", "01", 2, "DD");
  ui_.edD = PanelField(ui_.PaintBox1, "edD", "01,00,00", 32767, "01,00,00,00,00");
  // Read at the moment of the click by three actions, Vendor Req, Hold and Run; it starts ticked.
  ui_.ckbOUT = new QCheckBox("OUT", ui_.PaintBox1);
  ui_.ckbOUT->setObjectName("ckbOUT");
  ui_.ckbOUT->setChecked(true);
  ui_.BtnVendor = Button(ui_.PaintBox1, "Vendor Req", "BtnVendor");
  ui_.BtnHold = Button(ui_.PaintBox1, "Hold", "BtnHold");
  ui_.BtnRun = Button(ui_.PaintBox1, "Run", "BtnRun");
  ui_.BtnReadSmall = Button(ui_.PaintBox1, "Read Small Bulk Port", "BtnReadSmall");
  ui_.BtnReadGreat = Button(ui_.PaintBox1, "Read Great Bulk Port", "BtnReadGreat");
  ui_.BtnWriteSmall = Button(ui_.PaintBox1, "Write Small Bulk Port", "BtnWriteSmall");
  ui_.BtnWriteGreat = Button(ui_.PaintBox1, "Write Great Bulk Port", "BtnWriteGreat");
  ui_.BtnSendFile = Button(ui_.PaintBox1, "Send File via Great Bulk Port", "BtnSendFile");
  // The caption above these fields promises decimal lengths: 10 here means ten, whereas 10 in
  // edLen, labelled HEX, means sixteen.
  ui_.edRSmall = PanelField(ui_.PaintBox1, "edRSmall", "64", 4, "DDDD");
  ui_.edRGreat = PanelField(ui_.PaintBox1, "edRGreat", "512", 4, "DDDD");
  ui_.edWSmall = PanelField(ui_.PaintBox1, "edWSmall", "64", 4, "DDDD");
  ui_.edWGreat = PanelField(ui_.PaintBox1, "edWGreat", "512", 4, "DDDD");
  ui_.edFileLen = PanelField(ui_.PaintBox1, "edFileLen", "0000", 4, "DDDD");

  auto* vendor = new QHBoxLayout;
  const std::pair<const char*, QLineEdit*> vendorFields[] = {
      {"Req", ui_.edR}, {"Value", ui_.edV}, {"Index", ui_.edI}, {"Len", ui_.edL}, {"Data", ui_.edD}};
  for (const auto& [caption, field] : vendorFields) {
    vendor->addWidget(TextLabel(ui_.PaintBox1, caption));
    // Only the data list gets a stretch factor, since it is the one field of the row with no fixed
    // length.
    vendor->addWidget(field, field == ui_.edD ? 1 : 0);
  }
  auto* requests = new QHBoxLayout;
  requests->addWidget(ui_.ckbOUT);
  requests->addWidget(ui_.BtnVendor);
  requests->addWidget(ui_.BtnHold);
  requests->addWidget(ui_.BtnRun);
  requests->addStretch();
  auto* pipes = new QGridLayout;
  pipes->addWidget(TextLabel(ui_.PaintBox1, tr("(该部分所涉长度均为十进制, 其它为Hex)")), 0, 0, 1, 4);
  pipes->addWidget(ui_.BtnReadSmall, 1, 0);
  pipes->addWidget(ui_.edRSmall, 1, 1);
  pipes->addWidget(ui_.BtnReadGreat, 1, 2);
  pipes->addWidget(ui_.edRGreat, 1, 3);
  pipes->addWidget(ui_.BtnWriteSmall, 2, 0);
  pipes->addWidget(ui_.edWSmall, 2, 1);
  pipes->addWidget(ui_.BtnWriteGreat, 2, 2);
  pipes->addWidget(ui_.edWGreat, 2, 3);
  pipes->addWidget(ui_.BtnSendFile, 3, 0);
  pipes->addWidget(ui_.edFileLen, 3, 1);
  pipes->setColumnStretch(4, 1);
  auto* lower = new QVBoxLayout(ui_.PaintBox1);
  lower->addLayout(vendor);
  lower->addLayout(requests);
  lower->addLayout(pipes);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ui_.BtnCombine);
  bottom->addWidget(ui_.BtnClear);
  bottom->addStretch();
  bottom->addWidget(ui_.BtnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ui_.GroupBox1);
  // The log is the only stretching item, so extra window height goes to it.
  layout->addWidget(ui_.Memo1, 1);
  layout->addWidget(ui_.ProgressBar);
  layout->addLayout(bottom);
  layout->addWidget(ui_.PaintBox1);

  // Only these three take the hexadecimal key filter; the other fields accept any character. The
  // filter looks at key presses, so text set by code goes in unchanged.
  for (QLineEdit* e : {ui_.edAdr, ui_.edLen, ui_.edValue}) e->installEventFilter(this);
  // The power-word button has no action.
  const std::pair<TEzRgnBtn*, std::function<void()>> commands[] = {
      {ui_.BtnOnPower, [this] { BtnOnPowerClick(); }},
      {ui_.BtnOffPower, [this] { BtnOffPowerClick(); }},
      {ui_.BtnReadID, [this] { BtnReadIDClick(); }},
      {ui_.BtnErase, [this] { BtnEraseClick(); }},
      {ui_.BtnReadMain, [this] { BtnReadMainClick(); }},
      {ui_.BtnProgramMain, [this] { BtnProgramMainClick(); }},
      {ui_.BtnSelf, [this] { BtnSelfClick(); }},
      {ui_.BtnBeepH, [this] { BtnBeepHClick(); }},
      {ui_.BtnCombine, [this] { BtnCombineClick(); }},
      {ui_.BtnClear, [this] { BtnClearClick(); }},
      {ui_.BtnClose, [this] { BtnCloseClick(); }},
  };
  // connect stores its own copy of each function, so the local table may go out of scope. The bool
  // results of the chip actions are dropped here; RunStep is where they count.
  for (const auto& [button, run] : commands) connect(button, &TEzRgnBtn::OnClick, this, run);
  const std::pair<QPushButton*, std::function<void()>> actions[] = {
      {ui_.BtnVendor, [this] { BtnVendorClick(); }},
      {ui_.BtnHold, [this] { BtnHoldClick(); }},
      {ui_.BtnRun, [this] { BtnRunClick(); }},
      {ui_.BtnReadSmall, [this] { BtnReadSmallClick(); }},
      {ui_.BtnReadGreat, [this] { BtnReadGreatClick(); }},
      {ui_.BtnWriteSmall, [this] { BtnWriteSmallClick(); }},
      {ui_.BtnWriteGreat, [this] { BtnWriteGreatClick(); }},
      {ui_.BtnSendFile, [this] { BtnSendFileClick(); }},
  };
  for (const auto& [button, run] : actions) connect(button, &QPushButton::clicked, this, run);
  // clicked is emitted for the user's clicks but not for setChecked, so code that changes the box
  // must call ckbBuffDataClick itself to keep edValue in step.
  connect(ui_.ckbBuffData, &QCheckBox::clicked, this, [this] { ckbBuffDataClick(); });
}

// FormClose already reports a normal close; this call also covers a console that is deleted
// without being closed, so ConsoleClosing may arrive twice.
TfrmTest::~TfrmTest() {
  // The sequence window lives on after the console.
  if (combine_) combine_->ConsoleClosing();
  // The test matters when a newer console has taken the pointer over: the old one must not clear
  // it.
  if (g_console == this) g_console = nullptr;
}

void TfrmTest::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) FitConsoleButtons(*this);
  TGuardedDialog::changeEvent(event);
}

// Spontaneous show events come from the window system, for instance on restoring a minimised
// window. Running FormShow for them would reset the zones the user has picked.
void TfrmTest::showEvent(QShowEvent* event) {
  TGuardedDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

// Can be repeated: the lists are emptied first, so zones do not pile up. Zones are added in order
// and without skipping, because Read and Program receive the list index as the zone number;
// sorting or filtering the lists would address the wrong zone.
void TfrmTest::FormShow() {
  console_->Show();
  ui_.cmbRead->clear();
  ui_.cmbProgram->clear();
  for (const ConsoleZone& z : console_->Zones()) {
    ui_.cmbRead->addItem(QString::fromStdString(z.name));
    ui_.cmbProgram->addItem(QString::fromStdString(z.name));
  }
  // -1 is Qt's value for no selection and is what an empty zone list leaves.
  ui_.cmbRead->setCurrentIndex(ui_.cmbRead->count() > 0 ? 0 : -1);
  ui_.cmbProgram->setCurrentIndex(ui_.cmbProgram->count() > 0 ? 0 : -1);
  // Without a zone there is nothing to read or program.
  ui_.BtnReadMain->SetEnabled(!console_->Zones().empty());
  ui_.BtnProgramMain->SetEnabled(!console_->Zones().empty());
  ui_.BtnErase->SetEnabled(console_->CanErase());
  setWindowTitle(tr("测试 "));
}

void TfrmTest::AddLine(const std::string& line) { ui_.Memo1->appendPlainText(QString::fromStdString(line)); }

void TfrmTest::AddLog(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) AddLine(l);
}

// Splitting an empty string gives a list with one empty entry, so a cleared log is caught first
// and gives an empty list. Blocks are joined by '\n' with none at the end: lines a and b come back
// as two entries.
QStringList TfrmTest::LogLines() const {
  const QString text = ui_.Memo1->toPlainText();
  return text.isEmpty() && ui_.Memo1->document()->blockCount() <= 1 ? QStringList() : text.split('\n');
}

// With all three fields blank the operation covers one unit at address 0, with FF as the value to
// program. Reading fills edValue too, although it does not pass it on.
void TfrmTest::FillEmptyZoneFields() {
  Default(ui_.edAdr, "0");
  Default(ui_.edLen, "1");
  Default(ui_.edValue, "FF");
}

// Sent turns every outcome except BadNumber into true. An operation that was sent but did not
// succeed therefore still returns true, and does not end a sequence.
bool TfrmTest::BtnOnPowerClick() { return Sent(console_->PowerOn()); }
bool TfrmTest::BtnOffPowerClick() { return Sent(console_->PowerOff()); }
// The caption is taken from the button at the time of the call, so the console gets the wording
// currently shown.
bool TfrmTest::BtnReadIDClick() { return Sent(console_->ReadId(ui_.BtnOnPower->Caption().toStdString())); }

bool TfrmTest::BtnEraseClick() {
  // The outcome is kept in a variable so that the cursor can be restored before returning. The
  // callback leaves it to the console when to show the wait cursor; repaint draws the log at once
  // instead of waiting for the event loop.
  const ConsoleOutcome r = console_->Erase([this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ui_.Memo1->repaint();
  });
  // Does nothing when no override cursor is set, so it also fits an Erase that returned without
  // running the callback.
  QApplication::restoreOverrideCursor();
  return Sent(r);
}

bool TfrmTest::BtnReadMainClick() {
  // Has to come before the fields are read, or the console would get empty strings.
  FillEmptyZoneFields();
  return Sent(console_->Read(Text(ui_.edAdr), Text(ui_.edLen), ui_.cmbRead->currentIndex(), ui_.ProgressBar));
}

bool TfrmTest::BtnProgramMainClick() {
  FillEmptyZoneFields();
  // edValue is passed even while the box is ticked and the field disabled; the flag tells the
  // console which source to use.
  return Sent(console_->Program(Text(ui_.edAdr), Text(ui_.edLen), Text(ui_.edValue), ui_.ckbBuffData->isChecked(),
                                ui_.cmbProgram->currentIndex(), ui_.ProgressBar));
}

bool TfrmTest::BtnSelfClick() { return Sent(console_->Custom(Text(ui_.edOrder))); }

bool TfrmTest::BtnBeepHClick() {
  std::uint32_t next = 0;
  const ConsoleOutcome r = console_->Buzz(Text(ui_.edBeep_D), Text(ui_.edBeep_L), next);
  // next is filled in by Buzz and means something only after Done; otherwise the typed value
  // stays. The field holds three characters, so a value must not exceed 999 to be shown whole.
  if (r == ConsoleOutcome::Done) ui_.edBeep_D->setText(QString::number(next));
  return Sent(r);
}

// Runs the same handlers as the buttons, with whatever the fields hold at that moment. The enabled
// state of a button is not looked at, so a step can run while its button is off, even with zone
// index -1. A code without a case returns true and lets the sequence go on.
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

void TfrmTest::BtnClearClick() { ui_.Memo1->clear(); }

void TfrmTest::BtnCloseClick() { reject(); }

// The typed value is kept while the field is disabled and is usable again once the box is cleared.
void TfrmTest::ckbBuffDataClick() { ui_.edValue->setEnabled(!ui_.ckbBuffData->isChecked()); }

void TfrmTest::BtnVendorClick() {
  // edD is left out on purpose of this list's effect: an empty data list reaches Vendor as an
  // empty string, while the other four become 00.
  for (QLineEdit* e : {ui_.edR, ui_.edV, ui_.edI, ui_.edL}) Default(e, "00");
  const std::string r = Text(ui_.edR), v = Text(ui_.edV), i = Text(ui_.edI), l = Text(ui_.edL), d = Text(ui_.edD);
  console_->Vendor({r, v, i, l, d, ui_.ckbOUT->isChecked()});
}

void TfrmTest::BtnHoldClick() { console_->Hold(ui_.ckbOUT->isChecked()); }
void TfrmTest::BtnRunClick() { console_->Run(ui_.ckbOUT->isChecked()); }

void TfrmTest::BtnReadSmallClick() {
  Default(ui_.edRSmall, "00");
  // Pipes are numbered across both directions: 0 and 1 are read, small then great, and 2 and 3 are
  // written in the same order.
  console_->ReadPipe(0, Text(ui_.edRSmall));
}

void TfrmTest::BtnReadGreatClick() {
  Default(ui_.edRGreat, "00");
  console_->ReadPipe(1, Text(ui_.edRGreat));
}

void TfrmTest::BtnWriteSmallClick() {
  Default(ui_.edWSmall, "00");
  console_->WritePipe(2, Text(ui_.edWSmall));
}

void TfrmTest::BtnWriteGreatClick() {
  Default(ui_.edWGreat, "00");
  console_->WritePipe(3, Text(ui_.edWGreat));
}

void TfrmTest::BtnSendFileClick() {
  QString file;
  // A picker, once set, replaces the dialog completely; an empty name from it counts as a
  // cancelled choice.
  if (pickFile_) {
    file = pickFile_();
  } else {
    FileDialogSetup setup;
    // The filters are translated as one string and then split, so a translation has to keep the
    // ";;" between the two entries.
    setup.filters = tr("BIN 文件 (*.bin);;所有文件 (*.*)").split(";;");
    setup.gbkNames = true;
    file = ChooseFile(this, setup).value_or(QString());
  }
  // A cancelled dialog ends here, before edFileLen is touched or anything is sent.
  if (file.isEmpty()) return;
  Default(ui_.edFileLen, "00");
  console_->SendFile(file.toStdString(), Text(ui_.edFileLen));
}

// Without a sequence window nothing can be running, so the console may close.
bool TfrmTest::RunInProgress() const { return combine_ && combine_->Running(); }

void TfrmTest::FormClose() {
  if (combine_) combine_->ConsoleClosing();
}

// Covers the fields that have no key filter: QLineEdit lets Enter travel on to the dialog, and
// QDialog would answer it by clicking its default button.
void TfrmTest::keyPressEvent(QKeyEvent* event) {
  // Enter in a field must not press a button: every button here sends something.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  TGuardedDialog::keyPressEvent(event);
}

// True swallows a key, false lets the field have it. In the three hex fields 7 and F pass, a is
// entered as A, and g or a space is dropped.
bool TfrmTest::eventFilter(QObject* watched, QEvent* event) {
  auto* field = qobject_cast<QLineEdit*>(watched);
  if (field && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return true;
    // Arrow keys carry no text, and Ctrl+C carries a control character that is not printable, so
    // both are let through by the next test.
    const QString text = key->text();
    // Editing keys, Tab and Escape go on.
    if (text.isEmpty() || key->key() == Qt::Key_Backspace || !text.at(0).isPrint()) return false;
    const QChar c = text.at(0);
    const bool hex = (c >= '0' && c <= '9') || (c.toUpper() >= 'A' && c.toUpper() <= 'F');
    if (hex && c.isLower()) {
      // insert replaces the selection and respects the length limit, as typing does. Returning
      // true then keeps the lower-case original from being entered as well.
      field->insert(QString(c.toUpper()));
      return true;
    }
    return !hex;
  }
  return TGuardedDialog::eventFilter(watched, event);
}

}  // namespace fb

#include "moc_frm_test.cpp"
