// The main window's construction, its layout and the frame's small handlers.

#include "fusebay/mainwindow/ui/frm_main.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDockWidget>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/common/clock.h"
#include "fusebay/common/messages.h"
#include "fusebay/controls/ui/explorer.h"
#include "fusebay/controls/ui/explorer_pictures.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/chip_display.h"
#include "fusebay/mainwindow/ui/pictures.h"
#include "fusebay/operations/serial_number_hooks.h"
#include "fusebay/operations/ui/frm_auto_inc.h"
#include "fusebay/mainwindow/ui/status_bar_ex.h"
#include "fusebay/projects/settings_files.h"

namespace fb {
namespace {

// The page frame of the chip-information pane, drawn by its owner.
class PaintBoxWidget : public QWidget {
 public:
  PaintBoxWidget(QWidget* parent, std::function<void(QPainter&)> paint)
      : QWidget(parent), paint_(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paint_(p);
  }

 private:
  std::function<void(QPainter&)> paint_;
};

QFrame* Panel(QWidget* parent, const char* name) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  return f;
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption = {}) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(name);
  return l;
}

// A flat command button with its picture; disabled until its command is bound.
QToolButton* CommandButton(QWidget* parent, const char* name, const char* caption, Picture picture,
                           int iconSize, Qt::ToolButtonStyle style) {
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

// Operation-button metrics by the screen's width.
ButtonMetrics MetricsForScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return MetricsForScreenWidth(screen ? screen->geometry().width() : 1024);
}

}  // namespace

TfrmMain::TfrmMain(const MainWindowSetup& setup, QWidget* parent)
    : QMainWindow(parent),
      clock_(setup.clock ? setup.clock : &SystemClock::Instance()),
      link_(setup.link),
      settingsFolder_(setup.settingsFolder.empty() ? ::fb::SettingsFolder() : setup.settingsFolder) {
  if (!link_) throw std::invalid_argument("the main window needs a programmer link");
  setObjectName("frmMain");
  QFont font(SubstituteFace(QString::fromUtf8("宋体")));
  font.setPixelSize(12);
  setFont(font);
  resize(1024, 720);
  BuildLayout();

  ctx_.state = &state_;
  ctx_.host = this;
  ctx_.prompt = this;
  ctx_.clock = clock_;
  ctx_.zones = &HexEditCtrl1->Buffer();
  ctx_.pump = [] { QCoreApplication::processEvents(); };
  HexEditCtrl1->SetPrompt(ctx_.prompt);
  BindChipCommands();
  RegisterKnownDialogs();
  BindFileCommands();
  BindEditCommands();
  BindSerialNumberCommands();
  BindOfflineProjectCommand();
  BindOperationCommands();
  FormCreate();
}

TfrmMain::~TfrmMain() { FormClose(); }

QAction* TfrmMain::MenuItem(const QString& name) const { return findChild<QAction*>(name); }
QMenu* TfrmMain::MenuHead(const QString& name) const { return findChild<QMenu*>(name); }

// --- layout ----------------------------------------------------------------------------------

void TfrmMain::BuildLayout() {
  BuildMenus();
  BuildToolBar();
  auto* central = new QWidget(this);
  central->setObjectName("pnlMain");
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  BuildLeftPane();
  row->addWidget(pnlLeft);
  auto* editorSide = new QWidget(central);
  BuildEditors(editorSide);
  row->addWidget(editorSide, 1);
  setCentralWidget(central);
  BuildDocks();
  BuildStatusBar();
  BuildTimers();
}

