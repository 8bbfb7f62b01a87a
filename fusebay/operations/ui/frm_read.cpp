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

#include "fusebay/common/messages.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/read_report.h"
#include "fusebay/operations/ui/address_edit_keys.h"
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
  run_ = std::make_unique<CReadRun>(ReadRunLinks{
      .app = *host_.app,
      .comm = *host_.comm,
      .buffer = *host_.buffer,
      .hintBar = *HintBar1,
      .progressBar = ProgressBar,
      .showReport = [this](ReadMode mode, const std::vector<std::string>& lines) { ShowReport(mode, lines); }});
  MakeResultWindow = [this](QWidget* owner) { return std::make_unique<TfrmResult>(*host_.app, owner); };
  FormCreate();
}

TfrmRead::~TfrmRead() = default;

int TfrmRead::Tag() const { return property("Tag").toInt(); }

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
      {.run = {"BtnRead", "读 取"}, .exit = {"Button2", "退 出"}, .contentBeforeBar = false}, [this] {
        return FormContent{.widget = BuildOptionPanel()};
      });
  ImageBeep = form.soundPicture;
  ckbSound = form.soundBox;
  ProgressBar = form.progressBar;
  BtnRead = form.run;
  Button2 = form.exit;
  HintBar1 = form.hintBar;
  connect(BtnRead, &QPushButton::clicked, this, &TfrmRead::BtnReadClick);
  connect(Button2, &QPushButton::clicked, this, &TfrmRead::Button2Click);
  setMinimumWidth(420);
}

QWidget* TfrmRead::BuildOptionPanel() {
  pnlRead = new QWidget(this);
  pnlRead->setObjectName("pnlRead");
  ckbVerifyChipID = new QCheckBox(tr("检查芯片ID是否合法"), pnlRead);
  ckbVerifyChipID->setObjectName("ckbVerifyChipID");
  ckbVerifyChipID->setChecked(true);
  connect(ckbVerifyChipID, &QCheckBox::clicked, this, &TfrmRead::ckbVerifyChipIDClick);
  ckbOverResult = new QCheckBox(tr("显示查空结果"), pnlRead);
  ckbOverResult->setObjectName("ckbOverResult");
  ckbOverResult->setChecked(true);

  grbRange = new QGroupBox(tr("读取内容"), pnlRead);
  grbRange->setObjectName("grbRange");
  Label1 = new QLabel(tr("起始地址："), grbRange);
  Label1->setObjectName("Label1");
  Label2 = new QLabel(tr("终止地址："), grbRange);
  Label2->setObjectName("Label2");
  ckbCode = new QCheckBox(tr("参数0"), grbRange);
  ckbCode->setObjectName("ckbCode");
  ckbCode->setChecked(true);
  connect(ckbCode, &QCheckBox::clicked, this, &TfrmRead::ckbCodeClick);
  auto edit = [this](const char* name, const char* text) {
    auto* e = new QLineEdit(QString::fromLatin1(text), grbRange);
    e->setObjectName(name);
    e->setMaxLength(8);
    e->setMinimumWidth(90);
    e->installEventFilter(this);
    return e;
  };
  edBgnAdr = edit("edBgnAdr", "000");
  edEndAdr = edit("edEndAdr", "");
  auto parameter = [this](const char* name, const char* caption) {
    auto* b = new QCheckBox(tr(caption), grbRange);
    b->setObjectName(name);
    b->setChecked(true);
    b->hide();
    return b;
  };
  ckbParameter1 = parameter("ckbParameter1", "参数一");
  ckbParameter2 = parameter("ckbParameter2", "参数二");
  ckbParameter3 = parameter("ckbParameter3", "参数三");
  ckbParameter4 = parameter("ckbParameter4", "参数四");

  auto* range = new QGridLayout(grbRange);
  range->addWidget(ckbCode, 0, 0);
  range->addWidget(Label1, 0, 1);
  range->addWidget(edBgnAdr, 0, 2);
  range->addWidget(Label2, 1, 1);
  range->addWidget(edEndAdr, 1, 2);
  range->addWidget(ckbParameter1, 1, 0);
  range->addWidget(ckbParameter2, 2, 0);
  range->addWidget(ckbParameter3, 3, 0);
  range->addWidget(ckbParameter4, 4, 0);
  range->setColumnStretch(0, 1);

  auto* panel = new QVBoxLayout(pnlRead);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(ckbVerifyChipID);
  panel->addWidget(ckbOverResult);
  panel->addWidget(grbRange);
  return pnlRead;
}

