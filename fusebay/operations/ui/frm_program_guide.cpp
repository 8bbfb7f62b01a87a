/*
 * Runs the batch-programming wizard: the operator picks content, operations and limits on
 * successive pages, and the last page starts and stops a loop that programs chip after chip.
 * FormShow builds the chain engine, CGuideRun, CGuideWorker, each referring to the one before, and
 * FormClose takes it down in the opposite order. The worker does not touch the window itself; it
 * queues its calls to the window's thread, where RunPosted executes them and the loop reports back
 * through the view methods. Settings reach the loop when the settings page is left with Next,
 * while content and operation list are collected at each start. The main state's operation lists
 * are rewritten at a start and when the visible wizard closes.
 */
#include "fusebay/operations/ui/frm_program_guide.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "base/messages.h"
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
#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/operations/ui/address_edit_keys.h"
#include "fusebay/operations/ui/dialog_parts.h"
#include "fusebay/projects/ui/form_option_controls.h"
#include "fusebay/controls/ui/form_parts.h"

namespace fb {
namespace {

// Not the window size itself: the page stack takes its minimum from these, 508 - 140 = 368 wide
// and 323 - 100 = 223 high, and the layout grows the window around it.
constexpr int kGuideWidth = 508;
constexpr int kGuideHeight = 323;

// The memory engine with the loop's view of it.
class MemoryGuideEngine final : public IGuideEngine {
 public:
  MemoryGuideEngine(AppContext& app, std::unique_ptr<CProgramModule> module, IOperationLog& log)
      : module_(std::move(module)), run_(app, *module_, log) {}
  void SetSettings(const ProgramSettings& settings) override { run_.SetSettings(settings); }
  ErrorCode BatchRefusal() override { return run_.BatchRefusal(); }
  ErrorCode RunChip(std::uint64_t chipNumber, std::string& detail) override {
    return run_.RunChip(chipNumber, detail);
  }

 private:
  // Declared before run_, because members are initialised in declaration order and run_ is built
  // from *module_. Destruction goes the other way, so run_ is gone before the module it refers to.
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
  // Ten pins on each side: y runs 50, 62, ... 158, and the next value, 170, is past the body's
  // lower edge at 160.
  for (int y = 50; y < 160; y += 12) {
    g.drawLine(22, y, 30, y);
    g.drawLine(80, y, 88, y);
  }
  return p;
}

}  // namespace

// Needs a non-null host.chip, since the offered operations are worked out from it in the
// initialiser list and kept for the wizard's life. BuildControls must come first in the body:
// SetSoundSwitch and FormCreate both use the widgets it makes.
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
  SetSoundSwitch(ui_.ckbSound, ui_.ImageBeep);
  FormCreate();
}

// Covers a wizard deleted without having been closed. After an ordinary close the pointers are
// already null, so going through FormClose a second time tears nothing down twice.
TfrmProgramGuide::~TfrmProgramGuide() { FormClose(); }

// --- the form --------------------------------------------------------------------------------------

void TfrmProgramGuide::BuildControls() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 8);
  // Grows with its captions (English ones are half as wide again), never below its own size.
  root->setSizeConstraint(QLayout::SetMinimumSize);
  auto* title = new QFrame(this);
  title->setObjectName("pnlTop");
  // Without this the label frame would not paint its own background and the white palette below
  // would have no effect.
  title->setAutoFillBackground(true);
  QPalette white = title->palette();
  white.setColor(QPalette::Window, Qt::white);
  title->setPalette(white);
  auto* titleLayout = new QVBoxLayout(title);
  QFont bold = font();
  bold.setBold(true);
  ui_.lblTop = NamedLabel(title, "lblTop");
  ui_.lblBottom = NamedLabel(title, "lblBottom");
  for (QLabel* l : {ui_.lblTop, ui_.lblBottom}) {
    l->setFont(bold);
    titleLayout->addWidget(l);
  }
  ui_.lblBottom->setIndent(20);
  root->addWidget(title);

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(8, 4, 8, 4);
  root->addLayout(middle, 1);
  ui_.imgLeft = new QLabel(this);
  ui_.imgLeft->setObjectName("imgLeft");
  ui_.imgLeft->setPixmap(LeftPicture());
  ui_.imgLeft->setFixedWidth(110);
  // Takes turns with imgLeft in the same place; both are 110 wide, so the pages do not shift when
  // GoTo swaps them.
  ui_.PinsConnected = new TPinsConnected(this);
  ui_.PinsConnected->setObjectName("PinsConnected");
  ui_.PinsConnected->setFixedWidth(110);
  ui_.PinsConnected->hide();
  middle->addWidget(ui_.imgLeft);
  middle->addWidget(ui_.PinsConnected);

  ui_.PageControl = new QStackedWidget(this);
  ui_.PageControl->setObjectName("PageControl");
  ui_.PageControl->setMinimumSize(kGuideWidth - 140, kGuideHeight - 100);
  ui_.shtProgramContent = BuildContentPage();
  ui_.shtAutoOperation = BuildAutoPage();
  ui_.shtManualOperation = BuildManualPage();
  ui_.shtSetting = BuildSettingPage();
  ui_.shtBgnProgram = BuildBatchPage();
  // The order of adding is the page number used throughout: 0 content, 1 automatic operations, 2
  // manual operations, 3 settings, 4 batch. GoTo, BtnNextClick and BtnPrevClick rely on these
  // numbers, so a page inserted here means changing them too.
  for (QWidget* page : {ui_.shtProgramContent, ui_.shtAutoOperation, ui_.shtManualOperation, ui_.shtSetting, ui_.shtBgnProgram})
    ui_.PageControl->addWidget(page);
  middle->addWidget(ui_.PageControl, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(8, 0, 8, 0);
  buttons->addStretch(1);
  auto button = [this, buttons](const char* name, const char* caption) {
    auto* b = new QPushButton(tr(caption), this);
    b->setObjectName(name);
    // Push buttons in a dialog are auto-default otherwise, and Enter in one of the edits would
    // press one of them.
    b->setAutoDefault(false);
    b->setMinimumSize(90, 26);
    // The buttons share the row with the space before them, so a longer caption has room.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(b, 1);
    return b;
  };
  ui_.BtnPrev = button("BtnPrev", "< 上一步(&P)");
  ui_.BtnNext = button("BtnNext", "下一步(&N) >");
  ui_.BtnClose = button("BtnClose", "退 出(&E)");
  root->addLayout(buttons);
  connect(ui_.BtnPrev, &QPushButton::clicked, this, &TfrmProgramGuide::BtnPrevClick);
  connect(ui_.BtnNext, &QPushButton::clicked, this, &TfrmProgramGuide::BtnNextClick);
  connect(ui_.BtnClose, &QPushButton::clicked, this, &TfrmProgramGuide::BtnCloseClick);

  // Out of every layout; the picture on the batch page toggles it.
  ui_.ckbSound = NewSoundBox();
}

