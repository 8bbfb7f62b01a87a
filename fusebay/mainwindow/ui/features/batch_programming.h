#pragma once
// The batch wizard behind the batch command: registered with the operation commands, its states
// remembered per chip (record ProgramGuide). PLD/GAL chips bring their own engine through
// SetPldEngine; until one is set their batch cannot start.

#include "fusebay/mainwindow/ui/main_feature.h"
#include "fusebay/operations/ui/frm_program_guide.h"

namespace fb {

class OperationCommands;
struct MainWorkspace;

class BatchProgramming : public MainFeature {
 public:
  BatchProgramming(MainWorkspace& ws, OperationCommands& operations);

  void SetPldEngine(GuideEngineFactory factory) { pldEngine_ = std::move(factory); }

 private:
  GuideEngineFactory pldEngine_;
};

}  // namespace fb