void TfrmMain::BuildToolBar() {
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setMovable(false);
  ToolBar->setFloatable(false);
  ToolBar->setIconSize(QSize(24, 24));
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  addToolBar(Qt::TopToolBarArea, ToolBar);
  auto button = [this](const char* name, const char* caption, Picture picture,
                       const char* hint = nullptr) {
    QToolButton* b = CommandButton(ToolBar, name, caption, picture, 24, Qt::ToolButtonTextUnderIcon);
    b->setMinimumWidth(56);
    if (hint) b->setToolTip(hint);
    ToolBar->addWidget(b);
    return b;
  };
  BtnOpen = button("BtnOpen", "打开", Picture::Open);
  BtnSave = button("BtnSave", "保存", Picture::Save);
  ToolBar->addSeparator();
  BtnOpenProject = button("BtnOpenProject", "打开工程", Picture::OpenProject);
  BtnSaveProject = button("BtnSaveProject", "保存工程", Picture::SaveProject);
  ToolBar->addSeparator();
  BtnUndo = button("BtnUndo", "撤消", Picture::Undo, " Undo");
  BtnRedo = button("BtnRedo", "重做", Picture::Redo, " Redo");
  BtnEdit = button("BtnEdit", "编辑", Picture::Edit, " Edit");
  BtnFind = button("BtnFind", "查找", Picture::Find, " Find...");
  ToolBar->addSeparator();
  BtnOneTouch = button("BtnOneTouch", "操作一键通", Picture::OneTouch);
  BtnSetting = button("BtnSetting", "设置", Picture::Setting);
  DownloadPins = button("DownloadPins", "下载口", Picture::DownloadPins);
  // Only connector chips offer it.
  SetDownloadPinsVisible(false);
}

void TfrmMain::BuildLeftPane() {
  const ButtonMetrics m = MetricsForScreen();
  pnlLeft = Panel(this, "pnlLeft");
  pnlLeft->setFixedWidth(m.pane);
  pnlLeft->setFrameShape(QFrame::StyledPanel);
  auto* column = new QVBoxLayout(pnlLeft);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  Panel4 = Panel(pnlLeft, "Panel4");
  Panel4->setFixedHeight(24);
  Panel4->setAutoFillBackground(true);
  QPalette title = Panel4->palette();
  title.setColor(QPalette::Window, QColor(56, 92, 150));
  title.setColor(QPalette::WindowText, Qt::white);
  Panel4->setPalette(title);
  auto* titleRow = new QHBoxLayout(Panel4);
  titleRow->setContentsMargins(6, 0, 0, 0);
  titleRow->addWidget(Label(Panel4, "lblPanel4", QString::fromUtf8("快捷工具栏")));

  Panel6 = Panel(pnlLeft, "Panel6");
  Panel6->setFixedHeight(30);
  Panel6->setFrameShape(QFrame::Panel);
  Panel6->setFrameShadow(QFrame::Sunken);
  auto* modelRow = new QHBoxLayout(Panel6);
  modelRow->setContentsMargins(6, 0, 0, 0);
  lblP1 = Label(Panel6, "lblP1");
  QFont bold = lblP1->font();
  bold.setBold(true);
  lblP1->setFont(bold);
  modelRow->addWidget(lblP1);

  pnl1 = Panel(pnlLeft, "pnl1");
  column->addWidget(Panel4);
  column->addWidget(Panel6);
  column->addWidget(pnl1, 1);

  auto button = [this](const char* name, const char* caption, Picture picture) {
    QToolButton* b = CommandButton(pnl1, name, caption, picture, 32, Qt::ToolButtonTextBesideIcon);
    b->setFixedHeight(44);
    return b;
  };
  BtnSelect = button("BtnSelect", "选 择 ", Picture::Select);
  BtnConfig = button("BtnConfig", "配 置 ", Picture::Config);
  BtnRead = button("BtnRead", "读 取 ", Picture::Read);
  BtnBlank = button("BtnBlank", "查 空 ", Picture::Blank);
  BtnProgram = button("BtnProgram", "编 程 ", Picture::Program);
  BtnVerify = button("BtnVerify", "校 验 ", Picture::Verify);
  BtnErase = button("BtnErase", "擦 除 ", Picture::Erase);
  BtnBatch = button("BtnBatch", "量 产 ", Picture::Batch);
  BtnTest = button("BtnTest", "测 试 ", Picture::Test);
  BtnProtect = button("BtnProtect", "加保护", Picture::Protect);
  BtnUnprotect = button("BtnUnprotect", "解保护", Picture::Unprotect);
  BtnProtect->hide();
  BtnUnprotect->hide();
  LayoutOperationButtons();
}

