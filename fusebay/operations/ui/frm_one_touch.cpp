/*
 * Runs a chosen sequence of operations on one chip per press of Run and logs it in a line memo.
 * Showing the dialog builds an engine, memory or PLD, and a COneTouchRun that works through it;
 * closing drops them again. LayoutOperations and PrepareContentBoxes decide by the chip which
 * boxes count as visible, and that visibility, not only the tick, decides what a run does. RunChip
 * therefore unticks hidden boxes first, then collects the request, runs it and shows the outcome.
 * Run's enabled state also tells BtnCloseClick whether a running chip has already been cancelled.
 */
#include "fusebay/operations/ui/frm_one_touch.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "base/messages.h"
#include "fusebay/controls/ui/line_memo.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/content_boxes.h"
#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/operations/ui/dialog_parts.h"

namespace fb {
namespace {

constexpr int kOneTouchWidth = 593;
constexpr int kOneTouchHeight = 389;

}  // namespace

// The order matters: BuildControls makes the widgets that SetSoundSwitch and FormCreate then use.
// The engine is not made here but in FormShow, once the dialog is shown.
TfrmOneTouch::TfrmOneTouch(const ProgramDialogHost& host, QWidget* parent)
    : TOperationDialog(host.comm, {.waitForRun = true, .cancelsRun = true, .escapeDuringRun = true}, parent),
      host_(host) {
  setObjectName("frmOneTouch");
  setWindowTitle(tr("操作一键通"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  QFont font(SubstituteFace(QString::fromUtf8("宋体")));
  font.setPixelSize(12);
  setFont(font);
  setFixedSize(kOneTouchWidth, kOneTouchHeight);
  BuildControls();
  SetSoundSwitch(ui_.ckbSound, ui_.ImageBeep);
  FormCreate();
}

TfrmOneTouch::~TfrmOneTouch() {
  // Only reached once the dialog has closed, so never during a run.
  run_.reset();
  // The run goes before the engines, because it was given plain pointers to them and owns neither.
  engine_.reset();
  pldEngine_.reset();
}

void TfrmOneTouch::BuildControls() {
  // Creation order is the order the remembered states see the controls in.
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  root->addLayout(top, 1);

  ui_.gbOperate = new QGroupBox(tr("操作序列"), this);
  ui_.gbOperate->setObjectName("gbOperate");
  ui_.gbOperate->setMinimumWidth(150);
  top->addWidget(ui_.gbOperate);
  // A box starts hidden whatever its tick; LayoutOperations later shows the ones the chip offers.
  // The last argument is only the starting tick.
  auto box = [this](const char* name, const char* caption, bool ticked) {
    auto* b = new QCheckBox(tr(caption), ui_.gbOperate);
    b->setObjectName(name);
    b->setChecked(ticked);
    b->hide();
    return b;
  };
  ui_.ckbUnProtect = box("ckbUnProtect", "解保护", true);
  ui_.ckbErase = box("ckbErase", "擦除芯片", true);
  ui_.ckbID = box("ckbID", "检查芯片ID", true);
  ui_.ckbBlank = box("ckbBlank", "查空芯片", false);
  ui_.ckbProgram = box("ckbProgram", "编程芯片", true);
  ui_.ckbVerify = box("ckbVerify", "校验芯片", true);
  ui_.ckbProtect = box("ckbProtect", "加保护", true);
  ui_.ckbINC = box("ckbINC", "芯片编号自增", false);
  ui_.ckbSecret = box("ckbSecret", "配置等相关信息", false);
  ui_.ckbSelectAll = new QCheckBox(tr("全部选择"), ui_.gbOperate);
  ui_.ckbSelectAll->setObjectName("ckbSelectAll");
  // Connected to clicked, not toggled: a setChecked from code, such as the one in
  // UntickHiddenBoxes, must not start a handler.
  connect(ui_.ckbSelectAll, &QCheckBox::clicked, this, &TfrmOneTouch::ckbSelectAllClick);
  connect(ui_.ckbINC, &QCheckBox::clicked, this, &TfrmOneTouch::ckbINCClick);

  auto* right = new QVBoxLayout;
  top->addLayout(right, 1);
  ui_.LineMemo = new TLineMemo(this);
  ui_.LineMemo->setObjectName("LineMemo");
  QFont memoFont(SubstituteFace(QStringLiteral("Courier New")));
  memoFont.setPixelSize(13);
  ui_.LineMemo->setFont(memoFont);
  ui_.LineMemo->SetLineColor(clMaroon);
  ui_.LineMemo->SetBackColor(clWhite);
  right->addWidget(ui_.LineMemo, 1);
  ui_.ProgressBar = NewProgressBar();
  ui_.ProgressBar->setFixedHeight(20);
  right->addWidget(ui_.ProgressBar);

  auto* bottom = new QHBoxLayout;
  root->addLayout(bottom);
  ui_.ImageBeep = NewSoundPicture();
  bottom->addWidget(ui_.ImageBeep);

  ui_.pnlCNT = new QFrame(this);
  ui_.pnlCNT->setObjectName("pnlCNT");
  // The underline box is in no layout, so eventFilter watches the panel's resizes and refits it.
  ui_.pnlCNT->installEventFilter(this);
  ui_.PaintBox1 = new UnderlineBox(ui_.pnlCNT);
  ui_.PaintBox1->setObjectName("PaintBox1");
  auto* counter = new QHBoxLayout(ui_.pnlCNT);
  counter->setContentsMargins(4, 4, 4, 4);
  ui_.lblCounter = new QLabel(tr("计数器:"), ui_.pnlCNT);
  ui_.lblCounter->setObjectName("lblCounter");
  ui_.edCNT = NewCounterEdit(ui_.pnlCNT, 80);
  // Typing takes digits only; a restored text is checked when a run starts.
  ui_.edCNT->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui_.edCNT));
  counter->addWidget(ui_.lblCounter);
  counter->addWidget(ui_.edCNT);
  bottom->addWidget(ui_.pnlCNT);
  bottom->addStretch();

  auto button = [this, bottom](const char* name, const char* caption) {
    auto* b = new QPushButton(tr(caption), this);
    b->setObjectName(name);
    // Keeps Qt from making the button the dialog's default, the one Enter presses.
    b->setAutoDefault(false);
    b->setMinimumSize(80, 30);
    bottom->addWidget(b);
    return b;
  };
  ui_.BtnRun = button("BtnRun", "运 行");
  ui_.BtnClose = button("BtnClose", "退 出");
  connect(ui_.BtnRun, &QPushButton::clicked, this, &TfrmOneTouch::BtnRunClick);
  connect(ui_.BtnClose, &QPushButton::clicked, this, &TfrmOneTouch::BtnCloseClick);

  // Out of view, outside every layout: the sound box (the picture toggles it) and the content
  // boxes (the run takes the whole chip).
  ui_.ckbSound = NewSoundBox();
  KeepSoundBoxOutOfView(*ui_.ckbSound);
  auto content = [this](const char* name, int x) {
    auto* b = new QCheckBox(QString::fromLatin1(name), this);
    b->setObjectName(name);
    b->setProperty("Tag", 0);
    b->setGeometry(x, kOutOfViewTop, 100, 20);
    b->setFocusPolicy(Qt::NoFocus);  // no Tab stop where no one sees it
    // Hidden until PrepareContentBoxes shows the offered ones. Shown here means visible to Qt
    // though placed out of sight: a box left hidden would lose its tick in UntickHiddenBoxes.
    b->hide();
    return b;
  };
  ui_.ckbCode = content("ckbCode", 120);
  ui_.ckbParameter1 = content("ckbParameter1", 230);
  ui_.ckbParameter2 = content("ckbParameter2", 340);
  ui_.ckbParameter3 = content("ckbParameter3", 450);
  ui_.ckbParameter4 = content("ckbParameter4", 560);
}

// --- creation and showing ----------------------------------------------------------------------

void TfrmOneTouch::FormCreate() {
  // Changes only the starting ticks set by BuildControls; whether the two boxes appear is settled
  // later in LayoutOperations.
  if (host_.chip->Rules.Has(ChipRule::Xc8xx)) {
    ui_.ckbUnProtect->setChecked(false);
    ui_.ckbProtect->setChecked(false);
  }
}

// A spontaneous event comes from the window system, for instance when a minimized window returns.
// Neither that nor a show with a run object in place may rebuild the engine.
void TfrmOneTouch::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous() && !run_) FormShow();
}

