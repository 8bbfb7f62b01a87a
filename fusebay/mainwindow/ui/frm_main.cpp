// The main window's construction: the form with its controls and layouts, the features, and the
// frame's small handlers.

#include "fusebay/mainwindow/ui/frm_main.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/clock.h"
#include "fusebay/common/ui/form_language.h"
#include "fusebay/controls/ui/explorer.h"
#include "fusebay/controls/ui/explorer_pictures.h"
#include "fusebay/controls/ui/form_parts.h"
#include "fusebay/controls/ui/screen_fit.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/chip_display.h"
#include "fusebay/mainwindow/ui/features/batch_programming.h"
#include "fusebay/mainwindow/ui/features/buffer_editing.h"
#include "fusebay/mainwindow/ui/features/buffer_tool_commands.h"
#include "fusebay/mainwindow/ui/features/chip_pane.h"
#include "fusebay/mainwindow/ui/features/chip_selection.h"
#include "fusebay/mainwindow/ui/features/chip_plugins.h"
#include "fusebay/mainwindow/ui/features/chip_test_commands.h"
#include "fusebay/mainwindow/ui/features/engineering_console.h"
#include "fusebay/mainwindow/ui/features/config_words.h"
#include "fusebay/mainwindow/ui/features/data_loading.h"
#include "fusebay/mainwindow/ui/features/explorer_pane.h"
#include "fusebay/mainwindow/ui/features/project_files.h"
#include "fusebay/mainwindow/ui/features/fuse_map_editing.h"
#include "fusebay/mainwindow/ui/features/link_binding.h"
#include "fusebay/mainwindow/ui/features/lpc900_tools.h"
#include "fusebay/mainwindow/ui/features/load_rules.h"
#include "fusebay/mainwindow/ui/features/memory_chip_dialogs.h"
#include "fusebay/mainwindow/ui/features/pld_dialogs.h"
#include "fusebay/mainwindow/ui/features/extern_data_command.h"
#include "fusebay/mainwindow/ui/features/offline_projects.h"
#include "fusebay/mainwindow/ui/features/programmer_sharing.h"
#include "fusebay/mainwindow/ui/features/operation_commands.h"
#include "fusebay/mainwindow/ui/features/production_run.h"
#include "fusebay/mainwindow/ui/features/save_commands.h"
#include "fusebay/mainwindow/ui/features/serial_number_commands.h"
#include "fusebay/mainwindow/ui/features/settings_keeping.h"
#include "fusebay/mainwindow/ui/features/small_dialog_commands.h"
#include "fusebay/mainwindow/ui/features/window_frame.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/mainwindow/ui/message_box_prompt.h"
#include "fusebay/mainwindow/ui/pictures.h"
#include "fusebay/mainwindow/ui/status_bar_ex.h"
#include "fusebay/projects/settings_files.h"
#include "fusebay/projects/ui/form_option_controls.h"

namespace fb {
namespace {

// The name matters beyond styling: BuildForm() fetches "pnlLeft" again with findChild(). The
// parent owns the frame, so the returned pointer must not be deleted.
QFrame* Panel(QWidget* parent, const char* name) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  return f;
}

// A flat command button with its picture; disabled until its command is bound.
QToolButton* CommandButton(QWidget* parent, const char* name, const char* caption, Picture picture, int iconSize,
                           Qt::ToolButtonStyle style) {
  // The parent owns the button. The object name has to stay unique in the window, since
  // BuildToolBar() finds "BtnOneTouch" by it when wiring its key.
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(QString::fromUtf8(caption));
  b->setIcon(QIcon(DrawPicture(picture, iconSize)));
  b->setIconSize(QSize(iconSize, iconSize));
  b->setToolButtonStyle(style);
  b->setAutoRaise(true);  // flat until the mouse is over it
  b->setEnabled(false);
  return b;
}

// The left pane and the chip display both take their sizes from here, so they agree. Without a
// primary screen the metrics are those of a screen 1024 wide.
ButtonMetrics MetricsForScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return MetricsForScreenWidth(screen ? screen->geometry().width() : 1024);
}

}  // namespace

