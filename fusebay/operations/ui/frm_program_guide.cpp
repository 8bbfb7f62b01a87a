#include "fusebay/operations/ui/frm_program_guide.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "fusebay/common/messages.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/controls/operation_names.h"
#include "fusebay/controls/ui/line_memo.h"
#include "fusebay/controls/ui/pins_connected.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/guide_worker.h"
#include "fusebay/operations/ui/address_edit_keys.h"
#include "fusebay/operations/ui/dialog_parts.h"
#include "fusebay/projects/ui/form_option_controls.h"

namespace fb {
namespace {

constexpr int kGuideWidth = 508;
constexpr int kGuideHeight = 323;

// The memory engine with the loop's view of it.
class MemoryGuideEngine final : public IGuideEngine {
 public:
  MemoryGuideEngine(AppContext& app, std::unique_ptr<CProgramModule> module, IOperationLog& log)
      : module_(std::move(module)), run_(app, *module_, log) {}
  void SetSettings(const ProgramSettings& settings) override { run_.SetSettings(settings); }
  ErrorCode RunChip(std::uint64_t chipNumber, std::string& detail) override {
    return run_.RunChip(chipNumber, detail);
  }

 private:
  std::unique_ptr<CProgramModule> module_;
  CGuideMemoryEngine run_;
};

// The wizard's picture beside the settings pages: a chip in its socket.
QPixmap LeftPicture() {
  QPixmap p(110, 200);
  p.fill(QColor(0x1F, 0x4E, 0x8C));
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(QColor(0x30, 0x30, 0x30));
  g.setPen(Qt::NoPen);
  g.drawRoundedRect(30, 40, 50, 120, 4, 4);
  g.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 3));
  for (int y = 50; y < 160; y += 12) {
    g.drawLine(22, y, 30, y);
    g.drawLine(80, y, 88, y);
  }
  return p;
}

}  // namespace