// Prepares everything that depends on the chip. The engine is made before the run object, which
// receives its address.
void TfrmOneTouch::FormShow() {
  PrepareContentBoxes();
  // PLD chips have engines of their own; without one the dialog runs nothing.
  if (!host_.chip->Rules.Pld()) {
    // Messages go to the memo and there is no hint bar, the reverse of the program dialog's links.
    ProgramModuleLinks links{.app = *host_.app,
                             .comm = *host_.comm,
                             .buffer = *host_.buffer,
                             .host = *host_.app->host,
                             .hintBar = nullptr,
                             .progressBar = ui_.ProgressBar,
                             .logMemo = ui_.LineMemo,
                             .mode = 0,
                             .serialNumbers = host_.serialNumbers,
                             .lpc900 = host_.lpc900};
    engine_ = std::make_unique<CProgramModule>(links);
    run_ = std::make_unique<COneTouchRun>(
        OneTouchLinks{*host_.app, *host_.comm, engine_.get(), *ui_.LineMemo, *ui_.ProgressBar});
  } else if (makePldEngine_) {
    pldEngine_ = makePldEngine_(*ui_.ProgressBar, *ui_.LineMemo);
    // The memory engine's place stays null; the PLD engine goes in as the last member.
    run_ = std::make_unique<COneTouchRun>(
        OneTouchLinks{*host_.app, *host_.comm, nullptr, *ui_.LineMemo, *ui_.ProgressBar, pldEngine_.get()});
  }
  // Without a run object, as for a PLD chip with no maker, Run stays grey.
  ui_.BtnRun->setEnabled(run_ != nullptr);
  LayoutOperations();
  ShowBeepImage();
}

