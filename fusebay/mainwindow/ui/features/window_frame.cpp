/*
 * Handles the main window's frame: its side panes, menu style, device menu, language switch, help
 * file and a hidden key combination. The constructor binds the commands and installs the object as
 * an application-wide event filter, which the destructor takes off again. The device menu is
 * rebuilt from the link's device count, with its entries placed ahead of the menu's fixed ones. A
 * language switch reloads the texts first and then brings the panes, status bar, configuration
 * form and explorer sections into line with them.
 */
#include "fusebay/mainwindow/ui/features/window_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/common/ui/form_language.h"
#include "fusebay/common/ui/qt_translations.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/mainwindow/ui/features/chip_pane.h"
#include "fusebay/mainwindow/ui/features/config_words.h"
#include "fusebay/mainwindow/ui/features/explorer_pane.h"
#include "fusebay/mainwindow/ui/frm_about.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/mainwindow/ui/menu_style.h"

namespace fb {

// The language actions are looked up and used here, so they must already exist among the
// workspace's commands. The callbacks capture this, which has to outlive their use.
WindowFrame::WindowFrame(MainWorkspace& ws, ChipPane& chipPane, ConfigWords& configWords, ExplorerPane& explorer,
                         WindowFrameHost host)
    : ws_(ws), chipPane_(chipPane), configWords_(configWords), explorer_(explorer), host_(std::move(host)) {
  ws.commands.Bind({"BtnRight"}, [this] { BtnRightClick(); });
  ws.commands.Bind({"BtnBottom"}, [this] { BtnBottomClick(); });
  ws.commands.Bind({"menuRefreshDevice"}, [this] { menuRefreshDeviceClick(); });
  ws.commands.Bind({"menuHelp"}, [this] { menuHelpClick(); });
  ws.commands.Bind({"cnsVersion"}, [this] { cnsVersionClick(); });
  ws.commands.Bind({"enVersion"}, [this] { enVersionClick(); });
  // The language entries show which language is on.
  auto* languages = new QActionGroup(&ws.window);
  // An action group is exclusive by default, so ticking one language clears the other.
  for (const char* name : {"cnsVersion", "enVersion"}) {
    QAction* a = ws.commands.Item(name);
    a->setCheckable(true);
    languages->addAction(a);
  }
  ws.commands.Item(LanguageCode() == 69 ? "enVersion" : "cnsVersion")->setChecked(true);
  qApp->installEventFilter(this);
}

// Taken off before the members go, so that no event is filtered through a half-destroyed object.
WindowFrame::~WindowFrame() { qApp->removeEventFilter(this); }

void WindowFrame::ApplyMenuStyle(int screenDpi, const MenuColorSet& colors) {
  delete style_;
  style_ = new TMenuStyle(screenDpi, colors);
  // QWidget::setStyle does not take ownership, so the window is made the parent that frees the
  // style.
  style_->setParent(&ws_.window);
  ws_.window.menuBar()->setStyle(style_);
  // Only menus that exist now are reached, at whatever depth. One added later keeps the default
  // style until this runs again.
  for (QMenu* menu : ws_.window.findChildren<QMenu*>()) menu->setStyle(style_);
}

// --- panes -------------------------------------------------------------------------------------

void WindowFrame::TogglePane(QDockWidget& pane, Qt::DockWidgetArea site) {
  if (pane.isVisible()) {
    pane.hide();
    return;
  }
  // A floating pane comes back as its window; a docked one into its site, filling it.
  if (!pane.isFloating()) ws_.window.addDockWidget(site, &pane);
  // The content is shown as well, since a widget that was hidden on its own would otherwise leave
  // the pane empty.
  pane.show();
  if (pane.widget()) pane.widget()->show();
}

void WindowFrame::BtnRightClick() { TogglePane(host_.panes.right, Qt::RightDockWidgetArea); }
void WindowFrame::BtnBottomClick() { TogglePane(host_.panes.bottom, Qt::BottomDockWidgetArea); }

// --- device menu ---------------------------------------------------------------------------------

void WindowFrame::FillDeviceMenu() {
  // Without a link the count is 0 and no entries are added.
  attachedDevices_ = ws_.link ? ws_.link->Transport().Usb().DeviceCount() : 0;
  for (int n = 0; n < attachedDevices_; ++n) AddDeviceMenuItem(n);
}

void WindowFrame::AddDeviceMenuItem(int number) {
  QMenu& menu = host_.deviceMenu;
  // The group is made once and kept across refreshes. Deleting an action also takes it out of its
  // group.
  if (!deviceGroup_) {
    deviceGroup_ = new QActionGroup(&menu);
    deviceGroup_->setObjectName("DeviceGroup");
  }
  auto* item = new QAction(QString::fromStdString(Msg(S_Device)) + QString::number(number), &menu);
  item->setData(number);
  item->setCheckable(true);
  item->setChecked(ws_.link && number == ws_.link->DeviceIndex());
  deviceGroup_->addAction(item);
  // Choosing an entry changes nothing: the open programmer stays the one in use.
  QObject::connect(item, &QAction::triggered, item, [this, item] {
    // The click has already moved the tick within the exclusive group, so each entry is set again
    // from the link's index. With device 0 open, choosing entry 2 ends with 0 ticked.
    for (QAction* a : item->actionGroup()->actions()) a->setChecked(ws_.link && a->data().toInt() == ws_.link->DeviceIndex());
  });
  const QList<QAction*> entries = menu.actions();
  // Each entry goes in front of the current first one, so three devices read 2, 1, 0 from the top,
  // followed by the fixed entries. A null position appends to an empty menu.
  menu.insertAction(entries.isEmpty() ? nullptr : entries.first(), item);
}

void WindowFrame::ClearDeviceMenu() {
  const QList<QAction*> entries = host_.deviceMenu.actions();
  // The last two entries are the menu's own and stay. With three devices there are five entries,
  // and indexes 0 to 2 are deleted. The list is a copy, so the indexes hold while the menu
  // shrinks. Adding another fixed entry means changing the 2.
  for (int i = 0; i + 2 < entries.size(); ++i) delete entries[i];
}

void WindowFrame::menuRefreshDeviceClick() {
  // Clearing comes first, or the old entries would stay beside the new ones.
  ClearDeviceMenu();
  FillDeviceMenu();
}

// --- language and help ---------------------------------------------------------------------------

bool UseProgramLanguage(bool english) {
  if (english) {
    const auto file = ExistingProgramPath("Lang\\ENU.lng");
    // A missing or unreadable language file returns before the form texts, Qt translations and
    // open windows are touched.
    if (!file || !LoadLanguageFile(*file)) return false;
  } else {
    UseBuiltInLanguage();
  }
  // From here on LanguageCode is read again, so the language must already have been switched
  // above.
  const auto qm = ProgramPath("Lang\\fusebay_en.qm");
  (void)UseFormLanguage(LanguageCode(), qm.value_or(""));
  (void)UseQtTranslations(LanguageCode() == 67);
  // Comes last, once the program, form and Qt texts have all been chosen.
  RetranslateOpenWindows();
  return true;
}

void WindowFrame::SwitchLanguage(int locale) {
  // Any locale other than 1033 selects the built-in language.
  const bool english = locale == 1033;
  QAction* chosen = ws_.commands.Item(english ? "enVersion" : "cnsVersion");
  if (ws_.IsProjectLocked() || ws_.IsBufferHidden()) {
    // The tick stays on the language in use.
    ws_.commands.Item(LanguageCode() == 69 ? "enVersion" : "cnsVersion")->setChecked(true);
    return;
  }
  chosen->setChecked(true);
  // The entries' labels were built from the old language's message, so they are dropped here. The
  // next FillDeviceMenu makes them in the current one.
  ClearDeviceMenu();
  if (UseProgramLanguage(english)) {
    // The panes dock into their sites again, filling them.
    for (auto [pane, site] : {std::pair{&host_.panes.right, Qt::RightDockWidgetArea}, std::pair{&host_.panes.bottom, Qt::BottomDockWidgetArea}}) {
      pane->setFloating(false);
      ws_.window.addDockWidget(site, pane);
    }
  }
  if (host_.layoutStatusBar) host_.layoutStatusBar(false);
  chipPane_.lblFirstClick();
  if (host_.layoutStatusBar) host_.layoutStatusBar(true);
  // Set after the language has changed and before the configuration form is bound again.
  ws_.state.Folders.CfgFolder = ConfigFolderForLanguage();
  // The form binds to the new language's configuration file over what zone 3 holds; the section
  // takes the new title even for a chip without one.
  if (ws_.chip && ws_.chip->HasConfigFile) (void)configWords_.RebindForLanguage();
  explorer_.ShowConfigInfo();
  explorer_.ShowSerialNumberInfo();
  if (ws_.app.pump) ws_.app.pump();
}

void WindowFrame::menuHelpClick() {
  const char* file = LanguageCode() == 67 ? "BriskcutHelp_ch.chm" : "BriskcutHelp_en.chm";
  // What the desktop does with the file is its own business; a missing file changes nothing here.
  if (DesktopOpenerHook()) (void)DesktopOpenerHook()(QUrl::fromLocalFile(QString::fromStdString((ProgramFolder() / file).string())));
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == &ws_.window) {
    auto* key = static_cast<QKeyEvent*>(event);
    const auto mods = key->modifiers();
    // Ctrl+Alt+T or Ctrl+Alt+F5 counts, with other modifiers allowed. Holding the keys down does
    // not repeat it.
    if ((mods & Qt::ControlModifier) && (mods & Qt::AltModifier) && (key->key() == Qt::Key_T || key->key() == Qt::Key_F5) &&
        !key->isAutoRepeat()) {
      if (host_.revealEngineeringMenu) host_.revealEngineeringMenu();
    }
  }
  // The key is not consumed, so the focused widget still receives it.
  return QObject::eventFilter(watched, event);
}

}  // namespace fb