// The page is created without a parent, like the four others; the stacked widget becomes its owner
// when BuildControls adds it.
QWidget* TfrmProgramGuide::BuildContentPage() {
  auto* page = new QWidget;
  page->setObjectName("shtProgramContent");
  auto* layout = new QVBoxLayout(page);
  ui_.GroupBox2 = new QGroupBox(tr("编程内容"), page);
  ui_.GroupBox2->setObjectName("GroupBox2");
  auto* grid = new QGridLayout(ui_.GroupBox2);
  ui_.ckbCode = new QCheckBox(ui_.GroupBox2);
  ui_.ckbCode->setObjectName("ckbCode");
  ui_.ckbCode->setChecked(true);
  ui_.edBgnAdr = new QLineEdit(ui_.GroupBox2);
  ui_.edBgnAdr->setObjectName("edBgnAdr");
  ui_.edEndAdr = new QLineEdit(ui_.GroupBox2);
  ui_.edEndAdr->setObjectName("edEndAdr");
  for (QLineEdit* e : {ui_.edBgnAdr, ui_.edEndAdr}) {
    // Eight characters are enough for a 32-bit address in hexadecimal, up to FFFFFFFF.
    e->setMaxLength(8);
    e->installEventFilter(this);
  }
  grid->addWidget(ui_.ckbCode, 0, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("0x"), ui_.GroupBox2), 1, 0);
  grid->addWidget(ui_.edBgnAdr, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("- 0x"), ui_.GroupBox2), 1, 2);
  grid->addWidget(ui_.edEndAdr, 1, 3);
  // Pointers to the fields, so that the loop can both create the boxes and store them under their
  // names.
  QCheckBox** parameters[] = {&ui_.ckbParameter1, &ui_.ckbParameter2, &ui_.ckbParameter3, &ui_.ckbParameter4};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QCheckBox(ui_.GroupBox2);
    b->setObjectName(QStringLiteral("ckbParameter%1").arg(i + 1));
    b->setChecked(true);
    // Tag 0 and hidden is the state of a box without a meaning; BuildParameterBoxes gives a
    // caption and a tag to those the chip uses, and FormCreate reuses the first for PLDs.
    b->setProperty("Tag", 0);
    b->hide();
    grid->addWidget(b, 2 + i, 0, 1, 4);
    *parameters[i] = b;
  }
  layout->addWidget(ui_.GroupBox2);
  ui_.ckbINC = new QCheckBox(tr("芯片编号自增"), page);
  ui_.ckbINC->setObjectName("ckbINC");
  layout->addWidget(ui_.ckbINC);
  layout->addStretch();
  // Connected to clicked, not toggled, here and for the other boxes: clicked comes only from the
  // user, so a setChecked in the code never runs a handler. The handlers count on that when they
  // untick a box themselves.
  connect(ui_.ckbCode, &QCheckBox::clicked, this, &TfrmProgramGuide::ckbCodeClick);
  connect(ui_.ckbINC, &QCheckBox::clicked, this, &TfrmProgramGuide::ckbINCClick);
  return page;
}

QWidget* TfrmProgramGuide::BuildAutoPage() {
  auto* page = new QWidget;
  page->setObjectName("shtAutoOperation");
  page->setProperty("Hint", QStringLiteral("Auto"));
  auto* layout = new QVBoxLayout(page);
  // The editor makes the controls of this page and of the manual one, and later supplies the list
  // of either, so both pages must be built before LayoutOperationPages is called.
  layout->addWidget(editor_.BuildBoxes(*page), 1);
  ui_.ckbManual = new QCheckBox(tr("切换为手工设置模式"), page);
  ui_.ckbManual->setObjectName("ckbManual");
  layout->addWidget(ui_.ckbManual);
  connect(ui_.ckbManual, &QCheckBox::clicked, this, &TfrmProgramGuide::ckbManualClick);
  return page;
}