// Turns the layout computed for the chip into box states and keeps its start and end texts, which
// CollectRequest later passes as the code range. The operator has no field to change them.
void TfrmOneTouch::PrepareContentBoxes() {
  const ContentBoxLayout layout =
      LayoutContentBoxes(*host_.chip, true, host_.configItems ? host_.configItems() : std::vector<ConfigParameterItem>{});
  ui_.ckbCode->setText(QString::fromStdString(layout.code.Caption));
  ui_.ckbCode->setChecked(true);
  ui_.ckbCode->show();
  beginText_ = layout.beginText;
  endText_ = layout.endText;
  QCheckBox* parameters[] = {ui_.ckbParameter1, ui_.ckbParameter2, ui_.ckbParameter3, ui_.ckbParameter4};
  for (std::size_t i = 0; i < std::size(parameters); ++i) {
    QCheckBox* b = parameters[i];
    const TContentBox& box = layout.parameters[i];
    // An item may carry a hint even when its box is not shown, so the hint is set before the
    // hidden boxes are skipped.
    if (layout.item[i]) b->setProperty("Hint", QString::fromStdString(box.Hint));
    b->setVisible(layout.shown[i]);
    // A hidden box keeps the Tag 0 it was created with and is unticked before a run.
    if (!layout.shown[i]) continue;
    b->setText(QString::fromStdString(box.Caption));
    b->setProperty("Tag", box.Tag);
    b->setChecked(true);
  }
  if (layout.overflow)
    host_.app->prompt->Ask(Msg(S_Hint), Txt(T_TooManyConfigItems), PromptButtons::Ok, PromptIcon::Information);
}

// Ties each operation to its widget for LayoutOperations and CollectRequest. Both use the result
// without a null test, so every index below kOneTouchBoxCount needs a case here.
QCheckBox* TfrmOneTouch::OperationBox(OneTouchBox box) const {
  switch (box) {
    case OneTouchBox::UnProtect: return ui_.ckbUnProtect;
    case OneTouchBox::Erase: return ui_.ckbErase;
    case OneTouchBox::ReadId: return ui_.ckbID;
    case OneTouchBox::Blank: return ui_.ckbBlank;
    case OneTouchBox::Program: return ui_.ckbProgram;
    case OneTouchBox::Verify: return ui_.ckbVerify;
    case OneTouchBox::Protect: return ui_.ckbProtect;
    case OneTouchBox::Inc: return ui_.ckbINC;
    case OneTouchBox::Secret: return ui_.ckbSecret;
  }
  return nullptr;
}