// Builds the window in a fixed order: the form, then the context that points into it, the
// workspace on that context, the prompt, the features, and last FormCreate(). Each step uses what
// the earlier ones left: the workspace takes both editors, and the features take buttons, docks
// and the workspace by reference. The link is checked first; when the constructor throws, the
// destructor does not run, so neither does FormClose().
TfrmMain::TfrmMain(const MainWindowSetup& setup, QWidget* parent)
    : QMainWindow(parent),
      link_(setup.link),
      handover_(setup.handover),
      settingsFolder_(setup.settingsFolder.empty() ? ::fb::SettingsFolder() : setup.settingsFolder) {
  // TimerStatusTimer() uses link_ without a check, so a window without a link must not come into
  // being.
  if (!link_) throw std::invalid_argument("the main window needs a programmer link");
  // Has to be set before AddFeatures(), which passes it to the engineering console;
  // RevealEngineeringMenu() tests it later too.
  engineeringMode_ = setup.engineering;
  linkSettingsProblems_ = setup.linkSettingsProblems;
  // Before anything is built: the window and its features start with the language's texts.
  if (setup.english) (void)UseProgramLanguage(true);
  setObjectName("frmMain");
  // Child widgets inherit the window's font, and BuildForm() derives the bold label fonts from
  // what the labels have by then, so this comes first.
  QFont font(SubstituteFace(QString::fromUtf8("宋体")));
  font.setPixelSize(12);
  setFont(font);
  resize(1024, 720);
  BuildForm();

  // State and options are the same object here, so a change made through one pointer is seen
  // through the other. Two members of ctx_ follow later: prompt in SetPrompt(), and host once
  // AddFeatures() has made the link feature.
  ctx_.state = &state_;
  ctx_.options = &state_;
  ctx_.clock = setup.clock ? setup.clock : &SystemClock::Instance();
  // Points into the hex view, so BuildForm() must have run, and the zones live no longer than that
  // widget.
  ctx_.zones = &hexView_->Buffer();
  // Lets long work keep the window alive. Timers, clicks and repaints can run inside this call, so
  // the caller must expect state to have changed when it returns.
  ctx_.pump = [] { QCoreApplication::processEvents(); };
  ws_ = std::make_unique<MainWorkspace>(*this, ctx_, *hexView_, *fuseView_);
  messageBoxes_ = std::make_unique<MessageBoxPrompt>(*this, ws_->gui);
  // Null selects the window's own message boxes, so messageBoxes_ has to exist by now. The
  // features are added after this and find a prompt already in place.
  SetPrompt(nullptr);
  AddFeatures();
  // The handover is used just once, as an argument to OfflineProjects in AddFeatures(); the window
  // does not keep the pointer after that.
  handover_ = nullptr;
  ctx_.host = links_;
  FormCreate();
}

// FormClose() comes first because the features still exist then. The child widgets outlast this
// body, as Qt deletes them in the base destructor, so the features' references to buttons and
// docks hold until the features are gone.
TfrmMain::~TfrmMain() {
  FormClose();
  // The features go before the workspace they use, the last added first: a feature may hold on to
  // one added before it.
  while (!features_.empty()) features_.pop_back();
}

// Change events already arrive during construction, for instance from setFont(), when there is no
// workspace yet; the ws_ test covers that time. The base class gets the event in every case.
void TfrmMain::changeEvent(QEvent* event) {
  // Not while the features are going.
  if (event->type() == QEvent::LanguageChange && ws_ && !features_.empty()) {
    ws_->LanguageChanged();
    // Redraws the warning at once in the new language instead of waiting for the next tick. It is
    // left alone when no warning is running (a negative position) or while a backend problem
    // occupies the panel.
    if (marqueePos_ >= 0 && statusBar_->PanelCount() > 0 && !backendProblemShown_) ShowChipWarning();
  }
  QMainWindow::changeEvent(event);
}

// The workspace gets a reference and features_ gets the ownership. Moving the unique_ptr leaves
// the feature at the same address, so the workspace's reference stays good.
void TfrmMain::AddFeature(std::unique_ptr<MainFeature> feature) {
  ws_->AddFeature(*feature);
  features_.push_back(std::move(feature));
}