TfrmProgramGuide::TfrmProgramGuide(const ProgramDialogHost& host, GuideEngineFactory otherEngine, QWidget* parent)
    : TOperationDialog(host.comm, {.waitForRun = true, .cancelsRun = true, .escapeDuringRun = true}, parent),
      host_(host),
      otherEngine_(std::move(otherEngine)),
      offered_(AvailabilityFor(*host.chip)) {
  setObjectName("frmProgramGuide");
  setWindowTitle(tr("批量编程"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  QFont font(SubstituteFace(QString::fromUtf8("宋体")));
  font.setPixelSize(12);
  setFont(font);
  BuildControls();
  SetSoundSwitch(ckbSound, ImageBeep);
  FormCreate();
}

TfrmProgramGuide::~TfrmProgramGuide() { FormClose(); }

// --- the form --------------------------------------------------------------------------------------

void TfrmProgramGuide::BuildControls() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 8);
  // Grows with its captions (English ones are half as wide again), never below its own size.
  root->setSizeConstraint(QLayout::SetMinimumSize);
  auto* title = new QFrame(this);
  title->setObjectName("pnlTop");
  title->setAutoFillBackground(true);
  QPalette white = title->palette();
  white.setColor(QPalette::Window, Qt::white);
  title->setPalette(white);
  auto* titleLayout = new QVBoxLayout(title);
  QFont bold = font();
  bold.setBold(true);
  lblTop = new QLabel(title);
  lblTop->setObjectName("lblTop");
  lblBottom = new QLabel(title);
  lblBottom->setObjectName("lblBottom");
  for (QLabel* l : {lblTop, lblBottom}) {
    l->setFont(bold);
    titleLayout->addWidget(l);
  }
  lblBottom->setIndent(20);
  root->addWidget(title);

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(8, 4, 8, 4);
  root->addLayout(middle, 1);
  imgLeft = new QLabel(this);
  imgLeft->setObjectName("imgLeft");
  imgLeft->setPixmap(LeftPicture());
  imgLeft->setFixedWidth(110);
  PinsConnected = new TPinsConnected(this);
  PinsConnected->setObjectName("PinsConnected");
  PinsConnected->setFixedWidth(110);
  PinsConnected->hide();
  middle->addWidget(imgLeft);
  middle->addWidget(PinsConnected);

  PageControl = new QStackedWidget(this);
  PageControl->setObjectName("PageControl");
  PageControl->setMinimumSize(kGuideWidth - 140, kGuideHeight - 100);
  shtProgramContent = BuildContentPage();
  shtAutoOperation = BuildAutoPage();
  shtManualOperation = BuildManualPage();
  shtSetting = BuildSettingPage();
  shtBgnProgram = BuildBatchPage();
  for (QWidget* page : {shtProgramContent, shtAutoOperation, shtManualOperation, shtSetting, shtBgnProgram})
    PageControl->addWidget(page);
  middle->addWidget(PageControl, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(8, 0, 8, 0);
  buttons->addStretch(1);
  auto button = [this, buttons](const char* name, const char* caption) {
    auto* b = new QPushButton(tr(caption), this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumSize(90, 26);
    // The buttons share the row with the space before them, so a longer caption has room.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(b, 1);
    return b;
  };
  BtnPrev = button("BtnPrev", "< 上一步(&P)");
  BtnNext = button("BtnNext", "下一步(&N) >");
  BtnClose = button("BtnClose", "退 出(&E)");
  root->addLayout(buttons);
  connect(BtnPrev, &QPushButton::clicked, this, &TfrmProgramGuide::BtnPrevClick);
  connect(BtnNext, &QPushButton::clicked, this, &TfrmProgramGuide::BtnNextClick);
  connect(BtnClose, &QPushButton::clicked, this, &TfrmProgramGuide::BtnCloseClick);

  // Out of every layout; the picture on the batch page toggles it.
  ckbSound = NewSoundBox();
}

QWidget* TfrmProgramGuide::BuildContentPage() {
  auto* page = new QWidget;
  page->setObjectName("shtProgramContent");
  auto* layout = new QVBoxLayout(page);
  GroupBox2 = new QGroupBox(tr("编程内容"), page);
  GroupBox2->setObjectName("GroupBox2");
  auto* grid = new QGridLayout(GroupBox2);
  ckbCode = new QCheckBox(GroupBox2);
  ckbCode->setObjectName("ckbCode");
  ckbCode->setChecked(true);
  edBgnAdr = new QLineEdit(GroupBox2);
  edBgnAdr->setObjectName("edBgnAdr");
  edEndAdr = new QLineEdit(GroupBox2);
  edEndAdr->setObjectName("edEndAdr");
  for (QLineEdit* e : {edBgnAdr, edEndAdr}) {
    e->setMaxLength(8);
    e->installEventFilter(this);
  }
  grid->addWidget(ckbCode, 0, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("0x"), GroupBox2), 1, 0);
  grid->addWidget(edBgnAdr, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("- 0x"), GroupBox2), 1, 2);
  grid->addWidget(edEndAdr, 1, 3);
  QCheckBox** parameters[] = {&ckbParameter1, &ckbParameter2, &ckbParameter3, &ckbParameter4};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QCheckBox(GroupBox2);
    b->setObjectName(QStringLiteral("ckbParameter%1").arg(i + 1));
    b->setChecked(true);
    b->setProperty("Tag", 0);
    b->hide();
    grid->addWidget(b, 2 + i, 0, 1, 4);
    *parameters[i] = b;
  }
  layout->addWidget(GroupBox2);
  ckbINC = new QCheckBox(tr("芯片编号自增"), page);
  ckbINC->setObjectName("ckbINC");
  layout->addWidget(ckbINC);
  layout->addStretch();
  connect(ckbCode, &QCheckBox::clicked, this, &TfrmProgramGuide::ckbCodeClick);
  connect(ckbINC, &QCheckBox::clicked, this, &TfrmProgramGuide::ckbINCClick);
  return page;
}

QWidget* TfrmProgramGuide::BuildAutoPage() {
  auto* page = new QWidget;
  page->setObjectName("shtAutoOperation");
  page->setProperty("Hint", QStringLiteral("Auto"));
  auto* layout = new QVBoxLayout(page);
  QGroupBox* group = editor_.BuildBoxes(*page);
  const OperationListEditor::Boxes& boxes = editor_.Box();
  ckbEraseFir = boxes.ckbEraseFir;
  ckbBlankFir = boxes.ckbBlankFir;
  ckbVerifyAft = boxes.ckbVerifyAft;
  ckbUnProtect = boxes.ckbUnProtect;
  ckbProtect = boxes.ckbProtect;
  ckbID = boxes.ckbID;
  layout->addWidget(group, 1);
  ckbManual = new QCheckBox(tr("切换为手工设置模式"), page);
  ckbManual->setObjectName("ckbManual");
  layout->addWidget(ckbManual);
  connect(ckbManual, &QCheckBox::clicked, this, &TfrmProgramGuide::ckbManualClick);
  return page;
}

