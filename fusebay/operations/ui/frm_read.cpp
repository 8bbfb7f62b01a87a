/*
 * Reads, blank-checks or verifies a memory chip from one form whose captions and remembered record
 * follow the Tag property. Each showing puts in zone 0's range, sets up the parameter boxes from a
 * plan and sends the zone ranges; a press then copies the controls into ReadSettings and hands
 * them to CReadRun. The run calls back into the dialog for its report, which appears in a second
 * dialog while this one is hidden. Because coming back counts as a showing, the controls are
 * carried across it in the mode's record.
 */
#include "fusebay/operations/ui/frm_read.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <exception>

#include "base/messages.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/controls/ui/form_parts.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/read_report.h"
#include "fusebay/operations/ui/address_edit_keys.h"
#include "fusebay/operations/ui/dialog_parts.h"
#include "fusebay/operations/ui/frm_result.h"
#include "fusebay/projects/ui/form_option_controls.h"

namespace fb {
TfrmRead::TfrmRead(const ReadDialogHost& host, QWidget* parent)
    : TOperationDialog(host.comm, {.waitForRun = true, .cancelsRun = false, .escapeDuringRun = true}, parent),
      host_(host) {
  setObjectName("frmRead");
  QFont font(SubstituteFace(QString::fromUtf8("宋体")));
  font.setPixelSize(12);
  setFont(font);
  BuildControls();
  // The controls must exist by now, since the links dereference the hint bar and copy the progress
  // bar's pointer. The report callback captures this, which holds because the dialog owns the run.
  run_ = std::make_unique<CReadRun>(ReadRunLinks{
      .app = *host_.app,
      .comm = *host_.comm,
      .buffer = *host_.buffer,
      .hintBar = *ui_.HintBar1,
      .progressBar = ui_.ProgressBar,
      .showReport = [this](ReadMode mode, const std::vector<std::string>& lines) { ShowReport(mode, lines); }});
  FormCreate();
}

TfrmRead::~TfrmRead() = default;

int TfrmRead::Tag() const { return property("Tag").toInt(); }

// A Tag that ReadModeOf does not recognise falls back to Read; an unset property is passed on as
// 0.
ReadMode TfrmRead::Mode() const { return ReadModeOf(Tag()).value_or(ReadMode::Read); }

FormOptionIndex TfrmRead::RecordOfMode() const {
  switch (Mode()) {
    case ReadMode::Blank: return foBlank;
    case ReadMode::Verify: return foVerify;
    case ReadMode::Read: break;
  }
  return foRead;
}

void TfrmRead::BuildControls() {
  // Creation order is the order the remembered states see the controls in.
  const OperationForm form = BuildOperationForm(
      {.run = {"BtnRead", "读 取(&R)"}, .exit = {"Button2", "退 出(&E)"}, .contentBeforeBar = false}, [this] {
        return FormContent{.widget = BuildOptionPanel()};
      });
  ui_.ImageBeep = form.soundPicture;
  ui_.ckbSound = form.soundBox;
  ui_.ProgressBar = form.progressBar;
  ui_.BtnRead = form.run;
  ui_.Button2 = form.exit;
  ui_.HintBar1 = form.hintBar;
  connect(ui_.BtnRead, &QPushButton::clicked, this, &TfrmRead::BtnReadClick);
  connect(ui_.Button2, &QPushButton::clicked, this, &TfrmRead::Button2Click);
  setMinimumWidth(420);
}

// All the choices sit under pnlRead, so BtnReadClick can lock them with one setEnabled call while
// the exit button stays usable.
QWidget* TfrmRead::BuildOptionPanel() {
  ui_.pnlRead = new QWidget(this);
  ui_.pnlRead->setObjectName("pnlRead");
  ui_.ckbVerifyChipID = new QCheckBox(tr("检查芯片ID是否合法"), ui_.pnlRead);
  ui_.ckbVerifyChipID->setObjectName("ckbVerifyChipID");
  ui_.ckbVerifyChipID->setChecked(true);
  // The clicked signal answers the user's presses and not setChecked, so a tick set by code leaves
  // the operation line as it is.
  connect(ui_.ckbVerifyChipID, &QCheckBox::clicked, this, &TfrmRead::ckbVerifyChipIDClick);
  ui_.ckbOverResult = new QCheckBox(tr("显示查空结果"), ui_.pnlRead);
  ui_.ckbOverResult->setObjectName("ckbOverResult");
  ui_.ckbOverResult->setChecked(true);

  ui_.grbRange = new QGroupBox(tr("读取内容"), ui_.pnlRead);
  ui_.grbRange->setObjectName("grbRange");
  ui_.Label1 = new QLabel(tr("起始地址："), ui_.grbRange);
  ui_.Label1->setObjectName("Label1");
  ui_.Label2 = new QLabel(tr("终止地址："), ui_.grbRange);
  ui_.Label2->setObjectName("Label2");
  ui_.ckbCode = new QCheckBox(tr("参数0"), ui_.grbRange);
  ui_.ckbCode->setObjectName("ckbCode");
  ui_.ckbCode->setChecked(true);
  connect(ui_.ckbCode, &QCheckBox::clicked, this, &TfrmRead::ckbCodeClick);
  auto edit = [this](const char* name, const char* text) {
    auto* e = new QLineEdit(QString::fromLatin1(text), ui_.grbRange);
    e->setObjectName(name);
    // Eight characters hold a 32-bit address in hex, up to FFFFFFFF.
    e->setMaxLength(8);
    e->setMinimumWidth(90);
    e->installEventFilter(this);
    return e;
  };
  ui_.edBgnAdr = edit("edBgnAdr", "000");
  ui_.edEndAdr = edit("edEndAdr", "");
  auto parameter = [this](const char* name, const char* caption) {
    auto* b = new QCheckBox(tr(caption), ui_.grbRange);
    b->setObjectName(name);
    b->setChecked(true);
    // The box stays hidden until FindParameterBox shows it for a planned item, and CollectSettings
    // counts a hidden box as unticked.
    b->hide();
    return b;
  };
  ui_.ckbParameter1 = parameter("ckbParameter1", "参数一");
  ui_.ckbParameter2 = parameter("ckbParameter2", "参数二");
  ui_.ckbParameter3 = parameter("ckbParameter3", "参数三");
  ui_.ckbParameter4 = parameter("ckbParameter4", "参数四");

  auto* range = new QGridLayout(ui_.grbRange);
  range->addWidget(ui_.ckbCode, 0, 0);
  range->addWidget(ui_.Label1, 0, 1);
  range->addWidget(ui_.edBgnAdr, 0, 2);
  range->addWidget(ui_.Label2, 1, 1);
  range->addWidget(ui_.edEndAdr, 1, 2);
  range->addWidget(ui_.ckbParameter1, 1, 0);
  range->addWidget(ui_.ckbParameter2, 2, 0);
  range->addWidget(ui_.ckbParameter3, 3, 0);
  range->addWidget(ui_.ckbParameter4, 4, 0);
  range->setColumnStretch(0, 1);

  auto* panel = new QVBoxLayout(ui_.pnlRead);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(ui_.ckbVerifyChipID);
  panel->addWidget(ui_.ckbOverResult);
  panel->addWidget(ui_.grbRange);
  return ui_.pnlRead;
}

// --- creation and showing ----------------------------------------------------------------------

void TfrmRead::FormCreate() {
  // NoRetry locks the start address. ckbCodeClick makes the same test, so ticking the code box
  // again does not unlock it.
  if (host_.chip->NoRetry) ui_.edBgnAdr->setEnabled(false);
  // Known before the dialog is shown, when the main window puts the first line.
  ui_.ckbVerifyChipID->setVisible(host_.chip->CanReadId);
  KeepSoundBoxOutOfView(*ui_.ckbSound);
}

void TfrmRead::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Also when the dialog comes back after a report.
  if (!event->spontaneous()) FormShow();
}

