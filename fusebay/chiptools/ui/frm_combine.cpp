/*
 * Lets the user compose chip actions with delays and plays them through the open TfrmTest console.
 * The sequence is held twice, in steps_ and as the rows of lstOperate, and each edit changes both
 * so that a row number stays the index of its step. BtnDoClick walks steps_ inside GuardedRun,
 * while the editing handlers return early as long as Running() holds. ShowFrom hands the window to
 * the console, and ConsoleClosing gives it back to its first parent.
 */
#include "fusebay/chiptools/ui/frm_combine.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "fusebay/chiptools/console_text.h"
#include "fusebay/chiptools/ui/console_button.h"
#include "fusebay/chiptools/ui/frm_test.h"
#include "fusebay/common/ui/form_language.h"
#include "fusebay/controls/ui/caption_button.h"
#include "fusebay/controls/ui/ez_rgn_btn.h"

namespace fb {

namespace {

QPushButton* CombineButton(QWidget* parent, const QString& caption, const char* name) {
  return new TCaptionButton(caption, parent, name);
}

QString ShownStepName(std::uint32_t code) { return FormText(QString::fromUtf8(StepName(code).data(), static_cast<int>(StepName(code).size()))); }

// A step of the sequence as its list shows it, the name in the language of the forms.
QString ShownStepLine(std::uint32_t code, const QString& delay) {
  const QString name = ShownStepName(code);
  // An unchanged name means there is no translation to show, so the shared StepLine formats the
  // row. A translated name is padded to 9 characters instead: one of 4 characters gets 5 blanks
  // before "(Delay 20ms)".
  if (name.toStdString() == StepName(code)) return QString::fromStdString(StepLine(code, delay.toStdString()));
  return name.leftJustified(9) + "(Delay " + delay + "ms)";
}

// A run cannot be interrupted: a close during it is refused, Escape too.
constexpr TGuardedDialog::CloseRules kSequenceCloseRules{false, false, true};

}  // namespace

// The context is copied, but the prompt and clock it points to must outlive the window. home_
// keeps the first parent for ConsoleClosing.
TfrmCombine::TfrmCombine(const AppContext& app, QWidget* parent)
    : TGuardedDialog(kSequenceCloseRules, parent), app_(app), home_(parent) {
  // A window of its own beside the console, not a dialog over it.
  setWindowFlags(Qt::Window);
  setObjectName("frmCombine");
  setWindowTitle(tr("组合操作"));
  setModal(false);
  SetUpWidgets();
}

void TfrmCombine::SetUpWidgets() {
  ui_.lstSource = new QListWidget(this);
  ui_.lstSource->setObjectName("lstSource");
  // The row number is the step's code. BtnAddClick and changeEvent rely on this, so the list must
  // not be sorted or get other rows in between.
  for (std::uint32_t code = 0; code < kSequenceStepKinds; ++code)
    ui_.lstSource->addItem(ShownStepName(code));
  ui_.lstOperate = new QListWidget(this);
  ui_.lstOperate->setObjectName("lstOperate");
  ui_.lstOperate->setMinimumWidth(ui_.lstOperate->fontMetrics().horizontalAdvance("编程一   (Delay 9999ms)") + 30);
  ui_.BtnAdd = CombineButton(this, tr("增加"), "BtnAdd");
  ui_.BtnDel = CombineButton(this, tr("删除"), "BtnDel");
  ui_.BtnClear = CombineButton(this, tr("清空"), "BtnClear");
  ui_.Label1 = new QLabel(tr("命令间时延："), this);
  ui_.Label1->setObjectName("Label1");
  ui_.edTime = new QLineEdit("0", this);
  ui_.edTime->setObjectName("edTime");
  ui_.edTime->setMaxLength(4);
  // The pattern also accepts an empty field, which is why the handlers turn empty text into "0".
  ui_.edTime->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), ui_.edTime));
  ui_.edTime->installEventFilter(this);
  ui_.BtnDo = ConsoleButton(this, tr("执 行"), "BtnDo");
  ui_.BtnClose = ConsoleButton(this, tr("取 消"), "BtnClose");

  auto* middle = new QVBoxLayout;
  middle->addStretch();
  middle->addWidget(ui_.BtnAdd);
  middle->addWidget(ui_.BtnDel);
  middle->addWidget(ui_.BtnClear);
  middle->addStretch();
  auto* lists = new QHBoxLayout;
  lists->addWidget(ui_.lstSource);
  lists->addLayout(middle);
  lists->addWidget(ui_.lstOperate, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ui_.Label1);
  bottom->addWidget(ui_.edTime);
  bottom->addStretch();
  bottom->addWidget(ui_.BtnDo);
  bottom->addWidget(ui_.BtnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(lists, 1);
  layout->addLayout(bottom);

  connect(ui_.BtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
  connect(ui_.lstSource, &QListWidget::itemDoubleClicked, this, [this] { BtnAddClick(); });
  connect(ui_.BtnDel, &QPushButton::clicked, this, [this] { BtnDelClick(); });
  connect(ui_.BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(ui_.lstOperate, &QListWidget::itemClicked, this, [this] { lstOperateClick(); });
  // Typed changes only: the field's own reset after an add must not rewrite the selected step.
  connect(ui_.edTime, &QLineEdit::textEdited, this, [this] { edTimeChange(); });
  connect(ui_.BtnDo, &TEzRgnBtn::OnClick, this, [this] { BtnDoClick(); });
  connect(ui_.BtnClose, &TEzRgnBtn::OnClick, this, [this] { BtnCloseClick(); });
}

TfrmCombine::~TfrmCombine() = default;

void TfrmCombine::showEvent(QShowEvent* event) {
  TGuardedDialog::showEvent(event);
  FormShow();
}

void TfrmCombine::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    FitConsoleButtons(*this);
    for (int code = 0; code < ui_.lstSource->count(); ++code)
      ui_.lstSource->item(code)->setText(ShownStepName(static_cast<std::uint32_t>(code)));
    // Rows are rebuilt from the stored delays, not from the typed text. Both counts bound the
    // loop, so neither list is read past its end.
    for (std::size_t i = 0; i < steps_.Count() && i < static_cast<std::size_t>(ui_.lstOperate->count()); ++i)
      ui_.lstOperate->item(static_cast<int>(i))->setText(ShownStepLine(steps_.At(i).code, QString::number(steps_.At(i).delayMs)));
  }
  TGuardedDialog::changeEvent(event);
}