// --- creation and showing ----------------------------------------------------------------------

void TfrmRead::FormCreate() {
  if (host_.chip->NoRetry) edBgnAdr->setEnabled(false);
  // Known before the dialog is shown, when the main window puts the first line.
  ckbVerifyChipID->setVisible(host_.chip->CanReadId);
  KeepSoundBoxOutOfView(*ckbSound);
}

void TfrmRead::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Also when the dialog comes back after a report.
  if (!event->spontaneous()) FormShow();
}

void TfrmRead::FormShow() {
  const CBasicInfo& chip = *host_.chip;
  ShowChipRange();
  SetupParameterBoxes();
  SendZoneRanges();
  switch (Mode()) {
    case ReadMode::Blank:
      ckbOverResult->show();
      ckbOverResult->setText(Q(Msg(S_DisplayBlankResult)));
      BtnRead->setText(Q(Msg(S_BlankCaption)));
      setWindowTitle(Q(Msg(S_BlankCaption)));
      grbRange->setTitle(Q(Msg(S_BlankRange)));
      for (QCheckBox* b : findChildren<QCheckBox*>())
        if (b->property("Tag").toUInt() / 0x1000000 == 3) b->hide();
      break;
    case ReadMode::Read:
      ckbOverResult->hide();
      ckbOverResult->setText({});
      BtnRead->setText(Q(Msg(S_ReadCaption)));
      setWindowTitle(Q(Msg(S_ReadCaption)));
      grbRange->setTitle(Q(Msg(S_ReadRange)));
      break;
    case ReadMode::Verify:
      ckbOverResult->show();
      ckbOverResult->setText(Q(Msg(S_DisplayVerifyResult)));
      BtnRead->setText(Q(Msg(S_VerifyCaption)));
      setWindowTitle(Q(Msg(S_VerifyCaption)));
      grbRange->setTitle(Q(Msg(S_VerifyRange)));
      break;
  }
  ckbVerifyChipID->setVisible(chip.CanReadId);
  ResetHiddenCheckBoxes(*this);
  ShowBeepImage();
  if (BtnRead->isVisible() && BtnRead->isEnabled()) BtnRead->setFocus();
  if (!chip.Capabilities.rangeEditable) {
    edBgnAdr->setEnabled(false);
    edEndAdr->setEnabled(false);
  }
  if (chip.Rules.Has(ChipRule::Hcs301)) {
    ckbCode->setChecked(false);
    ckbCode->setEnabled(false);
  }
}

void TfrmRead::ShowOperation() {
  static constexpr const char* kNames[] = {"Read", "Blank", "Verify"};
  const char* name = Mode() == ReadMode::Blank ? kNames[1] : Mode() == ReadMode::Verify ? kNames[2] : kNames[0];
  const bool id = ckbVerifyChipID->isChecked() && ckbVerifyChipID->isVisibleTo(this);
  HintBar1->Clear();
  HintBar1->AddString(CategoryLine(kCategoryOperation, std::string(id ? "Read ID -> " : "") + name));
}