QWidget* TfrmProgramGuide::BuildManualPage() {
  auto* page = new QWidget;
  page->setObjectName("shtManualOperation");
  page->setProperty("Hint", QStringLiteral("Manual"));
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(editor_.BuildLists(*page), 1);
  ui_.ckbAuto = new QCheckBox(tr("切换为智能设置模式"), page);
  ui_.ckbAuto->setObjectName("ckbAuto");
  // Starts ticked to match ckbManual, which starts clear: the two boxes are opposite views of one
  // choice, and the click handlers keep them so.
  ui_.ckbAuto->setChecked(true);
  layout->addWidget(ui_.ckbAuto);
  connect(ui_.ckbAuto, &QCheckBox::clicked, this, &TfrmProgramGuide::ckbAutoClick);
  return page;
}

QWidget* TfrmProgramGuide::BuildSettingPage() {
  auto* page = new QWidget;
  page->setObjectName("shtSetting");
  auto* layout = new QVBoxLayout(page);
  QFont italic = font();
  italic.setItalic(true);
  // An edit that begins with the word for "no limit" in italics. The event filter clears the word
  // on entry, puts it back if the edit is left empty and lets only digits be typed.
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
  ui_.edWillProgrammed = edit(counts, "edWillProgrammed");
  ui_.edMaxFailedTimes = edit(counts, "edMaxFailedTimes");
  // A count of chips already done has no "no limit" state, so this edit starts at 0 and
  // ReadSettings does not accept the word in it.
  ui_.edProgrammed = new QLineEdit(QStringLiteral("0"), counts);
  ui_.edProgrammed->setObjectName("edProgrammed");
  ui_.edProgrammed->setMaxLength(12);
  ui_.edProgrammed->installEventFilter(this);
  // Each edit's labels are its buddies: a refused number is told by the edit's name.
  auto label = [](const QString& text, QWidget* parent, QLineEdit* edit) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(edit);
    return l;
  };
  grid->addWidget(label(tr("预期编程芯片数:"), counts, ui_.edWillProgrammed), 0, 0);
  grid->addWidget(ui_.edWillProgrammed, 0, 1);
  grid->addWidget(label(tr("最大失败次数:"), counts, ui_.edMaxFailedTimes), 1, 0);
  grid->addWidget(ui_.edMaxFailedTimes, 1, 1);
  grid->addWidget(label(tr("已编程芯片数:"), counts, ui_.edProgrammed), 2, 0);
  grid->addWidget(ui_.edProgrammed, 2, 1);
  layout->addWidget(counts);

  auto* limits = new QGroupBox(tr("当成功编程某片芯片后"), page);
  limits->setObjectName("GroupBox4");
  auto* lg = new QGridLayout(limits);
  ui_.edPushOutLimited = edit(limits, "edPushOutLimited");
  ui_.edPushInOKLimited = edit(limits, "edPushInOKLimited");
  lg->addWidget(label(tr("在"), limits, ui_.edPushOutLimited), 0, 0);
  lg->addWidget(ui_.edPushOutLimited, 0, 1);
  lg->addWidget(label(tr("秒种内，取出该芯片"), limits, ui_.edPushOutLimited), 0, 2);
  lg->addWidget(label(tr("在"), limits, ui_.edPushInOKLimited), 1, 0);
  lg->addWidget(ui_.edPushInOKLimited, 1, 1);
  lg->addWidget(label(tr("秒钟内，使下一片芯片接触良好<放入后计时>"), limits, ui_.edPushInOKLimited), 1, 2);
  layout->addWidget(limits);

  auto* brisk = new QHBoxLayout;
  brisk->addWidget(new QLabel(tr("检测芯片插入时的灵敏度:"), page));
  ui_.cmbBrisk = new QComboBox(page);
  ui_.cmbBrisk->setObjectName("cmbBrisk");
  // The index of the chosen entry is passed on as the sensitivity, from 0 for the fastest to 3 for
  // the slowest, so the order of the entries must not change.
  ui_.cmbBrisk->addItems({tr("超快"), tr("快速"), tr("一般"), tr("慢速")});
  ui_.cmbBrisk->setCurrentIndex(kDefaultSensitivity);
  brisk->addWidget(ui_.cmbBrisk);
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
  ui_.pnlBatch = new QFrame(page);
  ui_.pnlBatch->setObjectName("pnlBatch");
  auto* panel = new QVBoxLayout(ui_.pnlBatch);
  panel->setContentsMargins(0, 0, 0, 0);
  // The memo serves twice: as the engine's log, handed over in FormShow, and as the loop's own log
  // through Log(). The progress bar below is shared in the same way.
  ui_.LineMemo = new TLineMemo(ui_.pnlBatch);
  ui_.LineMemo->setObjectName("LineMemo");
  QFont memoFont(SubstituteFace(QStringLiteral("Courier New")));
  memoFont.setPixelSize(13);
  ui_.LineMemo->setFont(memoFont);
  ui_.LineMemo->SetLineColor(clMaroon);
  ui_.LineMemo->SetBackColor(clWhite);
  panel->addWidget(ui_.LineMemo, 1);
  auto* labels = new QHBoxLayout;
  ui_.lblProgrammed = NamedLabel(ui_.pnlBatch, "lblProgrammed", tr("已编程芯片:"));
  ui_.lblFailed = NamedLabel(ui_.pnlBatch, "lblFailed", tr("失败次数: 0"));
  ui_.lblProgress = NamedLabel(ui_.pnlBatch, "lblProgress", tr("工作进度:"));
  for (QLabel* l : {ui_.lblProgrammed, ui_.lblFailed, ui_.lblProgress}) labels->addWidget(l, 1);
  panel->addLayout(labels);
  auto* bottom = new QHBoxLayout;
  ui_.ProgressBar = NewProgressBar(ui_.pnlBatch);
  ui_.ProgressBar->setFixedHeight(20);
  ui_.ImageBeep = NewSoundPicture(ui_.pnlBatch);
  bottom->addWidget(ui_.ProgressBar, 1);
  bottom->addWidget(ui_.ImageBeep);
  panel->addLayout(bottom);
  layout->addWidget(ui_.pnlBatch);
  return page;
}