QWidget* TfrmProgramGuide::BuildManualPage() {
  auto* page = new QWidget;
  page->setObjectName("shtManualOperation");
  page->setProperty("Hint", QStringLiteral("Manual"));
  auto* layout = new QVBoxLayout(page);
  QHBoxLayout* lists = editor_.BuildLists(*page);
  listSource = page->findChild<QListWidget*>("listSource");
  listDest = page->findChild<QListWidget*>("listDest");
  BtnAdd = page->findChild<QPushButton*>("BtnAdd");
  BtnDelete = page->findChild<QPushButton*>("BtnDelete");
  BtnClear = page->findChild<QPushButton*>("BtnClear");
  layout->addLayout(lists, 1);
  ckbAuto = new QCheckBox(tr("切换为智能设置模式"), page);
  ckbAuto->setObjectName("ckbAuto");
  ckbAuto->setChecked(true);
  layout->addWidget(ckbAuto);
  connect(ckbAuto, &QCheckBox::clicked, this, &TfrmProgramGuide::ckbAutoClick);
  return page;
}

QWidget* TfrmProgramGuide::BuildSettingPage() {
  auto* page = new QWidget;
  page->setObjectName("shtSetting");
  auto* layout = new QVBoxLayout(page);
  QFont italic = font();
  italic.setItalic(true);
  auto edit = [&](QWidget* parent, const char* name) {
    auto* e = new QLineEdit(Q(Msg(S_Unlimited)), parent);
    e->setObjectName(name);
    e->setFont(italic);
    e->setMaxLength(12);
    e->installEventFilter(this);
    return e;
  };
  auto* counts = new QGroupBox(tr("数量"), page);
  counts->setObjectName("GroupBox3");
  auto* grid = new QGridLayout(counts);
  edWillProgrammed = edit(counts, "edWillProgrammed");
  edMaxFailedTimes = edit(counts, "edMaxFailedTimes");
  edProgrammed = new QLineEdit(QStringLiteral("0"), counts);
  edProgrammed->setObjectName("edProgrammed");
  edProgrammed->setMaxLength(12);
  edProgrammed->installEventFilter(this);
  grid->addWidget(new QLabel(tr("预期编程芯片数:"), counts), 0, 0);
  grid->addWidget(edWillProgrammed, 0, 1);
  grid->addWidget(new QLabel(tr("最大失败次数:"), counts), 1, 0);
  grid->addWidget(edMaxFailedTimes, 1, 1);
  grid->addWidget(new QLabel(tr("已编程芯片数:"), counts), 2, 0);
  grid->addWidget(edProgrammed, 2, 1);
  layout->addWidget(counts);

  auto* limits = new QGroupBox(tr("当成功编程某片芯片后"), page);
  limits->setObjectName("GroupBox4");
  auto* lg = new QGridLayout(limits);
  edPushOutLimited = edit(limits, "edPushOutLimited");
  edPushInOKLimited = edit(limits, "edPushInOKLimited");
  lg->addWidget(new QLabel(tr("在"), limits), 0, 0);
  lg->addWidget(edPushOutLimited, 0, 1);
  lg->addWidget(new QLabel(tr("秒种内，取出该芯片"), limits), 0, 2);
  lg->addWidget(new QLabel(tr("在"), limits), 1, 0);
  lg->addWidget(edPushInOKLimited, 1, 1);
  lg->addWidget(new QLabel(tr("秒钟内，使下一片芯片接触良好<放入后计时>"), limits), 1, 2);
  layout->addWidget(limits);

  auto* brisk = new QHBoxLayout;
  brisk->addWidget(new QLabel(tr("检测芯片插入时的灵敏度:"), page));
  cmbBrisk = new QComboBox(page);
  cmbBrisk->setObjectName("cmbBrisk");
  cmbBrisk->addItems({tr("超快"), tr("快速"), tr("一般"), tr("慢速")});
  cmbBrisk->setCurrentIndex(kDefaultSensitivity);
  brisk->addWidget(cmbBrisk);
  brisk->addStretch();
  layout->addLayout(brisk);
  layout->addStretch();
  return page;
}