// Runs at each showing made by the program, the return from a report included, so every step must
// bear repeating. The parameter boxes get their tags before the mode switch, because the blank
// check picks the boxes to hide by tag.
void TfrmRead::FormShow() {
  const CBasicInfo& chip = *host_.chip;
  ShowChipRange();
  SetupParameterBoxes();
  SendZoneRanges();
  switch (Mode()) {
    case ReadMode::Blank:
      ui_.ckbOverResult->show();
      ui_.ckbOverResult->setText(Q(Msg(S_DisplayBlankResult)));
      ui_.BtnRead->setText(WithMnemonic(Q(Msg(S_BlankCaption)), 'B'));
      setWindowTitle(Q(Msg(S_BlankCaption)));
      ui_.grbRange->setTitle(Q(Msg(S_BlankRange)));
      // The division leaves the tag's top byte: 0x03000002 gives 3 and the box is hidden,
      // 0x02000000 gives 2 and it stays. A box without a tag counts as 0 and stays too.
      for (QCheckBox* b : findChildren<QCheckBox*>())
        if (b->property("Tag").toUInt() / 0x1000000 == 3) b->hide();
      break;
    case ReadMode::Read:
      // Hiding the box also switches the option off, since CollectSettings wants it both shown and
      // ticked.
      ui_.ckbOverResult->hide();
      ui_.ckbOverResult->setText({});
      ui_.BtnRead->setText(WithMnemonic(Q(Msg(S_ReadCaption)), 'R'));
      setWindowTitle(Q(Msg(S_ReadCaption)));
      ui_.grbRange->setTitle(Q(Msg(S_ReadRange)));
      break;
    case ReadMode::Verify:
      ui_.ckbOverResult->show();
      ui_.ckbOverResult->setText(Q(Msg(S_DisplayVerifyResult)));
      ui_.BtnRead->setText(WithMnemonic(Q(Msg(S_VerifyCaption)), 'V'));
      setWindowTitle(Q(Msg(S_VerifyCaption)));
      ui_.grbRange->setTitle(Q(Msg(S_VerifyRange)));
      break;
  }
  ui_.ckbVerifyChipID->setVisible(chip.CanReadId);
  // Comes after the last show or hide of this method, so that it meets the final visibility.
  ResetHiddenCheckBoxes(*this);
  ShowBeepImage();
  // On the way back from a report the run is still going and the button is disabled; BtnReadClick
  // gives it the focus later.
  if (ui_.BtnRead->isVisible() && ui_.BtnRead->isEnabled()) ui_.BtnRead->setFocus();
  if (!chip.Capabilities.rangeEditable) {
    ui_.edBgnAdr->setEnabled(false);
    ui_.edEndAdr->setEnabled(false);
  }
  // With the code box unticked and locked, the user can select content for this chip through the
  // parameter boxes only.
  if (chip.Rules.Has(ChipRule::Hcs301)) {
    ui_.ckbCode->setChecked(false);
    ui_.ckbCode->setEnabled(false);
  }
}