void TfrmMain::LayoutOperationButtons() {
  const ButtonMetrics m = MetricsForScreen();
  pnlLeft->setFixedWidth(m.pane);
  const int left = (m.pane - m.width) / 2;
  BtnSelect->setGeometry(left, m.firstTop, m.width, BtnSelect->height());
  int y = m.firstTop + m.pitch;
  for (QToolButton* b : {BtnConfig, BtnBlank, BtnRead, BtnProgram, BtnVerify, BtnErase, BtnTest,
                         BtnBatch, BtnProtect, BtnUnprotect}) {
    if (b->isHidden()) continue;
    b->setGeometry(left, y, m.width, b->height());
    y += m.pitch;
  }
}

void TfrmMain::BuildEditors(QWidget* host) {
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  Panel7 = Panel(host, "Panel7");
  Panel7->setFixedHeight(30);
  Panel7->setFrameShape(QFrame::StyledPanel);
  auto* strip = new QHBoxLayout(Panel7);
  strip->setContentsMargins(0, 0, 4, 0);
  pnl2 = Panel(Panel7, "pnl2");
  auto* pnl2Row = new QHBoxLayout(pnl2);
  pnl2Row->setContentsMargins(8, 0, 0, 0);
  lblP2 = Label(pnl2, "lblP2");
  QFont big = lblP2->font();
  big.setBold(true);
  big.setPixelSize(14);
  lblP2->setFont(big);
  pnl2Row->addWidget(lblP2);
  strip->addWidget(pnl2, 1);
  auto paneButton = [this](const char* name, Picture picture) {
    return CommandButton(Panel7, name, "", picture, 16, Qt::ToolButtonIconOnly);
  };
  BtnBottom = paneButton("BtnBottom", Picture::PaneBottom);
  BtnRight = paneButton("BtnRight", Picture::PaneRight);
  strip->addWidget(BtnBottom);
  strip->addWidget(BtnRight);
  column->addWidget(Panel7);

  HexEditCtrl1 = new THexEditCtrl(host);
  HexEditCtrl1->setObjectName("HexEditCtrl1");
  HexEditCtrl1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(HexEditCtrl1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(HexEditCtrl1->mapToGlobal(at)); });
  BinEdit1 = new QWidget(host);
  BinEdit1->setObjectName("BinEdit1");
  BinEdit1->hide();  // exactly one editor shows; the chip decides which
  column->addWidget(HexEditCtrl1, 1);
  column->addWidget(BinEdit1, 1);
}

