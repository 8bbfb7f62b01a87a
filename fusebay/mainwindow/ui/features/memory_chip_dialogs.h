#pragma once
// The dialogs of memory chips that read, blank-check, verify and erase: the operation commands
// open them for the routes they serve, and the read dialog's three modes keep their remembered
// states.

#include <functional>
#include <vector>

#include "fusebay/mainwindow/ui/main_feature.h"
#include "fusebay/operations/parameter_box.h"
#include "fusebay/operations/ui/frm_erase.h"
#include "fusebay/operations/ui/frm_read.h"

namespace fb {

struct MainWorkspace;
class OperationCommands;

class MemoryChipDialogs : public MainFeature {
 public:
  MemoryChipDialogs(MainWorkspace& ws, OperationCommands& operations);

  // The chip's configuration items that the read dialog offers as parameter boxes, in their
  // order; none until the configuration words give them.
  using ConfigItems = std::function<std::vector<ConfigParameterItem>()>;
  void SetConfigItems(ConfigItems items) { configItems_ = std::move(items); }

  ReadDialogHost ReadHost();
  EraseDialogHost EraseHost();

 private:
  MainWorkspace& ws_;
  ConfigItems configItems_;
};

}  // namespace fb
