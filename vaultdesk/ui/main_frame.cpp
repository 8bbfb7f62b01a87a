#include "vaultdesk/ui/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "fusebay/common/ui/qt_translations.h"
#include "libs/handover/vaultdesk_handover.h"
#include "platform/polyglotte/polyglotte.h"
#include "vaultdesk/app/start.h"

namespace fb::vault {

// Pane 0: beside the progress pane's fixed width a long text goes on in the rows below rather
// than being cut where the person needs it, and the status bar grows to show every row (it sizes
// itself by its panes' minimum heights, not by the rows a text wraps to).
class StatusTextPane : public QLabel {
 public:
  explicit StatusTextPane(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);  // results name projects and files
    setWordWrap(true);
  }
  void Show(const QString& text) {
    setText(text);
    FitHeight();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    FitHeight();
  }

 private:
  // The label's own height for a width never goes below its minimum: the rows are counted here.
  void FitHeight() {
    const QRect room = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    if (room.width() <= 0) return;
    const QFontMetrics metrics = fontMetrics();
    const int text = metrics.boundingRect(QRect(0, 0, room.width(), QWIDGETSIZE_MAX), Qt::TextWordWrap, this->text()).height();
    const int rows = std::max(text, metrics.height()) + height() - room.height();
    if (rows != minimumHeight()) setMinimumHeight(rows);
  }
};