// Makes a feature with the workspace as its first constructor argument and the given ones after
// it. The returned pointer does not own the feature; it is valid until the destructor takes the
// feature off features_.
template <typename F, typename... Args>
F* TfrmMain::Add(Args&&... args) {
  auto feature = std::make_unique<F>(*ws_, std::forward<Args>(args)...);
  F* added = feature.get();
  AddFeature(std::move(feature));
  return added;
}

// The order is also one of construction: a feature takes references to those it works with, so
// they must be added before it. DataLoading, for example, needs the chip display, the buffer
// editing and the fuse map first. The destructor removes them in reverse for the same reason.
void TfrmMain::AddFeatures() {
  // Their order is the order they hear of a chip selection in.
  display_ = Add<ChipPane>(*ui_.pnlDrag2, MetricsForScreen());
  editing_ = Add<BufferEditing>(*statusBar_);
  fuseMap_ = Add<FuseMapEditing>(*display_);
  serialNumbers_ = Add<SerialNumberCommands>(*display_);
  loading_ = Add<DataLoading>(*display_, *editing_, *fuseMap_);
  Add<LoadRules>(*loading_);
  Add<SaveCommands>(*editing_);
  Add<BufferToolCommands>();
  operations_ = Add<OperationCommands>(
      *serialNumbers_, OperationButtons{*ui_.pnl1, *ui_.BtnSelect, *ui_.BtnConfig, *ui_.BtnBlank, *ui_.BtnRead,
                                        *ui_.BtnProgram, *ui_.BtnVerify, *ui_.BtnErase, *ui_.BtnTest, *ui_.BtnBatch,
                                        *ui_.BtnProtect, *ui_.BtnUnprotect});
  configWords_ = Add<ConfigWords>(*editing_, *operations_);
  memoryChips_ = Add<MemoryChipDialogs>(*operations_);
  Add<ProductionRun>(*operations_);
  // Kept in a local variable because PldDialogs, next, is the one other feature here that needs
  // it.
  BatchProgramming* batch = Add<BatchProgramming>(*operations_);
  Add<PldDialogs>(*operations_, *batch);
  sharing_ = Add<ProgrammerSharing>();
  offline_ = Add<OfflineProjects>(*sharing_, *operations_, handover_);
  // Offline projects and serial numbers are joined by these two callbacks rather than by
  // constructor arguments. The first passes a quantity and hands back what the serial numbers
  // answer; the second passes on whether the project was handed over.
  offline_->SetBuildingHandler(
      [this](std::uint32_t quantity) { return serialNumbers_->ReserveOfflineNumbers(quantity); });
  offline_->SetHandedOverHandler(
      [this](bool handedOver) { serialNumbers_->OfflineProjectHandedOver(handedOver); });
  externData_ = Add<ExternDataCommand>();
  chipTests_ = Add<ChipTestCommands>();
  engineering_ = Add<EngineeringConsole>(engineeringMode_);
  selection_ = Add<ChipSelection>(*display_);
  chipPlugins_ = Add<ChipPlugins>(*operations_, *selection_);
  links_ = Add<LinkBinding>(*selection_, LinkWidgets{*statusBar_, *ui_.imgStatus, *ui_.imgGreen, *ui_.imgRed, *ui_.lblP1, *ui_.lblP2});
  explorer_ = Add<ExplorerPane>(*configWords_, *ui_.Explorer1);
  // The same two docks go to the project files and to the window frame, so both act on the same
  // panes.
  const DockPanes panes{*ui_.pnlDrag, *ui_.pnlDrag2};
  projects_ = Add<ProjectFiles>(
      ProjectFilesDeps{*selection_, *display_, *editing_, *fuseMap_, *serialNumbers_, *explorer_, *loading_, panes});
  Add<Lpc900Tools>(*operations_, *configWords_, *links_, *explorer_);
  Add<SmallDialogCommands>(*display_, *selection_);
  frame_ = Add<WindowFrame>(*display_, *configWords_, *explorer_,
                            WindowFrameHost{[this] { RevealEngineeringMenu(); }, [this](bool again) { LayoutStatusBar(again); },
                                            panes, *ui_.hmenuDevice});
  // ChipSelection is made well before WindowFrame and cannot take it in its constructor, so the
  // way to rebuild the device menu is handed in afterwards.
  selection_->SetDeviceMenuRebuild([this] { frame_->menuRefreshDeviceClick(); });
  settings_ = Add<SettingsKeeping>(settingsFolder_);
  settings_->Watch([this] { return CurrentOptions(); });
  // A setting counts as the user's from the command that set it, even when set back later.
  ws_->commands.AfterEach([this] { settings_->Note(); });
  // The triggered signal comes from the user's choice and not from setChecked(), so setting the
  // check mark in code does not count as the user's doing here.
  connect(MenuItem("menuAutoUpdate"), &QAction::triggered, this, [this] { settings_->Note(); });
}