// Asks the free function of the same name which boxes the chip offers and where, then rebuilds the
// group's layout. The call is qualified because the member function hides the free one.
void TfrmOneTouch::LayoutOperations() {
  const MainState& state = *host_.app->state;
  OneTouchBoxes boxes;
  ::fb::LayoutOperations(*host_.chip, state.ChipOptions.EraseBeforeID, SerialNumberSourceOf(state.SnSettings), boxes);
  std::vector<std::pair<int, QCheckBox*>> placed;
  for (int i = 0; i < kOneTouchBoxCount; ++i) {
    const OneTouchBoxState& s = boxes.states[static_cast<std::size_t>(i)];
    QCheckBox* b = OperationBox(static_cast<OneTouchBox>(i));
    b->setVisible(s.visible);
    if (s.visible) placed.emplace_back(s.place, b);
  }
  // Pairs sort by place first, so a box at place 0 comes before one at place 2 whichever was
  // created earlier.
  std::sort(placed.begin(), placed.end());
  // A widget takes a new layout only once the old one is gone. Deleting a layout leaves its boxes
  // alive, as they belong to the group box, and on the first call the pointer is null, which
  // delete accepts.
  delete ui_.gbOperate->layout();
  auto* layout = new QVBoxLayout(ui_.gbOperate);
  QWidget* previous = nullptr;
  for (auto& [place, b] : placed) {
    layout->addWidget(b);
    // Tab would otherwise follow creation order, which can differ from the places just sorted.
    if (previous) setTabOrder(previous, b);
    previous = b;
  }
  layout->addStretch();
  layout->addWidget(ui_.ckbSelectAll);
}

// --- closing -------------------------------------------------------------------------------------

// Leaving during a run stops it and the dialog closes once it has ended: this is never reached
// during a run.
void TfrmOneTouch::FormClose() {
  // The run holds the engines' addresses and goes first. An empty run_ also lets showEvent build a
  // fresh set when the dialog is shown again.
  run_.reset();
  engine_.reset();
  pldEngine_.reset();
}

// --- controls ------------------------------------------------------------------------------------

bool TfrmOneTouch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_.pnlCNT && event->type() == QEvent::Resize) {
    ui_.PaintBox1->setGeometry(ui_.pnlCNT->rect());
    // Keeps the box behind its siblings, the label and the counter field, which it would otherwise
    // cover.
    ui_.PaintBox1->lower();
  }
  return QDialog::eventFilter(watched, event);
}

// Gives eight operation boxes the state of the select-all box and leaves ckbSecret alone. Boxes
// not offered are set too, but lose the tick again before a run.
void TfrmOneTouch::ckbSelectAllClick() {
  const bool on = ui_.ckbSelectAll->isChecked();
  for (QCheckBox* b : {ui_.ckbErase, ui_.ckbBlank, ui_.ckbVerify, ui_.ckbUnProtect, ui_.ckbProtect, ui_.ckbID,
                       ui_.ckbProgram, ui_.ckbINC})
    b->setChecked(on);
}

// For other chips the tick simply stands, and its effect is settled when the run reads it.
void TfrmOneTouch::ckbINCClick() {
  if (!host_.chip->Rules.Has(ChipRule::Hcs301)) return;
  // Each chip gets the counter's next number, as from the program dialog.
  Hcs301SerialBoxClicked(host_, *ui_.ckbINC, isVisible(), this);
}

// Three cases. Idle, it closes. On the first press in a run, Run is grey, so it is enabled and the
// run cancelled. On a further press Run is enabled, so reject is called and the close waits.
void TfrmOneTouch::BtnCloseClick() {
  // During a run the first press only cancels it and gives Run back; a close asked for while the
  // run goes on waits for its end.
  if (!Running() || ui_.BtnRun->isEnabled())
    reject();
  else
    ui_.BtnRun->setEnabled(true);
  // Reached on every path, so the link is told to cancel after a reject as well.
  host_.comm->Cancel();
}

