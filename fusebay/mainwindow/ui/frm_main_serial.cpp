// The main window's side of the built-in serial numbers: the serial-number command, the
// initial-value file and the remembered serial-number box.

#include <QAction>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/common/colors.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/operations/serial_number_hooks.h"
#include "fusebay/operations/serial_numbers.h"
#include "fusebay/operations/ui/frm_auto_inc.h"

namespace fb {
namespace {

// The serial-number area's mark: a purple frame; the first colour is kept, not drawn.
constexpr TColor kSnFrameColour = clPurple;
constexpr TColor kSnFirstColour = RGBColor(0xE0, 0xE0, 0xE0);

// Passes the serial-number dialog's requests on to the window. It keeps a plain reference, which
// holds because the window owns this object through snHost_.
class MainSnHost : public ISnDialogHost {
 public:
  explicit MainSnHost(TfrmMain& main) : main_(main) {}
  MainState& State() override { return main_.State(); }
  // Dereferences the current chip, so one must be selected; menuAutoINCClick returns early without
  // one.
  const CBasicInfo& Chip() override { return *main_.pBasicInfo(); }
  THexEditCtrl& HexView() override { return *main_.HexEditCtrl1; }
  IUserPrompt& Prompt() override { return *main_.Context().prompt; }
  bool WriteSnInitFile() override { return main_.WriteSnInitFile(); }
  std::string SnInitFileError() override { return main_.SnInitFileError(); }
  void MarkSnRanges() override { main_.MarkSnRanges(); }
  void SetIncOption(bool on) override { main_.SetIncOption(on); }
  void UpdateCheckSum() override { main_.UpdateCheckSum(); }

 private:
  TfrmMain& main_;
};

// Serial numbers counted by the built-in increment.
bool BuiltInOn(const SnSettingsGroup& sn) { return sn.Exist && !sn.UseUserDll; }

// What the operation engines call around each chip.
class MainSerialNumberHooks : public ISerialNumberHooks {
 public:
  // Like MainSnHost, it is owned by the window it refers to.
  explicit MainSerialNumberHooks(TfrmMain& main) : main_(main) {}
  // The counterpart of BuiltInOn: with Exist set exactly one of the two is true, and with Exist
  // clear both are false.
  bool UsesPlugin() const override {
    const SnSettingsGroup& sn = main_.State().SnSettings;
    return sn.Exist && sn.UseUserDll;
  }
  // Plug-ins are chosen and kept, but this program cannot run them: a run that needs one stops.
  bool BeforeProgramming(int) override {
    main_.Context().prompt->Ask("", kSnPluginsUnavailable, PromptButtons::Ok, PromptIcon::Error);
    return false;
  }
  // Shows no prompt of its own, unlike BeforeProgramming; the text goes back to the caller in
  // message.
  bool AfterProgramming(int, std::string& message) override {
    message = kSnPluginsUnavailable;
    return false;
  }
  ErrorCode SaveInitFile() override {
    // Serial numbers off: there is nothing to keep.
    if (!BuiltInOn(main_.State().SnSettings)) return ec::Ok;
    // An empty file name also ends in Ok, because WriteSnInitFile returns true for it. The check
    // above is needed since that method returns false when the built-in numbers are off, which
    // would be reported here as an error.
    return main_.WriteSnInitFile() ? ec::Ok : ec::SnAfterProgram;
  }

 private:
  TfrmMain& main_;
};

}  // namespace

// Created at the first request and then reused, so the dialogs all share one host.
ISnDialogHost& TfrmMain::SnDialogHost() {
  if (!snHost_) snHost_ = std::make_unique<MainSnHost>(*this);
  return *snHost_;
}

// Created on first use like the dialog host; ProgramHost hands its address to the program dialog.
ISerialNumberHooks& TfrmMain::SerialNumberHooks() {
  if (!snHooks_) snHooks_ = std::make_unique<MainSerialNumberHooks>(*this);
  return *snHooks_;
}

void TfrmMain::BindSerialNumberCommands() {
  QAction* item = MenuItem("menuAutoINC");
  item->setEnabled(true);
  connect(item, &QAction::triggered, this, &TfrmMain::menuAutoINCClick);
  RegisterDialogStates({{foAutoInc}, [this](QWidget* parent) {
                          return std::make_unique<TfrmAutoInc>(SnDialogHost(), parent);
                        }});
}

void TfrmMain::menuAutoINCClick() {
  if (!info_) return;
  DialogCommand command;
  command.record = foAutoInc;
  command.create = [this](QWidget* parent) { return std::make_unique<TfrmAutoInc>(SnDialogHost(), parent); };
  RunDialogCommand(command);
}

// False has two meanings: with an empty snFileError_ the built-in numbers are off, otherwise the
// text tells why saving failed. No prompt is shown here; the caller decides what to do with the
// error.
bool TfrmMain::WriteSnInitFile() {
  snFileError_.clear();
  const SnSettingsGroup& sn = state_.SnSettings;
  if (!BuiltInOn(sn)) return false;
  // No file chosen means nothing to write, which counts as success.
  if (sn.InitFile.empty()) return true;
  return SaveSnInitFile(HexEditCtrl1->Buffer(), sn.Inc, sn.InitFile, &snFileError_);
}

// Mirrors WriteSnInitFile, except that it reports a failure to the user itself.
bool TfrmMain::ReadSnInitFile() {
  snFileError_.clear();
  const SnSettingsGroup& sn = state_.SnSettings;
  if (!BuiltInOn(sn)) return false;
  if (sn.InitFile.empty()) return true;
  // Only Failed is an error; every other load result falls through to true.
  if (LoadSnInitFile(HexEditCtrl1->Buffer(), sn.Inc, sn.InitFile, &snFileError_) == SnInitLoad::Failed) {
    ctx_.prompt->Ask("", snFileError_, PromptButtons::Ok, PromptIcon::Error);
    return false;
  }
  return true;
}

// The qualified name is needed because this member hides the free function of the same name.
void TfrmMain::SetIncOption(bool on) { ::fb::SetIncOption(FormOptions, on); }

// Clears before testing, so the frame also disappears when the numbers were switched off or moved
// to a plug-in, and repeated calls do not pile up frames.
void TfrmMain::MarkSnRanges() {
  HexEditCtrl1->ClearSolidSection();
  const SnSettingsGroup& sn = state_.SnSettings;
  if (!BuiltInOn(sn)) return;
  HexEditCtrl1->AppendSolidSection(static_cast<int>(sn.Inc.Zone), sn.Inc.BgnAdr, sn.Inc.EndAdr, kSnFirstColour,
                                   kSnFrameColour);
}

}  // namespace fb