void TfrmRead::ShowOperation() {
  static constexpr const char* kNames[] = {"Read", "Blank", "Verify"};
  const char* name = Mode() == ReadMode::Blank ? kNames[1] : Mode() == ReadMode::Verify ? kNames[2] : kNames[0];
  // The main window asks for this line before the dialog is on screen, when isVisible would be
  // false for every child. isVisibleTo tells whether the box would show with the dialog. A ticked,
  // offered box in blank mode gives "Read ID -> Blank".
  const bool id = ui_.ckbVerifyChipID->isChecked() && ui_.ckbVerifyChipID->isVisibleTo(this);
  ui_.HintBar1->Clear();
  ui_.HintBar1->AddString(CategoryLine(kCategoryOperation, std::string(id ? "Read ID -> " : "") + name));
}

// Overwrites whatever the address fields held. After a report, ShowReport loads the record once
// this has run.
void TfrmRead::ShowChipRange() {
  const tgZoneInfo& zone = host_.chip->Zone[0];
  ui_.ckbCode->setText(Q(ZoneName(zone.Name)));
  ui_.edBgnAdr->setText(QHex8(zone.Begin));
  ui_.edEndAdr->setText(QHex8(zone.End));
}

// Looking a box up also shows it, which is how a planned parameter comes into view. The number
// becomes the last digit of the name, so 3 finds ckbParameter3; the form has boxes 1 to 4, and
// other numbers give null.
QCheckBox* TfrmRead::FindParameterBox(int n) {
  if (n < 0 || n > 9) return nullptr;
  const QString name = QStringLiteral("ckbParameter%1").arg(n);
  for (QCheckBox* b : findChildren<QCheckBox*>())
    if (b->objectName() == name) {
      b->show();
      return b;
    }
  return nullptr;
}