// --- creation and showing ----------------------------------------------------------------------

bool TfrmProgramGuide::Pld() const { return host_.chip->Rules.Pld(); }

// Fills the controls for the current chip. The general range and parameter boxes are set first and
// the PLD branch then overrides them; the other way round the PLD texts would be lost.
void TfrmProgramGuide::FormCreate() {
  const CBasicInfo& chip = *host_.chip;
  // Four titles and hints for five pages, as both operation pages use the second; GoTo does the
  // mapping.
  const MsgId titles[] = {S_SetProgramRange, S_SetOperation, S_OtherSetting, S_BatchProgram};
  const MsgId hints[] = {S_BP_First, S_BP_Second, S_BP_Third, S_BP_Fourth};
  for (int i = 0; i < 4; ++i) {
    titles_[i] = Q(Msg(titles[i]));
    hints_[i] = Q(Msg(hints[i]));
  }
  // With NoRetry the start address stays as the zone gives it. ckbCodeClick repeats the condition,
  // or ticking the box again would enable the edit.
  if (chip.NoRetry) ui_.edBgnAdr->setEnabled(false);
  KeepSoundBoxOutOfView(*ui_.ckbSound);
  ui_.cmbBrisk->setCurrentIndex(kDefaultSensitivity);
  ShowContentRange();
  BuildParameterBoxes();
  // A PLD is programmed as a whole: the range spans zones 0 and 1 and cannot be edited, there is
  // no serial number, and the first parameter box becomes the encryption choice. Boxes that are
  // hidden here are unticked as well, because StartBatch passes them on whether they are visible
  // or not.
  if (Pld()) {
    ui_.edBgnAdr->setText(QStringLiteral("0000"));
    ui_.edEndAdr->setText(QString::number(chip.Zone[0].Size + chip.Zone[1].Size - 1));
    ui_.edBgnAdr->setEnabled(false);
    ui_.edEndAdr->setEnabled(false);
    ui_.ckbINC->setChecked(false);
    ui_.ckbINC->hide();
    ui_.ckbParameter1->setText(Q(Msg(S_EncryptChip)));
    ui_.ckbParameter1->show();
    for (QCheckBox* b : {ui_.ckbParameter2, ui_.ckbParameter3, ui_.ckbParameter4}) {
      b->setChecked(false);
      b->hide();
    }
  }
  // Laid out now too, so that the boxes of operations the chip lacks are hidden, and unticked,
  // when the wizard is shown.
  LayoutOperationPages();
  GoTo(0);
}

// Offers all of zone 0 as the starting range, under that zone's name; for PLDs FormCreate replaces
// the addresses afterwards.
void TfrmProgramGuide::ShowContentRange() {
  const tgZoneInfo& zone = host_.chip->Zone[0];
  ui_.ckbCode->setText(Q(ZoneName(zone.Name)));
  ui_.edBgnAdr->setText(QHex8(zone.Begin));
  ui_.edEndAdr->setText(QHex8(zone.End));
}

void TfrmProgramGuide::BuildParameterBoxes() {
  // Unlike the program dialog, zone 1 is offered for NAND flash too, and no item starts unticked.
  const ContentBoxLayout layout =
      LayoutContentBoxes(*host_.chip, true, host_.configItems ? host_.configItems() : std::vector<ConfigParameterItem>{});
  // Same order as layout.parameters, and as many entries as kParameterBoxCount, which bounds the
  // loop.
  QCheckBox* boxes[] = {ui_.ckbParameter1, ui_.ckbParameter2, ui_.ckbParameter3, ui_.ckbParameter4};
  for (int i = 0; i < kParameterBoxCount; ++i) {
    const auto at = static_cast<std::size_t>(i);
    QCheckBox* b = boxes[i];
    const TContentBox& box = layout.parameters[at];
    // Done before the test for shown, so a configuration item's box carries its hint even when the
    // layout keeps it hidden.
    if (layout.item[at]) {
      b->setProperty("Hint", Q(box.Hint));
      b->setToolTip(Q(box.Hint));
    }
    b->setVisible(layout.shown[at]);
    // A box that is not shown keeps the empty caption and Tag 0 it was built with.
    if (!layout.shown[at]) continue;
    b->setText(Q(box.Caption));
    b->setProperty("Tag", box.Tag);
  }
  // The boxes are limited in number; when the chip has more configuration items than fit, the user
  // is told so instead of items silently missing.
  if (layout.overflow)
    host_.app->prompt->Ask(Msg(S_Hint), Txt(T_TooManyConfigItems), PromptButtons::Ok, PromptIcon::Information);
}