// Runs at each show event, so the window opens with an empty sequence. During a run it must leave
// steps_ alone, because BtnDoClick is iterating over it.
void TfrmCombine::FormShow() {
  if (Running()) return;
  ui_.lstOperate->clear();
  steps_.Clear();
}

void TfrmCombine::BtnAddClick() {
  if (Running()) return;
  if (ui_.edTime->text().isEmpty()) ui_.edTime->setText("0");
  const int row = ui_.lstSource->currentRow();
  // A list can have a current row that is not selected; only a selected one is added.
  if (row >= 0 && ui_.lstSource->currentItem() && ui_.lstSource->currentItem()->isSelected()) {
    const QString text = ui_.edTime->text();
    const auto delay = console::ParseDecimal(text.toStdString(), 0).value_or(0);
    const auto code = static_cast<std::uint32_t>(row);
    // The row is appended only once steps_ has accepted the step. A full sequence leaves both
    // lists as they were.
    if (steps_.Add(code, delay)) {
      ui_.lstOperate->addItem(ShownStepLine(code, text));
    } else {
      app_.prompt->Ask(FormText(QString::fromUtf8("提示")).toStdString(),
                       FormText(QString::fromUtf8("命令序列最多%1步!")).arg(CCommandSequence::kMaxSteps).toStdString(),
                       PromptButtons::Ok, PromptIcon::Information);
    }
  }
  // Also reached when nothing was selected or the sequence was full, so the delay has to be typed
  // again for each step.
  ui_.edTime->setText("0");
}