void TfrmMain::BuildDocks() {
  const ButtonMetrics m = MetricsForScreen();
  setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
  // The form's caption doubles its "&" so that it shows; a dock title shows it as it stands.
  pnlDrag = new QDockWidget(QString::fromUtf8("工程&配置信息"), this);
  pnlDrag->setObjectName("pnlDrag");
  pnlDrag->setAllowedAreas(Qt::RightDockWidgetArea);
  pnlDrag->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  Explorer1 = new TExplorer(pnlDrag);
  Explorer1->setObjectName("Explorer1");
  Explorer1->setMinimumWidth(173);
  SetDrawnExplorerPictures(*Explorer1);
  pnlDrag->setWidget(Explorer1);
  addDockWidget(Qt::RightDockWidgetArea, pnlDrag);

  pnlDrag2 = new QDockWidget(QString::fromUtf8("芯片信息"), this);
  pnlDrag2->setObjectName("pnlDrag2");
  pnlDrag2->setAllowedAreas(Qt::BottomDockWidgetArea);
  pnlDrag2->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  auto* page = new QWidget(pnlDrag2);
  page->setObjectName("pnlDragPage2");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  pnlPropertyFirst = Panel(page, "pnlPropertyFirst");
  pnlPropertyFirst->setFixedHeight(74);
  PaintBox = new PaintBoxWidget(pnlPropertyFirst, [this](QPainter& p) {
    // The page frame: grey under the selected tab, black elsewhere.
    InfoPageFirst = true;
    const QRect r = rect();
    const int w = PaintBox->width(), h = PaintBox->height(), tab = ImgFirst->width();
    p.setPen(QColor(0xCF, 0xCF, 0xCF));
    p.drawLine(r.left() + 1, r.top() + h - 1, tab, r.top() + h - 1);
    p.setPen(Qt::black);
    p.drawLine(tab + r.left() - 1, r.top() + h - 1, r.right(), r.top() + h - 1);
    p.drawLine(r.left() + w - 1, r.top() - 1, r.left() + w - 1, r.top() + h);
    p.drawLine(r.left() + 1, r.top(), r.right() - 1, r.top());
    p.drawLine(r.left() + 1, r.top(), r.left() + 1, r.bottom() - 1);
  });
  PaintBox->setObjectName("PaintBox");
  lblDevice = Label(pnlPropertyFirst, "lblDevice", QString::fromStdString(Msg(S_ChipName)));
  lblManu = Label(pnlPropertyFirst, "lblManu", QString::fromStdString(Msg(S_Manu)));
  lblSize = Label(pnlPropertyFirst, "lblSize", QString::fromStdString(Msg(S_ChipSize)));
  lblAddSum = Label(pnlPropertyFirst, "lblAddSum", QString::fromStdString(Msg(S_CheckSum)));
  lblAlgo = Label(pnlPropertyFirst, "lblAlgo", QString::fromStdString(Msg(S_Algo)));
  lblAdapter = Label(pnlPropertyFirst, "lblAdapter", QString::fromUtf8("适配器: "));
  lblFile = Label(pnlPropertyFirst, "lblFile", QString::fromStdString(Msg(S_OpenFile)) + "None.");
  const int rows[3] = {8, 30, 52};
  const std::pair<QLabel*, QPoint> places[] = {
      {lblDevice, {16, rows[0]}},   {lblManu, {m.column2, rows[0]}}, {lblSize, {m.column3, rows[0]}},
      {lblAddSum, {16, rows[1]}},   {lblAlgo, {m.column2, rows[1]}}, {lblAdapter, {m.column3, rows[1]}},
      {lblFile, {16, rows[2]}},
  };
  for (auto [label, at] : places) {
    label->move(at);
    label->setMinimumWidth(280);
    label->adjustSize();
  }
  column->addWidget(pnlPropertyFirst);

  Panel15 = Panel(page, "Panel15");
  Panel15->setFixedHeight(22);
  Img1 = Label(Panel15, "Img1");
  Img1->setPixmap(DrawTab(0, 96, 20));
  Img2 = Label(Panel15, "Img2");
  Img2->setPixmap(DrawTab(1, 96, 20));
  Img3 = Label(Panel15, "Img3");
  Img3->setPixmap(DrawTab(2, 96, 20));
  for (QLabel* source : {Img1, Img2, Img3}) source->hide();
  ImgFirst = Label(Panel15, "ImgFirst");
  ImgFirst->setPixmap(Img1->pixmap());
  ImgFirst->setGeometry(0, 0, 96, 20);
  ImgSecond = Label(Panel15, "ImgSecond");
  ImgSecond->setPixmap(Img2->pixmap());
  ImgSecond->setGeometry(90, 0, 96, 20);
  ImgSecond->hide();
  lblFirst = Label(Panel15, "lblFirst", QString::fromUtf8("基本信息"));
  lblFirst->setGeometry(10, 0, 76, 20);
  lblSecond = Label(Panel15, "lblSecond", QString::fromUtf8("芯片说明"));
  lblSecond->setGeometry(100, 0, 76, 20);
  lblSecond->hide();
  for (QWidget* clickable : {static_cast<QWidget*>(ImgFirst), static_cast<QWidget*>(lblFirst)})
    clickable->installEventFilter(this);
  column->addWidget(Panel15);
  pnlDrag2->setWidget(page);
  addDockWidget(Qt::BottomDockWidgetArea, pnlDrag2);
  pnlPropertyFirst->installEventFilter(this);  // the frame follows the page's size
}