void TfrmProgramGuide::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored, and must not set the form up again. The test of machine_ likewise keeps a second
  // show from replacing a loop that already exists.
  if (!event->spontaneous() && !machine_) FormShow();
}

void TfrmProgramGuide::FormShow() {
  AppContext& app = *host_.app;
  const CBasicInfo& chip = *host_.chip;
  // "No limit" remembered (or saved in a project) in the other language reads in this one.
  for (QLineEdit* e : {ui_.edWillProgrammed, ui_.edMaxFailedTimes, ui_.edPushInOKLimited, ui_.edPushOutLimited}) {
    if (!IsUnlimitedText(e->text().toStdString())) continue;
    e->setText(Q(Msg(S_Unlimited)));
    QFont f = e->font();
    f.setItalic(true);
    e->setFont(f);
  }
  GoTo(0);
  // Page by page: a box is hidden when its own page hides it, not because the page is not shown.
  for (int i = 0; i < ui_.PageControl->count(); ++i) ResetHiddenCheckBoxes(*ui_.PageControl->widget(i));
  ShowBeepImage();
  LayoutOperationPages();

  // Memory chips get the engine built here, while PLDs depend on the factory given to the
  // constructor. With neither, engine_ and machine_ stay null: the pages still work, but
  // BtnNextClick refuses to start.
  if (!Pld()) {
    ProgramModuleLinks links{.app = app,
                             .comm = *host_.comm,
                             .buffer = *host_.buffer,
                             .host = *app.host,
                             .hintBar = nullptr,
                             .progressBar = ui_.ProgressBar,
                             .logMemo = ui_.LineMemo,
                             .mode = 1,
                             .serialNumbers = host_.serialNumbers,
                             .lpc900 = host_.lpc900};
    engine_ = std::make_unique<MemoryGuideEngine>(app, std::make_unique<CProgramModule>(links), *ui_.LineMemo);
  } else if (otherEngine_) {
    engine_ = otherEngine_({*ui_.ProgressBar, *ui_.LineMemo});
  }
  if (engine_) {
    // The machine holds references to the engine and to this window as its view, and the worker
    // one to the machine, which fixes the order of creation here and of destruction in FormClose.
    machine_ = std::make_unique<CGuideRun>(GuideRunLinks{app, *host_.comm, *engine_, *this});
    // The worker passes each call to this function, which queues it to the window. It therefore
    // runs in the thread that owns the widgets, from the event loop, and always inside RunPosted.
    worker_ = std::make_unique<CGuideWorker>(*machine_, *app.clock, [this](std::function<void()> call) {
      QMetaObject::invokeMethod(this, [this, call = std::move(call)] { RunPosted(call); }, Qt::QueuedConnection);
    });
    worker_->Start();
  }
  ui_.LineMemo->AppendAString(Msg(S_PressBgnProgram), clBlack, false);
  ui_.PinsConnected->SetPinsPos(chip.SocketPins, chip.PinCount, chip.PinOffset, chip.PinSideSwap);
  // Protect mode freezes the four setup pages but not the batch page. The buttons belong to the
  // window rather than to a page, so the operator can still go through and start the batch with
  // the settings as they are.
  if (app.state->ProjectState.ProtectMode)
    for (QWidget* page : {ui_.shtProgramContent, ui_.shtAutoOperation, ui_.shtManualOperation, ui_.shtSetting}) page->setEnabled(false);
  ui_.BtnNext->setFocus();
  // Disables the whole content group, range and parameter boxes alike; their ticks are kept and
  // still go into the batch.
  if (chip.Rules.MotorolaMcu()) ui_.GroupBox2->setEnabled(false);
  if (chip.Rules.Has(ChipRule::Hcs301)) {
    ui_.ckbCode->setChecked(false);
    ui_.ckbCode->setEnabled(false);
  }
}

// Reads the erase option and the operation list from the main state at every call, so a change
// made between creating and showing the wizard is picked up by the second call.
void TfrmProgramGuide::LayoutOperationPages() {
  editor_.Show(OfferedOperations(offered_, host_.app->state->ChipOptions.EraseBeforeID, ProgramPlace::AfterUnProtect),
               host_.app->state->OperationList);
}

// --- pages -----------------------------------------------------------------------------------------

int TfrmProgramGuide::Page() const { return ui_.PageControl->currentIndex(); }

void TfrmProgramGuide::GoTo(int page) {
  ui_.PageControl->setCurrentIndex(page);
  // Pages 1 and 2 share a heading, so the later ones move down by one: pages 0, 1, 2, 3, 4 use
  // headings 0, 1, 1, 2, 3.
  const int k = page > 1 ? page - 1 : page;
  ui_.lblTop->setText(titles_[k]);
  ui_.lblBottom->setText(hints_[k]);
  ui_.BtnPrev->setVisible(page != 0);
  const bool last = page == kLastPage;
  ui_.imgLeft->setVisible(!last);
  ui_.PinsConnected->setVisible(last);
  // The text can have been changed from outside the key filter, so the italics are set again from
  // what the edit holds: slanted for the "no limit" word, upright for a number.
  if (page == 3) {
    const QString unlimited = Q(Msg(S_Unlimited));
    for (QLineEdit* e : {ui_.edWillProgrammed, ui_.edMaxFailedTimes}) {
      QFont f = e->font();
      f.setItalic(e->text() == unlimited);
      e->setFont(f);
    }
  }
}

