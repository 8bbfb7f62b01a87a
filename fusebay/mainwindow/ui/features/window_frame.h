#pragma once
// The frame of the main window beside the chip commands: the two pane buttons, the menus' look,
// the device menu, the language switch, help, and the engineering entry's key combination.

#include <QObject>
#include <functional>
#include <memory>

#include "fusebay/mainwindow/menu_colors.h"
#include "fusebay/mainwindow/ui/main_feature.h"

class QActionGroup;
class QDockWidget;
class QMenu;

namespace fb {

class ChipPane;
class ConfigWords;
class ExplorerPane;
class TMenuStyle;
struct MainWorkspace;

// The program's texts in a language: the message catalogue, the forms' captions and Qt's own
// texts; open windows follow, and windows shown later take it. False when the English files
// could not be loaded (the texts stay as they were). The language menu and the window start here.
bool UseProgramLanguage(bool english);

// What the frame asks of the window it sits in.
struct WindowFrameHost {
  std::function<void()> revealEngineeringMenu;
  // The status bar's panel widths and link light after the language changed.
  std::function<void(bool firstPanelAgain)> layoutStatusBar;
  DockPanes panes;
  QMenu& deviceMenu;  // hmenuDevice
};

class WindowFrame : public QObject, public MainFeature {
 public:
  WindowFrame(MainWorkspace& ws, ChipPane& chipPane, ConfigWords& configWords, ExplorerPane& explorer,
              WindowFrameHost host);
  ~WindowFrame() override;

  // The menus take the window's look for the screen (after the window knows its dpi and colours).
  void ApplyMenuStyle(int screenDpi, const MenuColorSet& colors);
  TMenuStyle* MenuStyle() const { return style_; }

  // BtnRight and BtnBottom: hide the pane's host, or show it back where it was.
  void BtnRightClick();
  void BtnBottomClick();

  void FillDeviceMenu();
  void AddDeviceMenuItem(int number);
  void ClearDeviceMenu();
  void menuRefreshDeviceClick();
  int AttachedDevices() const { return attachedDevices_; }

  // 2052 Chinese, 1033 English. Refused while the project is locked or the buffer hidden.
  void SwitchLanguage(int locale);
  void cnsVersionClick() { SwitchLanguage(2052); }
  void enVersionClick() { SwitchLanguage(1033); }
  void menuHelpClick();

  // Ctrl+Alt+T or Ctrl+Alt+F5 anywhere in the window.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TogglePane(QDockWidget& pane, Qt::DockWidgetArea site);

  MainWorkspace& ws_;
  ChipPane& chipPane_;
  ConfigWords& configWords_;
  ExplorerPane& explorer_;
  WindowFrameHost host_;
  TMenuStyle* style_ = nullptr;  // owned by the window, deleted after the menus
  QActionGroup* deviceGroup_ = nullptr;  // the device entries' group, owned by the device menu
  int attachedDevices_ = 0;
};

}  // namespace fb
