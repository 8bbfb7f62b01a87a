#pragma once
// The one-touch production run and the operation-list dialog behind the program dialog's setup
// button: both dialogs registered with the operation commands, their states remembered per chip.

#include "fusebay/mainwindow/ui/main_feature.h"

namespace fb {

class OperationCommands;
struct MainWorkspace;

class ProductionRun : public MainFeature {
 public:
  ProductionRun(MainWorkspace& ws, OperationCommands& operations);
};

}  // namespace fb