QWidget* TfrmProgramGuide::BuildBatchPage() {
  auto* page = new QWidget;
  page->setObjectName("shtBgnProgram");
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  pnlBatch = new QFrame(page);
  pnlBatch->setObjectName("pnlBatch");
  auto* panel = new QVBoxLayout(pnlBatch);
  panel->setContentsMargins(0, 0, 0, 0);
  LineMemo = new TLineMemo(pnlBatch);
  LineMemo->setObjectName("LineMemo");
  QFont memoFont(SubstituteFace(QStringLiteral("Courier New")));
  memoFont.setPixelSize(13);
  LineMemo->setFont(memoFont);
  LineMemo->SetLineColor(clMaroon);
  LineMemo->SetBackColor(clWhite);
  panel->addWidget(LineMemo, 1);
  auto* labels = new QHBoxLayout;
  lblProgrammed = new QLabel(tr("已编程芯片:"), pnlBatch);
  lblProgrammed->setObjectName("lblProgrammed");
  lblFailed = new QLabel(tr("失败次数: 0"), pnlBatch);
  lblFailed->setObjectName("lblFailed");
  lblProgress = new QLabel(tr("工作进度:"), pnlBatch);
  lblProgress->setObjectName("lblProgress");
  for (QLabel* l : {lblProgrammed, lblFailed, lblProgress}) labels->addWidget(l, 1);
  panel->addLayout(labels);
  auto* bottom = new QHBoxLayout;
  ProgressBar = NewProgressBar(pnlBatch);
  ProgressBar->setFixedHeight(20);
  ImageBeep = NewSoundPicture(pnlBatch);
  bottom->addWidget(ProgressBar, 1);
  bottom->addWidget(ImageBeep);
  panel->addLayout(bottom);
  layout->addWidget(pnlBatch);
  return page;
}

// --- creation and showing ----------------------------------------------------------------------

bool TfrmProgramGuide::Pld() const { return host_.chip->Rules.Pld(); }

void TfrmProgramGuide::FormCreate() {
  const CBasicInfo& chip = *host_.chip;
  const MsgId titles[] = {S_SetProgramRange, S_SetOperation, S_OtherSetting, S_BatchProgram};
  const MsgId hints[] = {S_BP_First, S_BP_Second, S_BP_Third, S_BP_Fourth};
  for (int i = 0; i < 4; ++i) {
    titles_[i] = Q(Msg(titles[i]));
    hints_[i] = Q(Msg(hints[i]));
  }
  if (chip.NoRetry) edBgnAdr->setEnabled(false);
  KeepSoundBoxOutOfView(*ckbSound);
  cmbBrisk->setCurrentIndex(kDefaultSensitivity);
  ShowContentRange();
  BuildParameterBoxes();
  if (Pld()) {
    edBgnAdr->setText(QStringLiteral("0000"));
    edEndAdr->setText(QString::number(chip.Zone[0].Size + chip.Zone[1].Size - 1));
    edBgnAdr->setEnabled(false);
    edEndAdr->setEnabled(false);
    ckbINC->setChecked(false);
    ckbINC->hide();
    ckbParameter1->setText(Q(Msg(S_EncryptChip)));
    ckbParameter1->show();
    for (QCheckBox* b : {ckbParameter2, ckbParameter3, ckbParameter4}) {
      b->setChecked(false);
      b->hide();
    }
  }
  // Laid out now too, so that the boxes of operations the chip lacks are hidden, and unticked,
  // when the wizard is shown.
  LayoutOperationPages();
  GoTo(0);
}

void TfrmProgramGuide::ShowContentRange() {
  const tgZoneInfo& zone = host_.chip->Zone[0];
  ckbCode->setText(Q(zone.Name));
  edBgnAdr->setText(QHex8(zone.Begin));
  edEndAdr->setText(QHex8(zone.End));
}

void TfrmProgramGuide::BuildParameterBoxes() {
  // Unlike the program dialog, zone 1 is offered for NAND flash too, and no item starts unticked.
  const ContentBoxLayout layout =
      LayoutContentBoxes(*host_.chip, true, host_.configItems ? host_.configItems() : std::vector<ConfigParameterItem>{});
  QCheckBox* boxes[] = {ckbParameter1, ckbParameter2, ckbParameter3, ckbParameter4};
  for (int i = 0; i < kParameterBoxCount; ++i) {
    const auto at = static_cast<std::size_t>(i);
    QCheckBox* b = boxes[i];
    const TContentBox& box = layout.parameters[at];
    if (layout.item[at]) {
      b->setProperty("Hint", Q(box.Hint));
      b->setToolTip(Q(box.Hint));
    }
    b->setVisible(layout.shown[at]);
    if (!layout.shown[at]) continue;
    b->setText(Q(box.Caption));
    b->setProperty("Tag", box.Tag);
  }
  if (layout.overflow)
    host_.app->prompt->Ask(Msg(S_Hint), Txt(T_TooManyConfigItems), PromptButtons::Ok, PromptIcon::Information);
}

