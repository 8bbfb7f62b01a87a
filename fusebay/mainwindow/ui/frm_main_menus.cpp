// The main menu and the buffer's pop-up menu: every entry with its form name, caption and
// shortcut. An entry is enabled where its command is bound; the rest stay offered but disabled
// until their commands are built.

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "fusebay/mainwindow/ui/frm_main.h"

namespace fb {
namespace {

// One menu line as data. The strings given as name are the ones the commands pass to MenuItem, for
// example "menuExit" below, so a renamed entry must be renamed there too. The defaults let most
// rows stop after the caption.
struct Entry {
  const char* name;  // objectName; "" for an unnamed separator
  const char* caption;  // "-" for a separator
  const char* shortcut = "";
  bool visible = true;
};

// One top-level menu. The list does not own its entries; kMainMenu keeps them alive because it has
// static storage, while a copy of a Head would copy only the view of them.
struct Head {
  const char* name;
  const char* caption;
  std::initializer_list<Entry> entries;
};

// Headings and entries appear in the order written here. An entry that sets visible has to give
// the shortcut first, so a hidden one without a key reads "", false, as menuSetNandBuff does. A
// separator gets a name only where it may have to be found again, like "N34", which is also
// hidden.
const Head kMainMenu[] = {
    {"hmenuFile", "文件(&F)",
     {{"menuOpenFile", "打开文件(&O)...", "Ctrl+O"},
      {"menuReLoad", "重新载入(&R)", "Ctrl+R"},
      {"menuSaveFile", "保存文件(&S)..."},
      {"", "-"},
      {"menuLoadExternData", "获取外部数据(&E)..."},
      {"", "-"},
      {"menuCloseFile", "关闭所有文件(&C)"},
      {"", "-"},
      {"menuExit", "退出(&X)"}}},
    {"hmenuEdit", "编辑(&E)",
     {{"menuUndo", "撤消键入(&U)", "Ctrl+Z"},
      {"menuRedo", "恢复键入(&R)"},
      {"", "-"},
      {"menuCopy", "复制(&C)", "Ctrl+C"},
      {"menuPaste", "粘帖(&P)", "Ctrl+V"},
      {"", "-"},
      {"menuFillBuff", "填充缓冲区(&I)...", "Ctrl+I"},
      {"menuClearBuff", "清空缓冲区(&B)"},
      {"", "-"},
      {"menuFind", "查找(&F)...", "Ctrl+F"},
      {"menuFindNext", "查找下一个(&N)", "F3"},
      {"menuLocate", "定位(&L)...", "Ctrl+L"},
      {"", "-"},
      {"menuEditBuff", "编辑缓冲区(&E)", "Ctrl+E"},
      {"menuLockBuff", "锁定缓冲区(&O)"}}},
    {"hmenuProject", "工程(&P)",
     {{"menuOpenProject", "打开工程(&O)..."},
      {"menuSaveProjectX", "保存工程(&S)"},
      {"menuSaveProjectAs", "工程另存为(&A)..."},
      {"menuCloseProject", "关闭工程(&C)"},
      {"", "-"},
      {"menuProjectOption", "工程属性(&P)..."},
      {"", "-"},
      {"menuOfflineProjectSave", "制作脱机工程(&M)"}}},
    {"hmenuChip", "芯片(&C)",
     {{"menuSelect", "选择芯片(&S)...", "F2"},
      {"menuConfig", "芯片配置(&G)...", "Ctrl+G"},
      {"", "-"},
      {"menuRead", "读取(&R)...", "F4"},
      {"menuBlank", "查空(&C)...", "F6"},
      {"menuProgram", "编程(&P)...", "F5"},
      {"menuVerify", "校验(&V)...", "F7"},
      {"menuErase", "擦除(&E)...", "F8"},
      {"menuAutoProgram", "自动编程(&U)..."},
      {"menuBatchProgram", "批量编程(&B)...", "F9"},
      {"", "-"},
      {"menuAutoINC", "芯片编号(&A)...", "Ctrl+N"},
      {"menuSetNandBuff", "芯片编程起末址(&N)...", "", false},
      {"", "-"},
      {"menuTest", "测试(&T)..."},
      {"menuTTLCMOS", "逻辑器件测试(&M)...", "", false},
      {"menuDetectEPROM", "EPROM自动识别(&D)"},
      {"N34", "-", "", false},
      {"menuTestP", "测试", "", false}}},
    {"hmenuOption", "选项(&O)", {{"menuSetting", "系统设置(&S)...", "Ctrl+S"}}},
    {"hmenuDevice", "设备(&D)", {{"N13", "-"}, {"menuRefreshDevice", "刷新设备(&R)"}}},
    {"hmenuHelp", "帮助(&H)",
     {{"menuHelp", "帮助(&H)", "F1"},
      {"", "-"},
      {"menuUpgrade", "升级固件(&F)..."},
      {"menuUpdate", "在线升级(&U)..."},
      {"menuAutoUpdate", "启动每月自动升级(&M)"},
      {"", "-"},
      {"menuAbout", "关于(&A)...", "F12"}}},
    {"English1", "语言(&L)",
     {{"cnsVersion", "Chinese Simple(&C)"}, {"enVersion", "English(&E)"}}},
};

// These entries go through the same AddEntry as the main menu, so they start disabled too, and
// each needs its own name even where the main menu offers a similar command.
const Entry kPopupMenu[] = {
    {"rmenuEdit", "编辑"},
    {"rmenuCopy", "复制", "Ctrl+C"},
    {"rMenuPaste", "粘贴", "Ctrl+V"},
    {"", "-"},
    {"rmenuClearAll", "清空所有缓冲区"},
    {"rmenuClear", "清空当前缓冲区"},
    {"rmenuFillData", "块填充..."},
    {"N7", "随机填充(&M)"},
    {"N10", "左移填充(&L)"},
    {"N11", "右移填充(R)"},
    {"N8", "自增填充(&I)"},
    {"N9", "自减填充(&D)"},
    {"", "-"},
    {"rmenuFind", "查找...", "Ctrl+F"},
    {"rmenuFindNext", "查找下一个", "F3"},
    {"rmenuLocate", "定位..."},
    {"N20", "交换..."},
};

// Turns one table row into an action owned by the menu. Captions are read as UTF-8, so this source
// has to stay in that encoding.
QAction* AddEntry(QMenu* menu, const Entry& e) {
  // The string_view makes this a comparison of text; two plain char pointers would be compared by
  // address.
  QAction* a = std::string_view(e.caption) == "-" ? menu->addSeparator()
                                                  : menu->addAction(QString::fromUtf8(e.caption));
  a->setObjectName(e.name);
  // Tests the first character, so a shortcut may be "" but not null.
  if (*e.shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(e.shortcut)));
  a->setVisible(e.visible);
  // Enabling is left to the code that binds a command. It does not show a hidden entry, because
  // visibility is a separate property.
  if (!a->isSeparator()) a->setEnabled(false);
  return a;
}

}  // namespace

// Has to run before the Bind methods: they use what MenuItem returns at once, for example to
// enable menuOpenFile.
void TfrmMain::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  for (const Head& head : kMainMenu) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(head.caption));
    menu->setObjectName(head.name);
    for (const Entry& e : head.entries) AddEntry(menu, e);
  }
  ui_.hmenuDevice = MenuHead("hmenuDevice");
  // The window owns the pop-up. No pointer is kept here, so the object name is the handle for
  // finding it later.
  auto* popup = new QMenu(this);
  popup->setObjectName("PopupMenu1");
  for (const Entry& e : kPopupMenu) AddEntry(popup, e);

  QAction* exit = MenuItem("menuExit");
  exit->setEnabled(true);
  connect(exit, &QAction::triggered, this, &QWidget::close);
  // The monthly-update tick: set in the form, kept in the settings file.
  QAction* autoUpdate = MenuItem("menuAutoUpdate");
  // Made checkable before it is ticked, since only a checkable action shows a tick.
  autoUpdate->setCheckable(true);
  autoUpdate->setChecked(true);
  autoUpdate->setEnabled(true);
}

}  // namespace fb
