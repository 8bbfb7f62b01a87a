#pragma once
// What the two PLD dialogs work with besides their controls; the main window gives it. Everything
// must outlive the dialog.

#include "fusebay/operations/ui/operation_dialog.h"

namespace fb {

struct AppContext;
class CBasicInfo;
class CBasicComm;
class CFuseMap;
class CZoneBuffer;

struct PldDialogHost {
  AppContext* app = nullptr;  // state (operation list, protect mode), host (lights, speaker, erase)
  CBasicInfo* chip = nullptr;
  CBasicComm* comm = nullptr;
  CFuseMap* fuses = nullptr;      // the fuse-map editor's fuses
  CZoneBuffer* buffer = nullptr;  // the data buffer (map-driven chips)
};

// A close during a run waits for its end; the run stops early only through the exit button, which
// lets the running pass finish its row.
inline constexpr TOperationDialog::CloseRules kPldCloseRules{
    .waitForRun = true, .cancelsRun = false, .escapeDuringRun = true};

}  // namespace fb