void TfrmProgramGuide::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous() && !machine_) FormShow();
}

void TfrmProgramGuide::FormShow() {
  AppContext& app = *host_.app;
  const CBasicInfo& chip = *host_.chip;
  GoTo(0);
  // Page by page: a box is hidden when its own page hides it, not because the page is not shown.
  for (int i = 0; i < PageControl->count(); ++i) ResetHiddenCheckBoxes(*PageControl->widget(i));
  ShowBeepImage();
  LayoutOperationPages();

  if (!Pld()) {
    ProgramModuleLinks links{.app = app,
                             .comm = *host_.comm,
                             .buffer = *host_.buffer,
                             .host = *app.host,
                             .hintBar = nullptr,
                             .progressBar = ProgressBar,
                             .logMemo = LineMemo,
                             .mode = 1,
                             .serialNumbers = host_.serialNumbers,
                             .lpc900 = host_.lpc900};
    engine_ = std::make_unique<MemoryGuideEngine>(app, std::make_unique<CProgramModule>(links), *LineMemo);
  } else if (otherEngine_) {
    engine_ = otherEngine_({*ProgressBar, *LineMemo});
  }
  if (engine_) {
    machine_ = std::make_unique<CGuideMachine>(GuideMachineLinks{app, *host_.comm, *engine_, *this});
    worker_ = std::make_unique<CGuideWorker>(*machine_, *app.clock, [this](std::function<void()> call) {
      QMetaObject::invokeMethod(this, [this, call = std::move(call)] { RunPosted(call); }, Qt::QueuedConnection);
    });
    worker_->Start();
  }
  LineMemo->AppendAString(Msg(S_PressBgnProgram), clBlack, false);
  PinsConnected->SetPinsPos(chip.SocketPins, chip.PinCount, chip.PinOffset, chip.PinSideSwap);
  if (app.state->ProjectState.ProtectMode)
    for (QWidget* page : {shtProgramContent, shtAutoOperation, shtManualOperation, shtSetting}) page->setEnabled(false);
  BtnNext->setFocus();
  if (chip.Rules.MotorolaMcu()) GroupBox2->setEnabled(false);
  if (chip.Rules.Has(ChipRule::Hcs301)) {
    ckbCode->setChecked(false);
    ckbCode->setEnabled(false);
  }
}

void TfrmProgramGuide::LayoutOperationPages() {
  editor_.Show(OfferedOperations(offered_, host_.app->state->ChipOptions.EraseBeforeID, ProgramPlace::AfterUnProtect),
               host_.app->state->OperationList);
}

// --- pages -----------------------------------------------------------------------------------------

int TfrmProgramGuide::Page() const { return PageControl->currentIndex(); }

void TfrmProgramGuide::GoTo(int page) {
  PageControl->setCurrentIndex(page);
  const int k = page > 1 ? page - 1 : page;
  lblTop->setText(titles_[k]);
  lblBottom->setText(hints_[k]);
  BtnPrev->setVisible(page != 0);
  const bool last = page == kLastPage;
  imgLeft->setVisible(!last);
  PinsConnected->setVisible(last);
  if (page == 3) {
    const QString unlimited = Q(Msg(S_Unlimited));
    for (QLineEdit* e : {edWillProgrammed, edMaxFailedTimes}) {
      QFont f = e->font();
      f.setItalic(e->text() == unlimited);
      e->setFont(f);
    }
  }
}

