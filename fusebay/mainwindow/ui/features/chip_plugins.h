#pragma once
// The two chip plug-ins of the main window: Ravelin's read and verify dialogs for the chips whose
// programmer reports only CRC words (the read and verify routes of that family), and Partsheet's
// chip notes after a chip is chosen in the browser. Each library is loaded by absolute path from
// the program's own folders at its first use and stays loaded until the program ends.

#include <memory>

#include "fusebay/common/chip_plugins.h"
#include "fusebay/mainwindow/ui/main_feature.h"

namespace fb {

class ChipSelection;
class CRavelinCallbacks;
class OperationCommands;
struct MainWorkspace;

class ChipPlugins : public MainFeature {
 public:
  ChipPlugins(MainWorkspace& ws, OperationCommands& operations, ChipSelection& selection);
  ~ChipPlugins() override;

  // The read and verify commands for the family: the plug-in's dialog, modal.
  void RavelinRead();
  void RavelinVerify();
  // The chip's notes: the built-in note of its key, then those of the note files.
  void ShowDeviceInfo();

  bool RavelinReadActive() const;
  // The module handles (null until loaded), for tests.
  void* RavelinHandle() const { return ravelinHandle_; }
  void* PartsheetHandle() const { return partsheetHandle_; }

 private:
  // The plug-in's dialog with this feature answering its callbacks meanwhile.
  template <typename Fn, typename Callback>
  void RunRavelin(const char* exportName, Callback callback, bool readActive);
  static void ReadCrcCallback(ChipReadRecord* record);
  static void VerifyCrcCallback(ChipVerifyRecord* record);

  MainWorkspace& ws_;
  std::unique_ptr<CRavelinCallbacks> callbacks_;
  void* ravelinHandle_ = nullptr;
  void* partsheetHandle_ = nullptr;
  // The feature whose dialog is open: the plug-in's callbacks are plain function pointers.
  static ChipPlugins* active_;
};

}  // namespace fb