void TfrmMain::BuildStatusBar() {
  StatusBar = new TStatusBarEx(this);
  StatusBar->setObjectName("StatusBar");
  setStatusBar(StatusBar);
  StatusBar->SetPanelText(4, QString::fromUtf8(" 通信出错"));
  imgGreen = Label(StatusBar, "imgGreen");
  imgGreen->setPixmap(DrawPicture(Picture::LinkGreen, 16));
  imgGreen->hide();
  imgRed = Label(StatusBar, "imgRed");
  imgRed->setPixmap(DrawPicture(Picture::LinkRed, 16));
  imgRed->hide();
  imgStatus = Label(StatusBar, "imgStatus");
  imgStatus->setFixedSize(16, 16);
  connect(StatusBar, &TStatusBarEx::Resized, this, &TfrmMain::FormResize);
}

void TfrmMain::BuildTimers() {
  auto timer = [this](const char* name, int ms, bool enabled) {
    auto* t = new QTimer(this);
    t->setObjectName(name);
    t->setInterval(ms);
    if (enabled) t->start();
    return t;
  };
  Timer1 = timer("Timer1", 1000, true);
  TimerPingFlash = timer("TimerPingFlash", 1000, false);
  TimerUpdate = timer("TimerUpdate", 1000, false);
  TimerStatus = timer("TimerStatus", 350, true);
  connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
  connect(TimerStatus, &QTimer::timeout, this, &TfrmMain::TimerStatusTimer);
}

// --- frame handlers --------------------------------------------------------------------------

void TfrmMain::FormResize() {
  const int width = StatusBar->width();
  StatusBar->SetPanelWidth(0, width - 350);
  StatusBar->SetPanelWidth(1, 160);
  imgStatus->move(width - imgStatus->width() - 5, 4);
}

void TfrmMain::Timer1Timer() {
  // A flat button can keep its hot look after the mouse has left it; draw it plain again.
  const QPoint cursor = QCursor::pos();
  for (QToolButton* b : {BtnSelect, BtnConfig, BtnBlank, BtnRead, BtnProgram, BtnVerify, BtnErase}) {
    if (!b->isVisible() || b->rect().contains(b->mapFromGlobal(cursor))) continue;
    if (b->testAttribute(Qt::WA_UnderMouse)) {
      b->setAttribute(Qt::WA_UnderMouse, false);
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(b, &leave);
      b->update();
    }
  }
}

void TfrmMain::TimerStatusTimer() {
  if (MarqueePos < 0 || StatusBar->PanelCount() < 1) return;
  StatusBar->SetPanelText(0, QString(MarqueePos, ' ') + QString::fromUtf8(kChipWarning));
  ++MarqueePos;
  if (MarqueePos > StatusBar->PanelWidth(0) / 8) MarqueePos = 0;
}

void TfrmMain::lblFirstClick() {
  InfoPageFirst = true;
  ImgFirst->setPixmap(Img1->pixmap());
  ImgSecond->setPixmap(Img1->pixmap());
  PaintBox->update();
  pnlPropertyFirst->show();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == ImgFirst || watched == lblFirst) && event->type() == QEvent::MouseButtonRelease)
    lblFirstClick();
  if (watched == pnlPropertyFirst && event->type() == QEvent::Resize)
    PaintBox->setGeometry(pnlPropertyFirst->rect());
  return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::ClearDeviceMenu() {
  QMenu* device = MenuHead("hmenuDevice");
  if (!device) return;
  QList<QAction*> entries = device->actions();
  for (int i = 0; i + 2 < entries.size(); ++i) delete entries[i];
}

void TfrmMain::FocusBuffer() {
  if (HexEditCtrl1->isVisible())
    HexEditCtrl1->setFocus();
  else if (BinEdit1->isVisible())
    BinEdit1->setFocus();
}

}  // namespace fb