// --- the form ------------------------------------------------------------------------------------

void TfrmMain::BuildForm() {
  // The left pane is built without being returned, so it is looked up by name below and must exist
  // before that line. Adding it to the row moves it from the window to the central widget. The
  // editors have the stretch and take the width the pane leaves.
  BuildMenus();
  BuildToolBar();
  auto* central = new QWidget(this);
  central->setObjectName("pnlMain");
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  BuildLeftPane();
  row->addWidget(findChild<QFrame*>("pnlLeft"));
  row->addWidget(BuildEditors(), 1);
  setCentralWidget(central);
  BuildDocks();
  BuildStatusBar();
  BuildTimers();
}

void TfrmMain::BuildToolBar() {
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar");
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(24, 24));
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  addToolBar(Qt::TopToolBarArea, bar);
  // The minimum width gives short captions buttons of equal size, while longer ones may grow. The
  // buttons stay disabled, as CommandButton() leaves them.
  auto button = [bar](const char* name, const char* caption, Picture picture, const char* hint = nullptr) {
    QToolButton* b = CommandButton(bar, name, caption, picture, 24, Qt::ToolButtonTextUnderIcon);
    b->setMinimumWidth(56);
    if (hint) b->setToolTip(hint);
    bar->addWidget(b);
  };
  button("BtnOpen", "打开", Picture::Open);
  button("BtnSave", "保存", Picture::Save);
  bar->addSeparator();
  button("BtnOpenProject", "打开工程", Picture::OpenProject);
  button("BtnSaveProject", "保存工程", Picture::SaveProject);
  bar->addSeparator();
  button("BtnUndo", "撤消", Picture::Undo, " Undo");
  button("BtnRedo", "重做", Picture::Redo, " Redo");
  button("BtnEdit", "编辑", Picture::Edit, " Edit");
  button("BtnFind", "查找", Picture::Find, " Find...");
  bar->addSeparator();
  button("BtnOneTouch", "操作一键通", Picture::OneTouch);
  button("BtnSetting", "设置", Picture::Setting);
  button("DownloadPins", "下载口", Picture::DownloadPins);
  // The one command that has neither a menu entry nor a key of its own gets a key beside the
  // F keys of the other operations; the window looks as it did.
  auto* oneTouch = new QAction(this);
  oneTouch->setObjectName("keyOneTouch");
  oneTouch->setShortcut(QKeySequence(Qt::Key_F11));
  addAction(oneTouch);
  // click() does nothing on a disabled button, so the key is without effect until the command is
  // bound, just like the button. The lookup needs the button made above.
  connect(oneTouch, &QAction::triggered, findChild<QToolButton*>("BtnOneTouch"), &QToolButton::click);
}