// Moves on through the pages, and on the last one starts or stops the batch.
void TfrmProgramGuide::BtnNextClick() {
  const int page = Page();
  if (page < kLastPage) {
    EroTimer.Stop();
    int next = page + 1;
    // Only one of the two operation pages is visited. From page 0 the tick in ckbManual selects 2
    // or 1, and from either of them the way leads to 3.
    if (page == 0) next = ui_.ckbManual->isChecked() ? 2 : 1;
    if (page == 1 || page == 2) next = 3;
    // Counts the loop cannot hold keep the operator on the settings page.
    if (next == kLastPage && !ReadSettings()) return;
    GoTo(next);
    if (next == kLastPage) ui_.BtnNext->setText(Q(Msg(S_ButtonBgn)));
    return;
  }
  // The button's caption is the state: the start text means that no batch runs. Whoever ends a
  // batch, be it this method or BatchEnded, must put that text back, or the next press would be
  // taken for a stop.
  if (ui_.BtnNext->text() == Q(Msg(S_ButtonBgn))) {
    // A handler of the loop may still be at work while the window takes clicks; a new batch has to
    // wait until it has returned.
    if (!machine_ || machine_->InHandler()) return;
    // Set before the start, so that a BatchEnded arriving during StartBatch has the last word on
    // the caption.
    ui_.BtnNext->setText(Q(Msg(S_ButtonEnd)));
    // Neither result is looked at: a failure to open or resynchronise does not hold back the
    // start.
    static_cast<void>(host_.comm->OpenProgrammer());
    static_cast<void>(host_.comm->Resync());
    StartBatch();
  } else {
    ui_.BtnNext->setText(Q(Msg(S_ButtonBgn)));
    StopBatch();
  }
}

// Builds the name shown for a refused number from the labels whose buddy is the edit. The push-out
// limit has one label on each side and gives "在 … 秒种内，取出该芯片"; a single label such as "最大失败次数:"
// just loses its colon, ASCII or full-width.
QString TfrmProgramGuide::FieldName(const QLineEdit& edit) const {
  // The edit's labels in their order on the line, the edit between them.
  std::vector<const QLabel*> labels;
  for (const QLabel* l : findChildren<QLabel*>())
    if (l->buddy() == &edit) labels.push_back(l);
  // findChildren does not promise an order on the line, so position decides. The x values are
  // comparable because the labels of one edit sit in the same group box.
  std::sort(labels.begin(), labels.end(), [](const QLabel* a, const QLabel* b) { return a->x() < b->x(); });
  QString name;
  for (const QLabel* l : labels) {
    if (!name.isEmpty()) name += QStringLiteral(" … ");
    name += l->text().trimmed();
  }
  while (name.endsWith(u':') || name.endsWith(QChar(0xFF1A))) name.chop(1);
  return name;
}

// Parses the settings page and gives the result to the loop. It is all or nothing: the first field
// refused gets a message and the focus, and the loop keeps its earlier settings.
bool TfrmProgramGuide::ReadSettings() {
  GuideSettings s;
  std::optional<std::uint32_t> expected, maxFailed, before, pushIn, pushOut;
  // Ties each edit to the variable it fills and to whether "no limit" is acceptable. The order of
  // the rows is the order in which faulty fields are reported.
  const struct {
    QLineEdit* edit;
    bool unlimitedAllowed;
    std::optional<std::uint32_t>& value;
  } fields[] = {{ui_.edWillProgrammed, true, expected},
                {ui_.edMaxFailedTimes, true, maxFailed},
                {ui_.edProgrammed, false, before},
                {ui_.edPushOutLimited, true, pushOut},
                {ui_.edPushInOKLimited, true, pushIn}};
  for (const auto& f : fields) {
    if (ParseGuideCount(f.edit->text().toStdString(), f.unlimitedAllowed, f.value)) continue;
    host_.app->prompt->Ask(Msg(S_Hint), Txt(T_GuideCountTooLarge, {FieldName(*f.edit).toStdString()}),
                           PromptButtons::Ok, PromptIcon::Information);
    f.edit->setFocus();
    f.edit->selectAll();
    return false;
  }
  // For the three counts a field without a number is the same as 0.
  s.expected = expected.value_or(0);
  s.maxFailed = maxFailed.value_or(0);
  s.programmedBefore = before.value_or(0);
  // For the two times, 0 seconds and no limit must differ, so no limit becomes -1: an entry of 5
  // gives 5, 0 gives 0, and the "no limit" word gives -1. The 64-bit type holds every 32-bit entry
  // beside that -1.
  s.pushInLimitS = pushIn ? static_cast<std::int64_t>(*pushIn) : -1;
  s.pushOutLimitS = pushOut ? static_cast<std::int64_t>(*pushOut) : -1;
  s.sensitivity = ui_.cmbBrisk->currentIndex();
  // Without a machine there is nothing to set, yet the answer is still true and the batch page can
  // be opened.
  if (machine_) machine_->ApplySettings(s);
  return true;
}