void TfrmRead::SetupParameterBoxes() {
  const std::vector<ConfigParameterItem> items = host_.configItems ? host_.configItems() : std::vector<ConfigParameterItem>{};
  const ReadParameterBoxes plan = PlanReadParameterBoxes(*host_.chip, items, Mode());
  for (std::size_t i = 0; i < plan.boxes.size(); ++i) {
    // Plan entries count from 0 and boxes from 1, so entry 0 fills ckbParameter1. A fifth entry
    // would find no box and end the loop.
    QCheckBox* b = FindParameterBox(static_cast<int>(i) + 1);
    if (!b) break;
    const ReadParameterBox& box = plan.boxes[i];
    b->setText(Q(box.caption));
    // Tag and hint are kept as properties on the box, where CollectSettings picks them up again
    // for the run.
    b->setProperty("Tag", box.tag);
    b->setProperty("Hint", Q(box.hint));
    b->setToolTip(Q(box.hint));
  }
  if (plan.tooMany)
    host_.app->prompt->Ask(Msg(S_Hint), Txt(T_TooManyConfigItems), PromptButtons::Ok, PromptIcon::Information);
}

// The leading :: reaches the free function; the bare name would find this member instead.
void TfrmRead::SendZoneRanges() { ::fb::SendZoneRanges(*host_.comm, *host_.chip, run_->RangeStart, run_->RangeLength); }

// --- controls ------------------------------------------------------------------------------------

bool TfrmRead::eventFilter(QObject* watched, QEvent* event) {
  // A key press that FilterRangeKey claims ends here and never reaches the address field.
  if (event->type() == QEvent::KeyPress &&
      FilterRangeKey(*ui_.edBgnAdr, *ui_.edEndAdr, watched, *static_cast<QKeyEvent*>(event), *ui_.BtnRead))
    return true;
  return QDialog::eventFilter(watched, event);
}

void TfrmRead::ckbCodeClick() {
  const bool on = ui_.ckbCode->isChecked();
  // Ticking the code box frees the start address only on chips without NoRetry.
  ui_.edBgnAdr->setEnabled(on && !host_.chip->NoRetry);
  ui_.edEndAdr->setEnabled(on);
}

void TfrmRead::Button2Click() {
  // When idle, the dialog closes and the link still gets its Cancel. During a run the dialog stays
  // open and the Cancel is all that happens.
  if (ui_.BtnRead->isEnabled() && !Running()) reject();
  // During a run the link's block loops stop with a cancellation.
  host_.comm->Cancel();
}

// --- a run ---------------------------------------------------------------------------------------