void TfrmMain::BuildLeftPane() {
  QFrame* pane = Panel(this, "pnlLeft");
  pane->setFrameShape(QFrame::StyledPanel);
  // As wide as its buttons need: the screen's metrics, or more for longer captions.
  pane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  pane->setMinimumWidth(MetricsForScreen().pane);
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  QFrame* title = Panel(pane, "Panel4");
  title->setMinimumHeight(24);
  // A child widget does not paint its own background by default; without this the blue set below
  // would not show.
  title->setAutoFillBackground(true);
  QPalette colours = title->palette();
  colours.setColor(QPalette::Window, QColor(56, 92, 150));
  colours.setColor(QPalette::WindowText, Qt::white);
  title->setPalette(colours);
  auto* titleRow = new QHBoxLayout(title);
  titleRow->setContentsMargins(6, 0, 6, 0);
  titleRow->addWidget(NamedLabel(title, "lblPanel4", QString::fromUtf8("快捷工具栏")));

  QFrame* model = Panel(pane, "Panel6");
  model->setMinimumHeight(30);
  model->setFrameShape(QFrame::Panel);
  model->setFrameShadow(QFrame::Sunken);
  auto* modelRow = new QHBoxLayout(model);
  modelRow->setContentsMargins(6, 0, 6, 0);
  QLabel* modelName = ui_.lblP1 = NamedLabel(model, "lblP1");
  QFont bold = modelName->font();
  bold.setBold(true);
  modelName->setFont(bold);
  modelRow->addWidget(modelName);

  QFrame* buttons = Panel(pane, "pnl1");
  // Kept for the operation feature, which receives this panel together with the buttons on it.
  ui_.pnl1 = buttons;
  column->addWidget(title);
  column->addWidget(model);
  // On a screen too short for every button of the chip, the buttons scroll and the window fits.
  auto* scrolled = new TScreenFitColumn(buttons, pane);
  scrolled->setObjectName("sbButtons");
  column->addWidget(scrolled, 1);

  // Created in the form's order, stacked in the operations' order (the operation feature sets
  // the stack's metrics and shows the buttons the chip offers).
  std::map<std::string, QToolButton*> made;
  // Runs in parallel with pictures below, matched by position: entry 3 joins "BtnBlank" to
  // Picture::Blank. A new button needs an entry at the same place in both arrays, as well as a
  // slot and a place in the stack further down.
  const std::pair<const char*, const char*> captions[] = {
      {"BtnSelect", "选 择 "}, {"BtnConfig", "配 置 "}, {"BtnRead", "读 取 "},   {"BtnBlank", "查 空 "},
      {"BtnProgram", "编 程 "}, {"BtnVerify", "校 验 "}, {"BtnErase", "擦 除 "},  {"BtnBatch", "量 产 "},
      {"BtnTest", "测 试 "},   {"BtnProtect", "加保护"}, {"BtnUnprotect", "解保护"},
  };
  const Picture pictures[] = {Picture::Select, Picture::Config, Picture::Read,  Picture::Blank,
                              Picture::Program, Picture::Verify, Picture::Erase, Picture::Batch,
                              Picture::Test,    Picture::Protect, Picture::Unprotect};
  for (std::size_t i = 0; i < std::size(captions); ++i) {
    QToolButton* b =
        CommandButton(buttons, captions[i].first, captions[i].second, pictures[i], 32, Qt::ToolButtonTextBesideIcon);
    b->setFixedHeight(44);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    made[captions[i].first] = b;
  }
  Widgets& w = ui_;
  // Fills the widget slots that AddFeatures() later dereferences. at() throws on a name that was
  // not created, so a misspelt one shows at start-up instead of leaving a null button.
  for (auto [slot, name] : {std::pair{&w.BtnSelect, "BtnSelect"}, {&w.BtnConfig, "BtnConfig"}, {&w.BtnRead, "BtnRead"},
                            {&w.BtnBlank, "BtnBlank"}, {&w.BtnProgram, "BtnProgram"}, {&w.BtnVerify, "BtnVerify"},
                            {&w.BtnErase, "BtnErase"}, {&w.BtnBatch, "BtnBatch"}, {&w.BtnTest, "BtnTest"},
                            {&w.BtnProtect, "BtnProtect"}, {&w.BtnUnprotect, "BtnUnprotect"}})
    *slot = made.at(name);
  // A hidden button takes no room in the stack, so these two leave no gap until they are shown.
  made["BtnProtect"]->hide();
  made["BtnUnprotect"]->hide();
  auto* stack = new QVBoxLayout(buttons);
  for (const char* name : {"BtnSelect", "BtnConfig", "BtnBlank", "BtnRead", "BtnProgram", "BtnVerify", "BtnErase",
                           "BtnTest", "BtnBatch", "BtnProtect", "BtnUnprotect"})
    stack->addWidget(made[name]);
  // Takes up the spare height, so that the buttons of fixed height stay together at the top.
  stack->addStretch(1);
}