// The way back mirrors BtnNextClick: both operation pages return to 0, and page 3 returns to the
// one that ckbManual selects.
void TfrmProgramGuide::BtnPrevClick() {
  EroTimer.Stop();
  const int page = Page();
  if (page == 0) return;
  int prev = page - 1;
  if (page == 1 || page == 2) prev = 0;
  if (page == 3) prev = ui_.ckbManual->isChecked() ? 2 : 1;
  GoTo(prev);
  // Coming from the batch page the button still says start; it has to read "next" again on the
  // pages before it.
  ui_.BtnNext->setText(Q(Msg(S_ButtonNext)));
}

// --- the batch -------------------------------------------------------------------------------------

OperationCodes TfrmProgramGuide::ComposeList() const {
  // The tick in ckbManual alone decides which editor list counts, whichever page is open. The
  // erase option affects only the automatic list.
  return ui_.ckbManual->isChecked() ? editor_.ManualList() : editor_.AutoList(host_.app->state->ChipOptions.EraseBeforeID);
}

// Takes a snapshot of list and content for the whole batch; ticks changed later count from the
// next start.
void TfrmProgramGuide::StartBatch() {
  MainState& state = *host_.app->state;
  // Stored in the main state as well, in both lists, so programming outside the wizard continues
  // with the same operations.
  state.OperationList = ComposeList();
  state.BatchOperationList = state.OperationList;
  ProgramSettings content = ProgramSettingsOf(
      {ui_.ckbCode, {ui_.ckbParameter1, ui_.ckbParameter2, ui_.ckbParameter3, ui_.ckbParameter4}, ui_.ckbINC, ui_.ckbSound},
      ui_.edBgnAdr->text().toStdString(), ui_.edEndAdr->text().toStdString());
  content.Operations = state.OperationList;
  // Must precede the machine's start: BatchEnded enables the button, and if the batch ended within
  // StartBatch, disabling it afterwards would leave it off.
  ui_.BtnPrev->setEnabled(false);
  machine_->StartBatch(content);
}

void TfrmProgramGuide::StopBatch() {
  if (machine_) machine_->StopBatch();
  ui_.BtnPrev->setEnabled(true);
}

// Runs one call of the worker in the window's thread and then does what has to wait until a
// handler is finished.
void TfrmProgramGuide::RunPosted(const std::function<void()>& call) {
  // Noted before the call, because only a change from running to not running means that this very
  // call ended the batch. While the batch goes on, queued input is left alone.
  const bool batch = machine_ && machine_->Running();
  call();
  // Between chips the window takes input as it comes; what waited through the handler that ended
  // the batch must not press the Start it gives back.
  if (batch && machine_ && !machine_->Running()) DropQueuedUserInput();
  // machine_ is tested afresh, as FormClose sets it to null. The base class hears of the end only
  // when no handler is active, the same condition that RunInProgress reports.
  if (machine_ && !machine_->InHandler()) RunEnded();
}

// --- the loop's view -------------------------------------------------------------------------------

IOperationLog& TfrmProgramGuide::Log() { return *ui_.LineMemo; }
IProgress& TfrmProgramGuide::Progress() { return *ui_.ProgressBar; }
void TfrmProgramGuide::SetProgrammedText(const std::string& text) { ui_.lblProgrammed->setText(Q(text)); }
void TfrmProgramGuide::SetFailedText(const std::string& text) { ui_.lblFailed->setText(Q(text)); }
void TfrmProgramGuide::SetProgressText(const std::string& text) { ui_.lblProgress->setText(Q(text)); }
// Called by the loop when the batch ends by itself; it gives back the two buttons just as stopping
// by hand does.
void TfrmProgramGuide::BatchEnded() {
  ui_.BtnNext->setText(Q(Msg(S_ButtonBgn)));
  ui_.BtnPrev->setEnabled(true);
}
void TfrmProgramGuide::ShowPins(const std::array<int, 48>& states) {
  // Keeps the span within the 48 states delivered: a 40-pin socket shows 40, a larger one 48, and
  // a negative count none.
  const int n = std::clamp(host_.chip->SocketPins, 0, static_cast<int>(states.size()));
  ui_.PinsConnected->SetDisplayBuff(n, std::span<const int>(states.data(), static_cast<std::size_t>(n)));
}
// The alarm uses the dialog's EroTimer, which is also stopped by changing pages and by closing, so
// it does not go on after the operator has reacted.
void TfrmProgramGuide::StartAlarm(int ms) { EroTimer.Start(ms); }
void TfrmProgramGuide::StopAlarm() { EroTimer.Stop(); }
bool TfrmProgramGuide::SoundOn() const { return ui_.ckbSound->isChecked(); }

// --- closing -------------------------------------------------------------------------------------

void TfrmProgramGuide::BtnCloseClick() {
  // The link is cancelled before the dialog is asked to close, so a run in progress is already
  // being broken off when reject() is handled.
  EroTimer.Stop();
  host_.comm->Cancel();
  reject();
}