void TfrmProgramGuide::BtnNextClick() {
  const int page = Page();
  if (page < kLastPage) {
    EroTimer.Stop();
    int next = page + 1;
    if (page == 0) next = ckbManual->isChecked() ? 2 : 1;
    if (page == 1 || page == 2) next = 3;
    // Counts the loop cannot hold keep the operator on the settings page.
    if (next == kLastPage && !ReadSettings()) return;
    GoTo(next);
    if (next == kLastPage) BtnNext->setText(Q(Msg(S_ButtonBgn)));
    return;
  }
  if (BtnNext->text() == Q(Msg(S_ButtonBgn))) {
    if (!machine_ || machine_->InHandler()) return;
    BtnNext->setText(Q(Msg(S_ButtonEnd)));
    static_cast<void>(host_.comm->OpenProgrammer());
    static_cast<void>(host_.comm->Resync());
    StartBatch();
  } else {
    BtnNext->setText(Q(Msg(S_ButtonBgn)));
    StopBatch();
  }
}

bool TfrmProgramGuide::ReadSettings() {
  const std::string unlimited = Msg(S_Unlimited);
  GuideSettings s;
  std::optional<std::uint32_t> expected, maxFailed, before, pushIn, pushOut;
  const bool ok = ParseGuideCount(edWillProgrammed->text().toStdString(), unlimited, expected) &&
                  ParseGuideCount(edMaxFailedTimes->text().toStdString(), unlimited, maxFailed) &&
                  ParseGuideCount(edProgrammed->text().toStdString(), {}, before) &&
                  ParseGuideCount(edPushInOKLimited->text().toStdString(), unlimited, pushIn) &&
                  ParseGuideCount(edPushOutLimited->text().toStdString(), unlimited, pushOut);
  if (!ok) {
    host_.app->prompt->Ask(Msg(S_Hint), Txt(T_GuideCountTooLarge), PromptButtons::Ok, PromptIcon::Information);
    return false;
  }
  s.expected = expected.value_or(0);
  s.maxFailed = maxFailed.value_or(0);
  s.programmedBefore = before.value_or(0);
  s.pushInLimitS = pushIn ? static_cast<std::int64_t>(*pushIn) : -1;
  s.pushOutLimitS = pushOut ? static_cast<std::int64_t>(*pushOut) : -1;
  s.sensitivity = cmbBrisk->currentIndex();
  if (machine_) machine_->ApplySettings(s);
  return true;
}

void TfrmProgramGuide::BtnPrevClick() {
  EroTimer.Stop();
  const int page = Page();
  if (page == 0) return;
  int prev = page - 1;
  if (page == 1 || page == 2) prev = 0;
  if (page == 3) prev = ckbManual->isChecked() ? 2 : 1;
  GoTo(prev);
  BtnNext->setText(Q(Msg(S_ButtonNext)));
}

// --- the batch -------------------------------------------------------------------------------------

OperationCodes TfrmProgramGuide::ComposeList() const {
  return ckbManual->isChecked() ? editor_.ManualList() : editor_.AutoList(host_.app->state->ChipOptions.EraseBeforeID);
}

void TfrmProgramGuide::StartBatch() {
  MainState& state = *host_.app->state;
  state.OperationList = ComposeList();
  state.BatchOperationList = state.OperationList;
  ProgramSettings content;
  content.CodeBox = ContentBoxOf(ckbCode);
  content.ParameterBoxes = {ContentBoxOf(ckbParameter1), ContentBoxOf(ckbParameter2), ContentBoxOf(ckbParameter3),
                            ContentBoxOf(ckbParameter4)};
  content.IncBox = ContentBoxOf(ckbINC);
  content.SoundBox = ContentBoxOf(ckbSound);
  content.BeginText = edBgnAdr->text().toStdString();
  content.EndText = edEndAdr->text().toStdString();
  content.Operations = state.OperationList;
  BtnPrev->setEnabled(false);
  machine_->StartBatch(content);
}

void TfrmProgramGuide::StopBatch() {
  if (machine_) machine_->StopBatch();
  BtnPrev->setEnabled(true);
}

void TfrmProgramGuide::RunPosted(const std::function<void()>& call) {
  call();
  if (machine_ && !machine_->InHandler()) RunEnded();
}

// --- the loop's view -------------------------------------------------------------------------------