// --- a run ---------------------------------------------------------------------------------------

void TfrmOneTouch::UntickHiddenBoxes() {
  // isVisibleTo asks whether a box would show if the dialog did, so the answer does not depend on
  // the dialog being on screen. Example: ckbProtect starts ticked; for a chip that does not offer
  // it, it stays hidden and is cleared here.
  for (QCheckBox* b : findChildren<QCheckBox*>())
    if (!b->isVisibleTo(this)) b->setChecked(false);
}

// Turns the widgets into plain data for the run. Call it after UntickHiddenBoxes, or ticks of
// boxes the operator cannot see would go into the request.
OneTouchRequest TfrmOneTouch::CollectRequest() const {
  OneTouchRequest r;
  for (int i = 0; i < kOneTouchBoxCount; ++i) {
    const QCheckBox* b = OperationBox(static_cast<OneTouchBox>(i));
    OneTouchBoxState& s = r.boxes.states[static_cast<std::size_t>(i)];
    s.ticked = b->isChecked();
    s.visible = b->isVisibleTo(this);
  }
  r.content = ProgramSettingsOf(
      {ui_.ckbCode, {ui_.ckbParameter1, ui_.ckbParameter2, ui_.ckbParameter3, ui_.ckbParameter4}, ui_.ckbINC, ui_.ckbSound},
      beginText_, endText_);
  r.counterText = ui_.edCNT->text().toStdString();
  return r;
}

void TfrmOneTouch::BtnRunClick() {
  // Exit during a run makes Run usable again before the run has returned: refuse that press.
  if (Running() || !run_) return;
  GuardedRun([this] { RunChip(); });
}

// Locks the controls, runs one chip, then shows the outcome and unlocks them. BtnRunClick calls it
// through GuardedRun after checking that run_ exists.
void TfrmOneTouch::RunChip() {
  DisableRunButton(*ui_.BtnRun);
  // Messages are still handled during the run, so the boxes are disabled to keep the ticks as they
  // were collected.
  ui_.gbOperate->setEnabled(false);
  // Silences an error sound still pending from the previous chip.
  EroTimer.Stop();
  UntickHiddenBoxes();
  // RunOnce takes this text and may change it; the field gets it back below unless the outcome is
  // Refused.
  std::string counter = ui_.edCNT->text().toStdString();
  const OneTouchOutcome out = run_->RunOnce(CollectRequest(), counter);
  if (out.end != OneTouchOutcome::End::Refused) {
    ui_.edCNT->setText(QString::fromStdString(counter));
    // The power of a chip powered for the whole run (the engine and the report have switched
    // everything else off): a chip left powered must not go unsaid. A refused run sent nothing.
    if (out.end != OneTouchOutcome::End::RunRefused && host_.comm->PowerOffIfNeeded())
      ui_.LineMemo->AppendAString(Msg(S_elPowerOff), clRed, false);
    ui_.LineMemo->AppendAString("-", clBlack, false);
    // A new line steadies the ones before it; the warning of a lost link or a tripped supply
    // must go on flashing under its separator.
    if (out.lastLineFlashes) {
      const LineMemoModel& lines = ui_.LineMemo->Lines();
      // The separator was just added as the last line, so the warning is the one before it: with
      // 12 lines the separator has index 11 and the warning 10.
      const int warning = static_cast<int>(lines.Count()) - 2;
      // A copy, not a reference: EditAString changes the model this line was read from.
      const LineMemoModel::Line line = lines.At(static_cast<std::size_t>(warning));
      static_cast<void>(ui_.LineMemo->EditAString(line.text, warning, line.colour, true));
    }
  }
  // Started only now, so the delay counts from the end of the run.
  if (out.errorSound) EroTimer.Start(kErrorSoundDelayMs);
  ui_.BtnRun->setEnabled(true);
  ui_.gbOperate->setEnabled(true);
  ui_.BtnRun->setFocus();
}

}  // namespace fb

#include "moc_frm_one_touch.cpp"