void TfrmProgramGuide::FormClose() {
  // Left by any way (Exit, the close box, Escape): the list the ticks show is what later
  // programming and offline projects use. A wizard never shown leaves the list alone.
  if (isVisible()) {
    MainState& state = *host_.app->state;
    state.OperationList = ComposeList();
    state.BatchOperationList = state.OperationList;
  }
  // From here on the steps must also work for a wizard that was never shown, or was closed before,
  // where worker, machine and engine are null.
  EroTimer.Stop();
  // Joined before anything it reaches goes away.
  if (worker_) worker_->Stop();
  // Worker, then machine, then engine: each refers to the next, so none may outlive the one it
  // uses.
  worker_.reset();
  machine_.reset();
  engine_.reset();
  // Done on every way out, so the shared link is not left in silent mode for the dialogs that use
  // it next.
  if (host_.comm) host_.comm->SetSilentMode(false);
}

// True only while a handler of the loop is executing. A batch that is merely waiting between two
// chips does not count as a run in progress.
bool TfrmProgramGuide::RunInProgress() const { return machine_ && machine_->InHandler(); }

// The worker is stopped first so that it drives the loop no further, and only then does the base
// class cancel the operation under way. Nothing but FormShow starts a worker, so this is for
// leaving the wizard, not for pausing a batch.
void TfrmProgramGuide::CancelRun() {
  if (worker_) worker_->Stop();
  TOperationDialog::CancelRun();
}

// --- controls ------------------------------------------------------------------------------------

bool TfrmProgramGuide::eventFilter(QObject* watched, QEvent* event) {
  // The two address edits have their own key rules; a key dealt with there goes no further.
  if (event->type() == QEvent::KeyPress &&
      FilterRangeKey(*ui_.edBgnAdr, *ui_.edEndAdr, watched, *static_cast<QKeyEvent*>(event), *ui_.BtnNext))
    return true;
  // Four edits know the "no limit" word. edProgrammed shares only the digit filter below.
  const bool limit = watched == ui_.edWillProgrammed || watched == ui_.edMaxFailedTimes || watched == ui_.edPushInOKLimited ||
                     watched == ui_.edPushOutLimited;
  if (limit || watched == ui_.edProgrammed) {
    auto* edit = static_cast<QLineEdit*>(watched);
    // Clearing the word on entry lets the operator type a number straight away, and leaving the
    // edit empty brings it back. Neither returns true, so the edit still handles the focus change
    // itself.
    if (limit && event->type() == QEvent::FocusIn && IsUnlimitedText(edit->text().toStdString())) edit->clear();
    if (limit && event->type() == QEvent::FocusOut && edit->text().trimmed().isEmpty()) {
      edit->setText(Q(Msg(S_Unlimited)));
      QFont f = edit->font();
      f.setItalic(true);
      edit->setFont(f);
    }
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const QString text = key->text();
      // isDigit() also accepts digits of other scripts, such as the full-width ones of an input
      // method; the limit of 128 leaves only 0 to 9. A digit also ends the italics, as the edit
      // now holds a number.
      if (text.size() == 1 && text[0].isDigit() && text[0].unicode() < 128) {
        QFont f = edit->font();
        f.setItalic(false);
        edit->setFont(f);
        return false;
      }
      // Keys without text, such as the arrows, are needed to move in the edit and pass through, as
      // does Backspace.
      if (key->key() == Qt::Key_Backspace || text.isEmpty()) return false;
      return true;  // any other key is ignored
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmProgramGuide::ckbCodeClick() {
  const bool on = ui_.ckbCode->isChecked();
  // Ticking the box gives back the end address in any case, but the start address only if the chip
  // allows it to be changed.
  ui_.edBgnAdr->setEnabled(on && !host_.chip->NoRetry);
  ui_.edEndAdr->setEnabled(on);
}

void TfrmProgramGuide::ckbINCClick() {
  // This chip has a serial-number dialogue of its own and does not depend on the general settings
  // tested below.
  if (host_.chip->Rules.Has(ChipRule::Hcs301)) {
    // Every chip of the batch gets the counter's next number, as from the program dialog.
    Hcs301SerialBoxClicked(host_, *ui_.ckbINC, isVisible(), this);
    return;
  }
  // Only ticking needs the settings; unticking is always accepted. The box is cleared before the
  // message opens, so it already shows the true state behind it.
  if (!host_.app->state->SnSettings.Exist && ui_.ckbINC->isChecked()) {
    ui_.ckbINC->setChecked(false);
    host_.app->prompt->Ask(Msg(S_Hint), Msg(S_SetSNFirst), PromptButtons::Ok, PromptIcon::Information);
  }
}

// Ticking jumps to the manual page at once. Unticking stays on the current page and merely lays
// the operations out again.
void TfrmProgramGuide::ckbManualClick() {
  if (ui_.ckbManual->isChecked()) {
    GoTo(2);
    ui_.ckbAuto->setChecked(false);
  }
  LayoutOperationPages();
}

// Counterpart of ckbManualClick. Clearing ckbManual is what really switches the mode, since
// ComposeList and the page order look at that box alone.
void TfrmProgramGuide::ckbAutoClick() {
  if (ui_.ckbAuto->isChecked()) {
    GoTo(1);
    ui_.ckbManual->setChecked(false);
  }
}

// These three change the manual list in the editor; the result takes effect through ComposeList,
// at the next start or on closing.
void TfrmProgramGuide::BtnAddClick() { editor_.Add(); }

void TfrmProgramGuide::BtnDeleteClick() { editor_.Delete(); }

void TfrmProgramGuide::BtnClearClick() { editor_.Clear(); }

}  // namespace fb

#include "moc_frm_program_guide.cpp"