void TfrmRead::ShowChipRange() {
  const tgZoneInfo& zone = host_.chip->Zone[0];
  ckbCode->setText(Q(zone.Name));
  edBgnAdr->setText(QHex8(zone.Begin));
  edEndAdr->setText(QHex8(zone.End));
}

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
    QCheckBox* b = FindParameterBox(static_cast<int>(i) + 1);
    if (!b) break;
    const ReadParameterBox& box = plan.boxes[i];
    b->setText(Q(box.caption));
    b->setProperty("Tag", box.tag);
    b->setProperty("Hint", Q(box.hint));
    b->setToolTip(Q(box.hint));
  }
  if (plan.tooMany)
    host_.app->prompt->Ask(Msg(S_Hint), Txt(T_TooManyConfigItems), PromptButtons::Ok, PromptIcon::Information);
}

void TfrmRead::SendZoneRanges() { ::fb::SendZoneRanges(*host_.comm, *host_.chip, run_->RangeStart, run_->RangeLength); }

// --- controls ------------------------------------------------------------------------------------

bool TfrmRead::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      FilterRangeKey(*edBgnAdr, *edEndAdr, watched, *static_cast<QKeyEvent*>(event), *BtnRead))
    return true;
  return QDialog::eventFilter(watched, event);
}

void TfrmRead::ckbCodeClick() {
  const bool on = ckbCode->isChecked();
  edBgnAdr->setEnabled(on && !host_.chip->NoRetry);
  edEndAdr->setEnabled(on);
}

void TfrmRead::Button2Click() {
  if (BtnRead->isEnabled() && !Running()) reject();
  // During a run the link's block loops stop with a cancellation.
  host_.comm->Cancel();
}

// --- a run ---------------------------------------------------------------------------------------

ReadSettings TfrmRead::CollectSettings() const {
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
  s.CheckId = shownAndTicked(ckbVerifyChipID);
  s.OverResult = shownAndTicked(ckbOverResult);
  s.Sound = ckbSound->isChecked();
  s.CodeBox = box(ckbCode);
  s.CodeBox.Tag = 0;
  s.ParameterBoxes = {box(ckbParameter1), box(ckbParameter2), box(ckbParameter3), box(ckbParameter4)};
  s.BeginText = edBgnAdr->text().toStdString();
  s.EndText = edEndAdr->text().toStdString();
  return s;
}

void TfrmRead::BtnReadClick() {
  if (Running()) return;
  const ReadSettings settings = CollectSettings();
  BtnRead->setFocus();
  BtnRead->setEnabled(false);
  EroTimer.Stop();
  pnlRead->setEnabled(false);
  ReadOutcome outcome;
  {
    RunScope scope(*this);
    outcome = run_->Run(settings);
  }
  pnlRead->setEnabled(true);
  BtnRead->setEnabled(true);
  BtnRead->setFocus();
  if (outcome.errorSound) EroTimer.Start(kErrorSoundDelayMs);
  RunEnded();
}

void TfrmRead::ShowReport(ReadMode, const std::vector<std::string>& lines) {
  tgFormOption* record = host_.formOptions ? &(*host_.formOptions)[RecordOfMode()] : nullptr;
  if (record) SaveFormOption(*this, *record);
  // A modal dialog that hides itself leaves its event loop; this one only steps aside for the
  // report, so its own widget-level visibility is switched.
  QWidget::setVisible(false);
  try {
    std::unique_ptr<TfrmResult> result = MakeResultWindow(parentWidget());
    result->ResultText = Q(JoinReportLines(lines));
    result->exec();
  } catch (const std::exception& e) {
    host_.app->prompt->Ask("", e.what(), PromptButtons::Ok, PromptIcon::Error);
  }
  // The panel is off only for the run: coming back must not untick the boxes it holds.
  const bool panel = pnlRead->isEnabled();
  pnlRead->setEnabled(true);
  QWidget::setVisible(true);
  pnlRead->setEnabled(panel);
  if (record) LoadFormOption(*this, *record);
}

}  // namespace fb

#include "moc_frm_read.cpp"