IOperationLog& TfrmProgramGuide::Log() { return *LineMemo; }
IProgress& TfrmProgramGuide::Progress() { return *ProgressBar; }
void TfrmProgramGuide::SetProgrammedText(const std::string& text) { lblProgrammed->setText(Q(text)); }
void TfrmProgramGuide::SetFailedText(const std::string& text) { lblFailed->setText(Q(text)); }
void TfrmProgramGuide::SetProgressText(const std::string& text) { lblProgress->setText(Q(text)); }
void TfrmProgramGuide::BatchEnded() {
  BtnNext->setText(Q(Msg(S_ButtonBgn)));
  BtnPrev->setEnabled(true);
}
void TfrmProgramGuide::ShowPins(const std::array<int, 48>& states) {
  const int n = std::clamp(host_.chip->SocketPins, 0, static_cast<int>(states.size()));
  PinsConnected->SetDisplayBuff(n, std::span<const int>(states.data(), static_cast<std::size_t>(n)));
}
void TfrmProgramGuide::StartAlarm(int ms) { EroTimer.Start(ms); }
void TfrmProgramGuide::StopAlarm() { EroTimer.Stop(); }
bool TfrmProgramGuide::SoundOn() const { return ckbSound->isChecked(); }

// --- closing -------------------------------------------------------------------------------------

void TfrmProgramGuide::BtnCloseClick() {
  EroTimer.Stop();
  // The last settings are what later programming and offline projects use.
  MainState& state = *host_.app->state;
  state.OperationList = ComposeList();
  state.BatchOperationList = state.OperationList;
  host_.comm->Cancel();
  reject();
}

void TfrmProgramGuide::FormClose() {
  EroTimer.Stop();
  // Joined before anything it reaches goes away.
  if (worker_) worker_->Stop();
  worker_.reset();
  machine_.reset();
  engine_.reset();
  if (host_.comm) host_.comm->SilentMode = false;
}

bool TfrmProgramGuide::RunInProgress() const { return machine_ && machine_->InHandler(); }

void TfrmProgramGuide::CancelRun() {
  if (worker_) worker_->Stop();
  TOperationDialog::CancelRun();
}

// --- controls ------------------------------------------------------------------------------------

bool TfrmProgramGuide::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      FilterRangeKey(*edBgnAdr, *edEndAdr, watched, *static_cast<QKeyEvent*>(event), *BtnNext))
    return true;
  const bool limit = watched == edWillProgrammed || watched == edMaxFailedTimes || watched == edPushInOKLimited ||
                     watched == edPushOutLimited;
  if (limit || watched == edProgrammed) {
    auto* edit = static_cast<QLineEdit*>(watched);
    const QString unlimited = Q(Msg(S_Unlimited));
    if (limit && event->type() == QEvent::FocusIn && edit->text() == unlimited) edit->clear();
    if (limit && event->type() == QEvent::FocusOut && edit->text().trimmed().isEmpty()) {
      edit->setText(unlimited);
      QFont f = edit->font();
      f.setItalic(true);
      edit->setFont(f);
    }
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const QString text = key->text();
      if (text.size() == 1 && text[0].isDigit() && text[0].unicode() < 128) {
        QFont f = edit->font();
        f.setItalic(false);
        edit->setFont(f);
        return false;
      }
      if (key->key() == Qt::Key_Backspace || text.isEmpty()) return false;
      return true;  // any other key is ignored
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmProgramGuide::ckbCodeClick() {
  const bool on = ckbCode->isChecked();
  edBgnAdr->setEnabled(on && !host_.chip->NoRetry);
  edEndAdr->setEnabled(on);
}

void TfrmProgramGuide::ckbINCClick() {
  if (host_.chip->Rules.Has(ChipRule::Hcs301)) {
    if (ckbINC->isChecked() && host_.hcs301Settings) host_.hcs301Settings(this);
    return;
  }
  if (!host_.app->state->SnSettings.Exist && ckbINC->isChecked()) {
    ckbINC->setChecked(false);
    host_.app->prompt->Ask(Msg(S_Hint), Msg(S_SetSNFirst), PromptButtons::Ok, PromptIcon::Information);
  }
}

void TfrmProgramGuide::ckbManualClick() {
  if (ckbManual->isChecked()) {
    GoTo(2);
    ckbAuto->setChecked(false);
  }
  LayoutOperationPages();
}

void TfrmProgramGuide::ckbAutoClick() {
  if (ckbAuto->isChecked()) {
    GoTo(1);
    ckbManual->setChecked(false);
  }
}

void TfrmProgramGuide::BtnAddClick() { editor_.Add(); }

void TfrmProgramGuide::BtnDeleteClick() { editor_.Delete(); }

void TfrmProgramGuide::BtnClearClick() { editor_.Clear(); }

}  // namespace fb

#include "moc_frm_program_guide.cpp"