namespace {

constexpr int kSource = 0;
constexpr int kToolBarIds[] = {cmd::kBack, cmd::kForward, cmd::kUp, cmd::kSearch, cmd::kFolders, cmd::kView};

QString Text(int id) { return QString::fromStdString(polyglotte::ResString(kSource, id)); }

// The tool-bar pictures, drawn at 24 x 24 so that no bitmap has to ship with the program.
QIcon DrawIcon(int id) {
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor blue(40, 100, 190), yellow(235, 190, 70), dark(60, 60, 60);
  auto arrow = [&](QPointF tip, QPointF a, QPointF b, QLineF shaft) {
    p.setPen(QPen(blue, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(shaft);
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(a);
    head.lineTo(b);
    head.closeSubpath();
    p.fillPath(head, blue);
  };
  switch (id) {
    case cmd::kBack: arrow({3, 12}, {12, 4}, {12, 20}, {{11, 12}, {21, 12}}); break;
    case cmd::kForward: arrow({21, 12}, {12, 4}, {12, 20}, {{3, 12}, {13, 12}}); break;
    case cmd::kUp:
      p.fillRect(QRectF(2, 9, 20, 13), yellow);
      arrow({12, 2}, {5, 10}, {19, 10}, {{12, 9}, {12, 19}});
      break;
    case cmd::kSearch:
      p.setPen(QPen(dark, 2.5));
      p.setBrush(QColor(210, 230, 250));
      p.drawEllipse(QRectF(3, 3, 12, 12));
      p.setPen(QPen(dark, 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(14, 14), QPointF(21, 21));
      break;
    case cmd::kFolders:
      p.setPen(QPen(dark.lighter(150), 1));
      p.setBrush(yellow);
      p.drawRect(QRectF(2, 7, 20, 14));
      p.drawRect(QRectF(2, 4, 8, 3));
      break;
    default:  // View: a grid of icons
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) p.fillRect(QRectF(3 + 10 * x, 3 + 10 * y, 8, 8), blue);
      break;
  }
  return QIcon(pixmap);
}

}  // namespace

CMainFrame::CMainFrame(std::string languageName, std::string programFolder, QWidget* parent)
    : QMainWindow(parent), languageName_(std::move(languageName)), programFolder_(std::move(programFolder)) {
  setObjectName("CMainFrame");
  // One title in every language: Fusebay finds the running copy by it.
  setWindowTitle(handover::kVaultdeskWindowTitle);
  // The view is set as the central widget by its owner; until then the client stays empty.
  auto* client = new QWidget(this);
  client->setObjectName("clientArea");
  setCentralWidget(client);
  BuildToolBar();
  BuildStatusBar();
  ReloadMenus();
  ShowEditMenu(false);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::SetBusy(bool busy) {
  busy_ = busy;
  if (!busy_ && std::exchange(closePending_, false)) close();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The events a long command lets through (paints, the window system's) may carry a close: the
  // command's objects stay until it is over.
  if (busy_) {
    closePending_ = true;
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

QAction* CMainFrame::MakeCommand(int id) {
  auto it = commands_.find(id);
  if (it != commands_.end()) return it->second;
  auto* action = new QAction(this);
  action->setObjectName(QString("command%1").arg(id));
  action->setData(id);
  connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  commands_[id] = action;
  return action;
}

QAction* CMainFrame::Command(int id) const {
  auto it = commands_.find(id);
  return it == commands_.end() ? nullptr : it->second;
}

void CMainFrame::OnCommand(int id) {
  switch (id) {
    case cmd::kChinese:
      SelectChinese();
      UpdateCommandCaptions();
      update();
      break;
    case cmd::kEnglish:
      SelectEnglish();
      UpdateCommandCaptions();
      update();
      break;
    case cmd::kExit: close(); break;
    default: emit CommandTriggered(id); break;
  }
}

void CMainFrame::BuildToolBar() {
  toolBar_ = addToolBar(Text(61555));
  toolBar_->setObjectName("toolBar");
  toolBar_->setIconSize(QSize(24, 24));
  toolBar_->setMovable(false);
  for (int id : kToolBarIds) {
    if (id == cmd::kSearch || id == cmd::kView) toolBar_->addSeparator();
    QAction* action = MakeCommand(id);
    action->setIcon(DrawIcon(id));
    // The levels by keyboard as well, with the keys file managers use (Backspace is the view's).
    if (id == cmd::kBack) action->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    if (id == cmd::kForward) action->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    if (id == cmd::kUp) action->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    toolBar_->addAction(action);
    auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(action));
    if (!button) continue;
    button->setObjectName(QString("button%1").arg(id));
    if (id == cmd::kSearch || id == cmd::kFolders) button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (id == cmd::kBack) {
      // The drop-down part holds one entry that no command serves.
      auto* menu = new QMenu(button);
      QAction* entry = MakeCommand(cmd::kBackEntry);
      entry->setEnabled(false);
      menu->addAction(entry);
      button->setMenu(menu);
      button->setPopupMode(QToolButton::MenuButtonPopup);
      backButton_ = button;
    }
  }
}

void CMainFrame::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("statusBar");
  pane0_ = new StatusTextPane(bar);
  pane0_->setObjectName("statusPane0");
  bar->addWidget(pane0_, 1);
  progress_ = new QProgressBar(bar);
  progress_->setObjectName("progressPane");
  progress_->setFixedWidth(300);
  progress_->setTextVisible(false);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  bar->addWidget(progress_);
  for (auto [id, name] : {std::pair{59137, "capsLockPane"}, {59138, "numLockPane"}, {59139, "scrollLockPane"}}) {
    auto* pane = new QLabel(bar);
    pane->setObjectName(name);
    pane->setProperty("textId", id);
    bar->addPermanentWidget(pane);
  }
}

void CMainFrame::AddMenuEntries(QMenu* menu, const void* itemsPtr) {
  const auto& items = *static_cast<const std::vector<polyglotte::MenuItem>*>(itemsPtr);
  for (const polyglotte::MenuItem& item : items) {
    if (item.IsPopup()) {
      QMenu* sub = menu->addMenu(QString::fromStdString(item.text));
      AddMenuEntries(sub, &item.items);
    } else if (item.id == 0) {
      menu->addSeparator();
    } else {
      QAction* action = MakeCommand(item.id);
      QString text = QString::fromStdString(item.text);
      // "Caption\tKey": the key is the shortcut as well.
      const qsizetype tab = text.indexOf('\t');
      if (tab >= 0) {
        action->setShortcut(QKeySequence(text.mid(tab + 1)));
        text.truncate(tab);
      }
      action->setText(text);
      menu->addAction(action);
    }
  }
}

void CMainFrame::ReloadMenus() {
  std::vector<polyglotte::MenuItem> menu;
  if (!polyglotte::LoadResMenu(kSource, menu, polyglotte::kMainMenu)) return;
  menuBar()->clear();
  editMenu_ = operationMenu_ = nullptr;
  for (const polyglotte::MenuItem& top : menu) {
    QMenu* popup = menuBar()->addMenu(QString::fromStdString(top.text));
    AddMenuEntries(popup, &top.items);
    auto holds = [&](int id) {
      return std::any_of(top.items.begin(), top.items.end(), [id](const auto& i) { return i.id == id; });
    };
    if (holds(cmd::kDelete)) editMenu_ = popup->menuAction();
    if (holds(cmd::kFormat)) operationMenu_ = popup->menuAction();
  }
  for (int id : {cmd::kChinese, cmd::kEnglish}) Command(id)->setCheckable(true);
  Command(cmd::kChinese)->setChecked(chinese_);
  Command(cmd::kEnglish)->setChecked(!chinese_);
  // Keep the level's menu: a reload alone does not change the level.
  ShowEditMenu(editShown_);
  toolBar_->setWindowTitle(chinese_ ? QString::fromUtf8("工具栏") : QString("Toolbar"));
  UpdateLockPanes();
}

void CMainFrame::UpdateLockPanes() {
  locks_ = lockSource_ ? lockSource_() : LockStates{};
  // A pane shows its text while its lock is on, and is empty while it is off.
  for (QLabel* pane : statusBar()->findChildren<QLabel*>()) {
    const int id = pane->property("textId").toInt();
    const bool on = id == 59137 ? locks_.caps : id == 59138 ? locks_.num : id == 59139 && locks_.scroll;
    if (!id) continue;
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(Text(id)) + 8);
    pane->setText(on ? Text(id) : QString());
  }
}

QString CMainFrame::LockPaneText(int id) const {
  for (QLabel* pane : statusBar()->findChildren<QLabel*>())
    if (pane->property("textId").toInt() == id) return pane->text();
  return {};
}

void CMainFrame::UpdateCommandCaptions() {
  for (int id : kToolBarIds) {
    QAction* action = Command(id);
    const QString text = Text(id);
    action->setText(text);
    action->setToolTip(text);
  }
  Command(cmd::kBackEntry)->setText(Text(cmd::kBack));
}

void CMainFrame::ShowEditMenu(bool edit) {
  editShown_ = edit;
  if (editMenu_) editMenu_->setVisible(edit);
  if (operationMenu_) operationMenu_->setVisible(!edit);
}

bool CMainFrame::EditMenuShown() const { return editMenu_ && editMenu_->isVisible(); }
bool CMainFrame::OperationMenuShown() const { return operationMenu_ && operationMenu_->isVisible(); }

bool UseVaultdeskLanguage(bool chinese, const std::string& programFolder) {
  // Qt's texts follow the choice even when the file is missing, as the pairs do.
  (void)UseQtTranslations(chinese);
  return UseVaultdeskTexts(chinese, programFolder);
}

QString BoxTitle() { return Text(polyglotte::kBoxTitle); }

bool CMainFrame::ApplyLanguage(bool chinese) {
  chinese_ = chinese;
  // Without the language file the texts stay as they were; the choice is still taken.
  const bool loaded = UseVaultdeskLanguage(chinese, programFolder_);
  if (loaded) {
    ReloadMenus();
    ShowStatusAgain();
  }
  Command(cmd::kChinese)->setChecked(chinese);
  Command(cmd::kEnglish)->setChecked(!chinese);
  return loaded;
}

void CMainFrame::ShowStatusAgain() {
  if (statusId_) pane0_->Show(Text(statusId_));
}

void CMainFrame::SelectChinese() { (void)ApplyLanguage(true); }

void CMainFrame::SelectEnglish() { (void)ApplyLanguage(false); }

void CMainFrame::ApplyStartLanguage() {
  if (IsChineseLanguage(languageName_))
    SelectChinese();
  else
    SelectEnglish();
  UpdateCommandCaptions();
}

void CMainFrame::ShowStatus(const QString& text) {
  statusId_ = 0;
  pane0_->Show(text);
}

void CMainFrame::ShowStatusOf(int id) {
  statusId_ = id;
  pane0_->Show(Text(id));
}

QString CMainFrame::StatusText() const { return pane0_->text(); }

void CMainFrame::CheckStatusText() {
  if (LockStates now = lockSource_ ? lockSource_() : LockStates{}; !(now == locks_)) UpdateLockPanes();
  if (chinese_) return;
  const QString text = pane0_->text();
  // Any character outside ASCII marks a text of the Chinese resources.
  if (!text.isEmpty() && text.at(0).unicode() >= 0x80) ShowStatus({});
}

}  // namespace fb::vault

#include "moc_main_frame.cpp"