ReadSettings TfrmRead::CollectSettings() const {
  // A box the user cannot see must not steer the run, so a tick left on a hidden box is passed on
  // as unchecked.
  auto shownAndTicked = [this](const QCheckBox* b) { return b->isChecked() && b->isVisibleTo(this); };
  auto box = [&](const QCheckBox* b) {
    TContentBox c;
    c.Checked = shownAndTicked(b);
    c.Tag = b->property("Tag").toUInt();
    c.Hint = b->property("Hint").toString().toStdString();
    c.Caption = b->text().toStdString();
    return c;
  };
  ReadSettings s;
  s.Mode = Mode();
  s.CheckId = shownAndTicked(ui_.ckbVerifyChipID);
  s.OverResult = shownAndTicked(ui_.ckbOverResult);
  // Taken without the visibility test the other boxes get, because FormCreate has put this one out
  // of view.
  s.Sound = ui_.ckbSound->isChecked();
  s.CodeBox = box(ui_.ckbCode);
  // Zone 0 goes to the run with tag 0, whatever the box's own property holds.
  s.CodeBox.Tag = 0;
  // All four boxes go along, hidden ones as unchecked, so a box's place in the list matches its
  // number.
  s.ParameterBoxes = {box(ui_.ckbParameter1), box(ui_.ckbParameter2), box(ui_.ckbParameter3), box(ui_.ckbParameter4)};
  s.BeginText = ui_.edBgnAdr->text().toStdString();
  s.EndText = ui_.edEndAdr->text().toStdString();
  return s;
}

void TfrmRead::BtnReadClick() {
  // Messages are processed during a run, so a second press could arrive while the first is still
  // at work.
  if (Running()) return;
  // The settings are copied before anything is locked, and the run works from this copy.
  const ReadSettings settings = CollectSettings();
  DisableRunButton(*ui_.BtnRead);
  // An error sound still due from the previous run must not go off during this one.
  EroTimer.Stop();
  ui_.pnlRead->setEnabled(false);
  ReadOutcome outcome;
  {
    // The block ends the scope, also when an exception passes through, before the controls come
    // back and RunEnded is called.
    RunScope scope(*this);
    outcome = run_->Run(settings);
  }
  ui_.pnlRead->setEnabled(true);
  ui_.BtnRead->setEnabled(true);
  // A disabled button cannot take the focus, so enabling comes first.
  ui_.BtnRead->setFocus();
  if (outcome.errorSound) EroTimer.Start(kErrorSoundDelayMs);
  // Stays last because a close asked for during the run takes effect here.
  RunEnded();
}

// Called by the run itself, so the press that started it is still waiting in BtnReadClick. The
// states are saved before hiding and loaded after showing, since the showing runs FormShow, which
// resets the address fields and captions. Without a record, what FormShow sets remains.
void TfrmRead::ShowReport(ReadMode, const std::vector<std::string>& lines) {
  tgFormOption* record = host_.formOptions ? &(*host_.formOptions)[RecordOfMode()] : nullptr;
  if (record) SaveFormOption(*this, *record);
  // A modal dialog that hides itself leaves its event loop; this one only steps aside for the
  // report, so its own widget-level visibility is switched.
  QWidget::setVisible(false);
  try {
    // The report belongs to this dialog's parent, because this dialog is hidden while the report
    // is open.
    auto result = std::make_unique<TfrmResult>(*host_.app, parentWidget());
    result->SetResultText(Q(JoinReportLines(lines)));
    result->exec();
  } catch (const std::exception& e) {
    // The exception is reported and goes no further, so the hidden dialog is always brought back
    // below.
    host_.app->prompt->Ask("", e.what(), PromptButtons::Ok, PromptIcon::Error);
  }
  // The panel is off only for the run: coming back must not untick the boxes it holds.
  const bool panel = ui_.pnlRead->isEnabled();
  ui_.pnlRead->setEnabled(true);
  QWidget::setVisible(true);
  ui_.pnlRead->setEnabled(panel);
  if (record) LoadFormOption(*this, *record);
}

}  // namespace fb

#include "moc_frm_read.cpp"