QWidget* TfrmMain::BuildEditors() {
  auto* host = new QWidget(this);
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  QFrame* strip = Panel(host, "Panel7");
  strip->setMinimumHeight(30);
  strip->setFrameShape(QFrame::StyledPanel);
  auto* stripRow = new QHBoxLayout(strip);
  stripRow->setContentsMargins(0, 0, 4, 0);
  QFrame* titlePanel = Panel(strip, "pnl2");
  auto* titleRow = new QHBoxLayout(titlePanel);
  titleRow->setContentsMargins(8, 0, 0, 0);
  QLabel* title = ui_.lblP2 = NamedLabel(titlePanel, "lblP2");
  QFont big = title->font();
  big.setBold(true);
  big.setPixelSize(14);
  title->setFont(big);
  titleRow->addWidget(title);
  stripRow->addWidget(titlePanel, 1);
  for (auto [name, picture] : {std::pair{"BtnBottom", Picture::PaneBottom}, std::pair{"BtnRight", Picture::PaneRight}})
    stripRow->addWidget(CommandButton(strip, name, "", picture, 16, Qt::ToolButtonIconOnly));
  column->addWidget(strip);

  hexView_ = new THexEditCtrl(host);
  hexView_->setObjectName("HexEditCtrl1");
  hexView_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is looked up when it is asked for, so it need not exist yet when the editor is built.
  // The point comes in the hex view's coordinates, while popup() expects screen coordinates.
  connect(hexView_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { findChild<QMenu*>("PopupMenu1")->popup(hexView_->mapToGlobal(at)); });
  fuseView_ = new TBinEdit(host);
  fuseView_->setObjectName("BinEdit1");
  QFont fuseFont("Courier New");  // the controls' font substitution picks an installed face
  fuseFont.setPixelSize(13);
  fuseView_->setFont(fuseFont);
  fuseView_->hide();  // exactly one editor shows; the chip decides which
  // Both editors have the same stretch, but a hidden widget gets no space, so the visible one
  // fills the column.
  column->addWidget(hexView_, 1);
  column->addWidget(fuseView_, 1);
  return host;
}

void TfrmMain::BuildDocks() {
  // Gives the corner to the right dock, which then reaches down to the status bar while the bottom
  // dock ends beside it.
  setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
  // The form's caption doubles its "&" so that it shows; a dock title shows it as it stands.
  auto* right = new QDockWidget(QString::fromUtf8("工程&配置信息"), this);
  right->setObjectName("pnlDrag");
  ui_.pnlDrag = right;
  right->setAllowedAreas(Qt::RightDockWidgetArea);
  // DockWidgetClosable is left out, so the pane has no close button: the user can move or float it
  // but not dismiss it from its title.
  right->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  auto* explorer = new TExplorer(right);
  explorer->setObjectName("Explorer1");
  ui_.Explorer1 = explorer;
  explorer->setMinimumWidth(173);
  SetDrawnExplorerPictures(*explorer);
  right->setWidget(explorer);
  addDockWidget(Qt::RightDockWidgetArea, right);

  // The chip display fills it.
  auto* bottom = new QDockWidget(QString::fromUtf8("芯片信息"), this);
  bottom->setObjectName("pnlDrag2");
  ui_.pnlDrag2 = bottom;
  bottom->setAllowedAreas(Qt::BottomDockWidgetArea);
  bottom->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  addDockWidget(Qt::BottomDockWidgetArea, bottom);
}

