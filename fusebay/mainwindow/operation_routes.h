#pragma once
// Which dialog each operation command of the main window opens for the current chip, in which
// mode and with which remembered states, and what the command checks before it opens it.

#include <optional>

#include "fusebay/projects/form_option.h"

namespace fb {

class CBasicInfo;

enum class OperationCommand { Read, Program, AutoProgram, Blank, Verify, Erase, OneTouch, Batch };

// The dialogs (or plug-in paths) the commands lead to.
enum class OperationDialog {
  PluginRead,    // the chip-family plug-in's read
  PluginVerify,  // the chip-family plug-in's verify
  ReadPLD,       // TfrmReadPLD
  Read900,       // TfrmRead900
  Read,          // TfrmRead (read, blank check and verify)
  ProgramPLD,    // TfrmProgramPLD
  Program,       // TfrmProgram
  VerifyLPC954,  // TfrmVerifyLPC954
  Verify900,     // TfrmVerify900
  Erase900,      // TfrmErase900
  Erase,         // TfrmErase
  OneTouch,      // TfrmOneTouch with the memory-chip engine
  OneTouchPLD,   // TfrmOneTouch with a PLD engine
  ProgramGuide,  // TfrmProgramGuide (the batch wizard)
};

// The dialogs' modes (their Tag).
inline constexpr int kTagRead = 82;
inline constexpr int kTagBlank = 66;
inline constexpr int kTagVerify = 86;
inline constexpr int kTagProgram = 80;
inline constexpr int kTagAutoProgram = 65;

struct OperationRoute {
  OperationDialog dialog = OperationDialog::Program;
  std::optional<int> tag;
  std::optional<FormOptionIndex> record;
  // The Tag is set after the controls are restored (the program dialog reads it when shown).
  bool tagAfterRestore = false;
  // The read dialog shows its mode before it is shown.
  bool showOperation = false;
  // The keyboard focus goes back to the buffer after the dialog closes ...
  bool focusBuffer = true;
  // ... already before the dialog is deleted.
  bool focusBeforeDelete = false;
  // Pre-checks, in this order: a protected project or hidden buffer stops the command; a
  // read-only buffer asks whether to make it editable; the automatic-program warning; the
  // batch question when the pin check is off.
  bool projectTests = false;
  bool readOnlyQuestion = false;
  bool autoProgramWarning = false;
  bool pinCheckQuestion = false;
};

// The first row of the command whose condition the chip meets.
OperationRoute RouteFor(OperationCommand command, const CBasicInfo& chip);

// Chip kinds by exact text of the chip record.
bool IsPldChip(const CBasicInfo& chip);
bool IsLpc900Chip(const CBasicInfo& chip);
bool IsPluginChip(const CBasicInfo& chip);
// LPC900 chips whose name begins with "P89LPC954".
bool IsLpc954Chip(const CBasicInfo& chip);

}  // namespace fb
