#pragma once
// The main window's side of the built-in serial numbers: the serial-number command and its
// dialog, the initial-value file that carries the next number across runs, the remembered
// serial-number boxes, the area's mark in the hex view, and the hooks the operation engines call
// around each chip.

#include <cstdint>
#include <functional>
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
  // file is set. WriteSnInitFile keeps the area's bytes (the number the next chip receives) in
  // the file in its turn, or takes the number another copy moved the file on to; false when that
  // failed, with the reason in SnInitFileError (callers report it).
  // ReadSnInitFile loads them back (a missing file loads nothing) and keeps the number from then
  // on. A file that cannot be used loads nothing and gives false, after asking whether to number
  // on from the number the buffer holds (the file is then written again); otherwise no chip is
  // numbered until the file is mended. A file the project named outside itself (namedByProject)
  // must also be one numbering left (SnSharedFileFault).
  bool ReadSnInitFile(bool namedByProject = false);
  bool WriteSnInitFile();
  // The serial-number dialog's built-in page (see ISnDialogHost).
  bool WeighInitFile(const tgINCStruct& inc, const std::string& file);
  bool StartBuiltInNumbers();
  const std::string& SnInitFileError() const { return fileError_; }
  // Save Project's turn at the initial-value file it numbers from: with the file's folder locked,
  // a number another copy moved on there is placed in the area first, then write runs, given the
  // bytes the file must hold (null when it holds them already). With numbering off write alone
  // runs. False, with *error, when the file cannot be used or another copy kept its folder.
  using SnFileWriter = std::function<bool(const std::vector<std::uint8_t>* bytes, std::string* error)>;
  bool KeepNumberIn(const std::string& file, const SnFileWriter& write, std::string* error);
  // Built-in numbering has ended (cleared, or a plug-in numbers now): the files it kept are weighed
  // afresh when it is set again, as in a new session.
  void BuiltInNumbersEnded();
  // The area took the number its file gives next, as a run starts: the checksum follows.
  void NumberShown();
  // An offline project made from the buffer numbers from the area's number too. Before it is
  // built, its numbers are taken from the file in their turn (a number another copy moved the file
  // on to first): with a quantity limit the whole block, the window's next number past it; false,
  // said, when the file cannot give them. Once the command ends: handed over, the user hears the
  // block (or, without a limit, that both give the same numbers); not handed over, the block goes
  // back unless another copy numbered since.
  bool ReserveOfflineNumbers(std::uint32_t quantity);
  void OfflineProjectHandedOver(bool handedOver);
  // What the serial-number dialog's test is about to change, as it stands (see ISnDialogHost).
  std::function<void()> KeepForCancel(const tgINCStruct& area);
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
  // The area's number taken from the file, or count numbers past it (count 0: the file keeps the
  // area's), *taken the first and the next; with no file set, counted from the area.
  bool TakeNumbers(const SnTake& take, SnTaken* taken = nullptr);

  MainWorkspace& ws_;
  ChipPane& pane_;
  std::string fileError_;
  // The next built-in number, kept while commands rewrite the buffer.
  CSnNumberKeeper keeper_;
  // What weighing the file before the dialog's apply decided: the file's number taken, or the
  // file already holding the buffer's.
  std::optional<std::vector<std::uint8_t>> takenFromFile_;
  bool fileHoldsNumber_ = false;
  // The user keeps the buffer's number over the one seen in the file / over a file that cannot be
  // used.
  std::optional<std::vector<std::uint8_t>> overFile_;
  bool replaceUnusable_ = false;
  // The numbers an offline project being made took.
  struct OfflineBlock {
    std::uint32_t quantity = 0;
    std::vector<std::uint8_t> first, next;
  };
  std::optional<OfflineBlock> offline_;
  std::unique_ptr<ISnDialogHost> dialogHost_;
  std::unique_ptr<ISerialNumberHooks> engineHooks_;
};

}  // namespace fb