void TfrmCombine::BtnDelClick() {
  if (Running()) return;
  const int row = ui_.lstOperate->currentRow();
  if (row < 0 || !ui_.lstOperate->currentItem()->isSelected()) return;
  // takeItem gives up ownership of the item, so it is deleted here. A refused removal keeps the
  // row.
  if (steps_.Remove(static_cast<std::size_t>(row))) delete ui_.lstOperate->takeItem(row);
}

void TfrmCombine::BtnClearClick() {
  if (Running()) return;
  ui_.lstOperate->clear();
  steps_.Clear();
}

// Puts the cursor in the delay field, so that typing next changes the clicked step through
// edTimeChange.
void TfrmCombine::lstOperateClick() { ui_.edTime->setFocus(); }

void TfrmCombine::edTimeChange() {
  if (Running()) return;
  QString text = ui_.edTime->text();
  if (text.size() > 4) {
    ui_.edTime->setText(text.left(4));
    ui_.edTime->selectAll();
    text = ui_.edTime->text();
  }
  // Only the local copy becomes "0"; the field stays empty and the user can go on typing.
  if (text.isEmpty()) text = "0";
  const int row = ui_.lstOperate->currentRow();
  if (row < 0 || !ui_.lstOperate->currentItem()->isSelected()) return;
  const auto index = static_cast<std::size_t>(row);
  // The row's text follows only after the delay is stored, so the list does not show a delay that
  // was refused.
  if (!steps_.SetDelay(index, console::ParseDecimal(text.toStdString(), 0).value_or(0))) return;
  ui_.lstOperate->item(row)->setText(ShownStepLine(steps_.At(index).code, text));
}

// Sleeps in slices and lets the windows paint after each: 120 ms becomes 50, 50 and 20. A delay of
// 0 returns at once without processing events.
void TfrmCombine::WaitRepainting(std::uint32_t ms) {
  while (ms > 0) {
    const std::uint32_t slice = std::min(ms, kRepaintSliceMs);
    app_.clock->SleepMs(slice);
    ms -= slice;
    // Paint only: the run cannot be interrupted, and no other button may start meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

void TfrmCombine::BtnDoClick() {
  TfrmTest* console = TfrmTest::Instance();
  if (Running() || !console) return;
  GuardedRun([&] {
    ui_.BtnDo->SetEnabled(false);
    console->BtnClearClick();
    if (ui_.edTime->text().isEmpty()) ui_.edTime->setText("0");
    // WaitRepainting processes events inside this loop, so the loop depends on the handlers that
    // change steps_ returning while Running() holds.
    for (const CCommandSequence::Step& step : steps_.Steps()) {
      if (StepRunsAction(step.code)) {
        // A field that is not a number ends the run there; the console has shown why.
        if (!console->RunStep(step.code)) break;
        WaitRepainting(step.delayMs);
      }
      // A step that runs no action gets this marker without the wait. A step whose RunStep failed
      // has left the loop before it and logs none.
      console->AddLog(console::DelayMarker(step.delayMs));
    }
    // Reached after an early end too, since the break leaves only the loop.
    ui_.BtnDo->SetEnabled(true);
  });
}

void TfrmCombine::BtnCloseClick() {
  if (Running()) return;
  BtnClearClick();
  close();
}

void TfrmCombine::keyPressEvent(QKeyEvent* event) {
  // Enter in the delay field adds or runs nothing.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  TGuardedDialog::keyPressEvent(event);
}

bool TfrmCombine::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the key before the field does; returning true consumes it there, and other
  // keys pass on unchanged.
  if (watched == ui_.edTime && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  }
  return TGuardedDialog::eventFilter(watched, event);
}

// setParent without the flags would turn the window into an embedded child. It also hides the
// widget, so show() has to come after it.
void TfrmCombine::ShowFrom(QWidget* console) {
  if (parentWidget() != console) {
    setParent(console, windowFlags());
  }
  show();
  raise();
}

// Qt destroys children together with their parent, so the window must be back under home_ before
// the console goes.
void TfrmCombine::ConsoleClosing() {
  close();
  if (parentWidget() != home_) setParent(home_, windowFlags());
}

}  // namespace fb

#include "moc_frm_combine.cpp"