void TfrmMain::BuildStatusBar() {
  statusBar_ = new TStatusBarEx(this);
  statusBar_->setObjectName("StatusBar");
  setStatusBar(statusBar_);
  statusBar_->SetPanelText(4, QString::fromUtf8(" 通信出错"));
  QLabel* green = ui_.imgGreen = NamedLabel(statusBar_, "imgGreen");
  green->setPixmap(DrawPicture(Picture::LinkGreen, 16));
  // The green and red labels stay hidden here; the link feature receives them together with the
  // visible light, imgStatus.
  green->hide();
  QLabel* red = ui_.imgRed = NamedLabel(statusBar_, "imgRed");
  red->setPixmap(DrawPicture(Picture::LinkRed, 16));
  red->hide();
  // The light sits in the status bar's last panel, placed by FormResize.
  ui_.imgStatus = NamedLabel(statusBar_, "imgStatus");
  ui_.imgStatus->setFixedSize(16, 16);
  // Connected last, because FormResize() moves imgStatus, which must exist by then.
  connect(statusBar_, &TStatusBarEx::Resized, this, &TfrmMain::FormResize);
}

void TfrmMain::BuildTimers() {
  // A timer started here fires through the event loop and not from start() itself. That matters
  // because Timer1Timer() uses operations_, which is set later, in AddFeatures().
  auto timer = [this](const char* name, int ms, bool enabled) {
    auto* t = new QTimer(this);
    t->setObjectName(name);
    t->setInterval(ms);
    if (enabled) t->start();
    frameTimers_.push_back(t);
    return t;
  };
  flatButtonTimer_ = timer("Timer1", 1000, true);
  timer("TimerPingFlash", 1000, false);
  timer("TimerUpdate", 1000, false);
  marqueeTimer_ = timer("TimerStatus", 350, true);
  connect(flatButtonTimer_, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
  connect(marqueeTimer_, &QTimer::timeout, this, &TfrmMain::TimerStatusTimer);
}

// --- frame handlers --------------------------------------------------------------------------

QAction* TfrmMain::MenuItem(const QString& name) const { return findChild<QAction*>(name); }
// Searches the window's descendants by object name; null when there is no such menu.
QMenu* TfrmMain::MenuHead(const QString& name) const { return findChild<QMenu*>(name); }

// The 350 is what the other panels take: 160 here plus 40, 35 and 115 from LayoutStatusBar(). At a
// width of 1024, panel 0 gets 674 and the 16 pixel light stands at x = 1003. A change to one of
// these widths has to be made in both places.
void TfrmMain::FormResize() {
  const int width = statusBar_->width();
  statusBar_->SetPanelWidth(0, width - 350);
  statusBar_->SetPanelWidth(1, 160);
  ui_.imgStatus->move(width - ui_.imgStatus->width() - 5, 4);
}

void TfrmMain::Timer1Timer() { operations_->ClearStaleHover(); }

// Panel 0 has two users, and a backend problem goes before the moving chip warning. While the
// problem lasts the position is not advanced, so the warning goes on afterwards from where it
// stopped.
void TfrmMain::TimerStatusTimer() {
  if (statusBar_->PanelCount() < 1) return;
  // Otherwise said only on the terminal, which the person at the window does not see.
  if (const std::string problem = link_->BackendProblem(); !problem.empty()) {
    statusBar_->SetPanelText(0, QString::fromStdString(problem));
    backendProblemShown_ = true;
    return;
  }
  // Clears the panel once, on the first tick after the problem has gone. Without it the old
  // message would stay whenever no chip warning is running to overwrite it.
  if (std::exchange(backendProblemShown_, false)) statusBar_->SetPanelText(0, {});
  if (marqueePos_ < 0) return;
  ShowChipWarning();
  ++marqueePos_;
  // With a panel 674 wide the limit is 84: the warning is drawn at positions 0 to 84, then 85
  // exceeds the limit and it starts at the left again. At 350 ms a step, one pass takes about 30
  // seconds.
  if (marqueePos_ > statusBar_->PanelWidth(0) / 8) marqueePos_ = 0;
}

// The position is the number of spaces put before the text, so it must not be negative; both
// callers check that first.
void TfrmMain::ShowChipWarning() {
  statusBar_->SetPanelText(0, QString(marqueePos_, ' ') + FormText(QString::fromUtf8(kChipWarning)));
}

void TfrmMain::ClearDeviceMenu() { frame_->ClearDeviceMenu(); }
void TfrmMain::RevealEngineeringMenu() {
  // Only a program started in engineering mode offers the console.
  if (!engineeringMode_) return;
  engineeringMenuShown_ = true;
  engineering_->RevealMenu();
}

// With firstPanelAgain, panels 2 to 4 keep their widths, and just the first two panels and the
// light are placed anew.
void TfrmMain::LayoutStatusBar(bool firstPanelAgain) {
  if (!firstPanelAgain) {
    statusBar_->SetPanelWidth(2, 40);
    statusBar_->SetPanelWidth(3, 35);
    statusBar_->SetPanelWidth(4, 115);
  }
  FormResize();
}

// Null goes back to the window's own message boxes. The context and the hex view are set together
// so that both ask through the same prompt. A prompt passed in is not owned and must outlive its
// use here.
void TfrmMain::SetPrompt(IUserPrompt* prompt) {
  ctx_.prompt = prompt ? prompt : messageBoxes_.get();
  hexView_->SetPrompt(ctx_.prompt);
}

// --- hand-overs to the features ---------------------------------------------------------------

CBasicInfo* TfrmMain::pBasicInfo() { return ws_->chip.get(); }
CBasicComm* TfrmMain::pBasicComm() { return ws_->link.get(); }
FileDialogPlaces& TfrmMain::FileDialogs() { return ws_->files; }
RememberedDialogs& TfrmMain::Dialogs() { return ws_->dialogs; }

int TfrmMain::SelectChip(const std::string& maker, const std::string& chip) {
  return selection_->SelectChip(maker, chip);
}
void TfrmMain::BtnSelectClick() { selection_->BtnSelectClick(); }
void TfrmMain::ResetChipDefaults() { selection_->ResetChipDefaults(); }
bool TfrmMain::IsProjectLocked() { return ws_->IsProjectLocked(); }
bool TfrmMain::IsBufferHidden() { return ws_->IsBufferHidden(); }
// These are the records inside the object that Dialogs() returns, not a second set.
FormOptionSet& TfrmMain::FormOptions() { return ws_->dialogs.Records(); }
// The qualifier is needed: inside the class the plain name means this member, which would call
// itself without end.
void TfrmMain::LoadFormOption(QWidget& dialog, const tgFormOption& record) { ::fb::LoadFormOption(dialog, record); }
void TfrmMain::ShowProjectInfo(const std::string& projectPath) { explorer_->ShowProjectInfo(projectPath); }
void TfrmMain::ShowSerialNumberInfo() { explorer_->ShowSerialNumberInfo(); }
void TfrmMain::ShowConfigInfo() { explorer_->ShowConfigInfo(); }
bool TfrmMain::ReadSnInitFile() { return serialNumbers_->ReadSnInitFile(); }
bool TfrmMain::WriteSnInitFile() { return serialNumbers_->WriteSnInitFile(); }
void TfrmMain::BtnProgramClick() { operations_->Run(OperationCommand::Program); }
void TfrmMain::menuAutoProgramClick() { operations_->Run(OperationCommand::AutoProgram); }
// This and the link calls that follow go to the same feature that the constructor made the
// context's host.
void TfrmMain::SetLinkStatus(bool ok) { links_->SetLinkStatus(ok); }
int TfrmMain::SetProgrammerState(int state) { return links_->SetProgrammerState(state); }
int TfrmMain::GetOvercurrentState() { return links_->GetOvercurrentState(); }
void TfrmMain::StartUsbListener() { links_->StartUsbListener(); }
void TfrmMain::StopUsbListener() { links_->StopUsbListener(); }
void TfrmMain::StartEraseThread() { links_->StartEraseThread(); }
void TfrmMain::ShowWaitWindow() { links_->ShowWaitWindow(); }
void TfrmMain::HideWaitWindow() { links_->HideWaitWindow(); }

}  // namespace fb

#include "moc_frm_main.cpp"
