#pragma once
// The main window's side of the built-in serial numbers: the serial-number command and its
// dialog, the initial-value file that carries the next number across runs, the remembered
// serial-number boxes, the area's mark in the hex view, and the hooks the operation engines call
// around each chip.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fusebay/mainwindow/ui/main_feature.h"
#include "fusebay/operations/serial_number_keeper.h"

namespace fb {

class ChipPane;
class ISerialNumberHooks;
class ISnDialogHost;
struct MainWorkspace;

class SerialNumberCommands : public MainFeature {
 public:
  SerialNumberCommands(MainWorkspace& ws, ChipPane& pane);
  ~SerialNumberCommands() override;

  // Serial numbers are off for a new chip, area included.
  void ChipLoaded() override;

  // The serial-number command (menuAutoINC, Ctrl+N): the dialog, restored from and saved back to
  // its remembered states.
  void menuAutoINCClick();
  // The initial-value file of the built-in increment (SnSettings.InitFile). Both are false when
  // serial numbers are off or come from a plug-in, and true without touching anything while no
  // file is set. WriteSnInitFile saves the area's bytes (the number the next chip receives);
  // false when that failed, with the reason in SnInitFileError (callers report it).
  // ReadSnInitFile loads them back (a missing file loads nothing) and keeps the number from then
  // on. A file that cannot be used loads nothing and gives false, after asking whether to number
  // on from the number the buffer holds (the file is then written again); otherwise no chip is
  // numbered until the file is mended.
  bool ReadSnInitFile();
  bool WriteSnInitFile();
  // The serial-number dialog's built-in page (see ISnDialogHost).
  bool WeighInitFile(const tgINCStruct& inc, const std::string& file);
  bool StartBuiltInNumbers();
  const std::string& SnInitFileError() const { return fileError_; }
  // The file numbered from until now goes on receiving every number once another (now) took over.
  void FollowInitFile(const std::string& file, const std::string& now);
  // Built-in numbering has ended (cleared, or a plug-in numbers now): the files it kept are weighed
  // afresh when it is set again, as in a new session.
  void BuiltInNumbersEnded();
  // The area took the number its file gives next, as a run starts: the checksum follows.
  void NumberShown();
  // An offline project made from the buffer numbers from the area's number too: the window's next
  // number moves on past the quantity it may program, or, without a limit, the user hears that
  // both give the same numbers.
  void OfflineProjectHandedOver(std::uint32_t quantity);
  // Ticks (or clears) the remembered serial-number box of the program dialog and batch wizard.
  void SetIncOption(bool on);
  // Frames the serial-number area (built-in) or the plug-in's ranges in the hex view and leaves
  // them out of the checksum.
  void MarkSnRanges();
  // The plug-in UserDllName names (made active when another one is) writes one chip's bytes into
  // the buffer / is told the chip was programmed. False, told to the user, when it failed.
  bool GetSnDataBeforeProgramming(int chipNumber, bool show);
  bool DoSnAfterProgramming(int chipNumber, std::string& message);
  // The services the serial-number dialog works on.
  ISnDialogHost& DialogHost() { return *dialogHost_; }
  // The hooks the operation engines call around each chip: the two plug-in steps above; saving
  // is WriteSnInitFile, its failure ec::SnAfterProgram with the reason in SnInitFileError.
  ISerialNumberHooks& EngineHooks() { return *engineHooks_; }

 private:
  MainWorkspace& ws_;
  ChipPane& pane_;
  std::string fileError_;
  // The next built-in number, kept while commands rewrite the buffer.
  CSnNumberKeeper keeper_;
  // What weighing the file before the dialog's apply decided: the file's number taken, or the
  // file already holding the buffer's.
  std::optional<std::vector<std::uint8_t>> takenFromFile_;
  bool fileHoldsNumber_ = false;
  std::unique_ptr<ISnDialogHost> dialogHost_;
  std::unique_ptr<ISerialNumberHooks> engineHooks_;
};

}  // namespace fb
