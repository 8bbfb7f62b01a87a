#pragma once
// The engineering console behind the main window: its menu item, which only an engineering mode
// switched on at start-up lets the key chord reveal, the console itself (modal, one at a time)
// and the command-sequence window, which lives from start-up to shut-down.

#include <memory>

#include "fusebay/mainwindow/ui/main_feature.h"

namespace fb {

struct MainWorkspace;
class TfrmCombine;

class EngineeringConsole : public MainFeature {
 public:
  // engineering false: the chord does nothing and the console cannot be reached.
  EngineeringConsole(MainWorkspace& ws, bool engineering);
  ~EngineeringConsole() override;

  // Ctrl+Alt+T or Ctrl+Alt+F5: the menu item and its separator stay visible until the end.
  void RevealMenu();
  void menuTestPClick();
  TfrmCombine& frmCombine() { return *combine_; }

 private:
  MainWorkspace& ws_;
  bool engineering_;
  std::unique_ptr<TfrmCombine> combine_;
};

}  // namespace fb
