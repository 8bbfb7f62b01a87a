/*
 * Each command handler fills a RememberedDialogs::Command with a factory and, where needed,
 * prepare and closed steps, then hands it to the workspace's Run. The constructor binds the
 * handlers to their command names, and commands that need a chip or a device link return early
 * without one. Protect and unprotect share one path and reach the device through a small adapter
 * over the link. Results flow back through the closed callbacks, which refresh the checksum or
 * select the chip again.
 */
#include "fusebay/mainwindow/ui/features/small_dialog_commands.h"

#include <QCoreApplication>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/paths.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/small_dialogs.h"
#include "fusebay/mainwindow/ui/features/chip_pane.h"
#include "fusebay/mainwindow/ui/features/chip_selection.h"
#include "fusebay/mainwindow/ui/frm_about.h"
#include "fusebay/mainwindow/ui/frm_protect.h"
#include "fusebay/mainwindow/ui/frm_setting.h"
#include "fusebay/mainwindow/ui/frm_upgrade.h"
#include "fusebay/mainwindow/ui/main_workspace.h"

namespace fb {
namespace {

// The protect dialogs' steps on the device link.
class LinkProtectSteps : public IProtectSteps {
 public:
  explicit LinkProtectSteps(CBasicComm& comm) : comm_(comm) {}
  // The first step of the sequence: the run starts here.
  ErrorCode CheckPinContact() override {
    comm_.StartRun();
    return comm_.CheckPinContact();
  }
  ErrorCode PowerOn() override { return comm_.PowerOn(false, nullptr, 0); }
  ErrorCode Protect() override { return comm_.Protect(); }
  ErrorCode Unprotect() override { return comm_.Unprotect(); }
  ErrorCode PowerOff() override { return comm_.PowerOff(false); }

 private:
  CBasicComm& comm_;
};

}  // namespace

// The bound callbacks capture this, so the object has to live as long as the workspace can still
// run these commands.
SmallDialogCommands::SmallDialogCommands(MainWorkspace& ws, ChipPane& chipPane, ChipSelection& selection)
    : ws_(ws), chipPane_(chipPane), selection_(selection), programFile_(QCoreApplication::applicationFilePath()) {
  ws.commands.Bind({"menuSetting", "BtnSetting"}, [this] { menuSettingClick(); });
  ws.commands.Bind({"menuSetNandBuff"}, [this] { menuSetNandBuffClick(); });
  ws.commands.Bind({"BtnProtect"}, [this] { BtnProtectClick(); });
  ws.commands.Bind({"BtnUnprotect"}, [this] { BtnUnprotectClick(); });
  ws.commands.Bind({"menuUpgrade"}, [this] { menuUpgradeClick(); });
  ws.commands.Bind({"menuAbout"}, [this] { menuAboutClick(); });
  ws.commands.Bind({"menuUpdate"}, [this] { menuUpdateClick(); });
  // This factory lets foSetting be built without menuSettingClick. It captures the workspace
  // rather than this, and reads the chip when it runs, not when it is registered, so a chip must
  // be selected by then.
  ws.dialogs.Register({{foSetting}, [&ws](QWidget* parent) {
                         return std::make_unique<TfrmSetting>(ws.state.Settings, *ws.chip, ws.state.ModelFlags.CanBatch,
                                                              parent);
                       }});
}

// isHidden is true only when the view itself was hidden, so a view whose parent window is not on
// screen still counts as shown.
bool SmallDialogCommands::HexViewShown() const { return !ws_.hexView.isHidden(); }

void SmallDialogCommands::menuSettingClick() {
  // The settings dialog takes the chip by dereferencing it, so without a chip there is nothing to
  // open.
  if (!ws_.chip) return;
  RememberedDialogs::Command c;
  c.record = foSetting;
  c.create = [this](QWidget* parent) {
    auto d = std::make_unique<TfrmSetting>(ws_.state.Settings, *ws_.chip, ws_.state.ModelFlags.CanBatch, parent);
    d->SetHexViewShown(HexViewShown());
    return d;
  };
  // The cast holds because both factories for foSetting, this one and the registered one, build a
  // TfrmSetting.
  c.prepare = [](QDialog& d) { static_cast<TfrmSetting&>(d).Prepare(); };
  c.closed = [this](QDialog&, int result) {
    // A cancelled dialog leaves the checksum as it was, and so does an accepted one while the hex
    // view is hidden.
    if (result == QDialog::Accepted && HexViewShown()) chipPane_.UpdateCheckSum();
  };
  (void)ws_.dialogs.Run(c);
}

void SmallDialogCommands::menuSetNandBuffClick() {
  RememberedDialogs::Command c;
  c.remembered = false;
  c.create = [this](QWidget* parent) {
    return std::make_unique<TfrmNandBgnEnd>(ws_.state.NandRange, ws_.state.ChipOptions.NandRealEnd, parent);
  };
  c.closed = [this](QDialog&, int result) {
    // The chip record takes the new window when the chip is selected again.
    if (result == QDialog::Accepted)
      (void)selection_.SelectChip(ws_.state.ChipRequest.Manufactory, ws_.state.ChipRequest.ChipName);
  };
  (void)ws_.dialogs.Run(c);
}

void SmallDialogCommands::RunProtect(bool protect) {
  if (!ws_.link) return;
  // The dialog works on this local object by reference, so it must be finished with it before Run
  // returns. A dialog that stays open longer would need the steps to be owned elsewhere.
  LinkProtectSteps steps(*ws_.link);
  RememberedDialogs::Command c;
  c.remembered = false;
  c.focus = RememberedDialogs::Command::Focus::None;
  // The return type is spelled out because the two branches make pointers to different dialog
  // classes.
  c.create = [this, &steps, protect](QWidget* parent) -> std::unique_ptr<QDialog> {
    if (protect) return std::make_unique<TfrmProtect>(ws_.hexView.Buffer(), steps, parent);
    return std::make_unique<TfrmUnprotect>(ws_.hexView.Buffer(), steps, parent);
  };
  (void)ws_.dialogs.Run(c);
}

void SmallDialogCommands::BtnProtectClick() { RunProtect(true); }
void SmallDialogCommands::BtnUnprotectClick() { RunProtect(false); }

void SmallDialogCommands::menuUpgradeClick() {
  if (!ws_.link) return;
  RememberedDialogs::Command c;
  c.remembered = false;
  c.create = [this](QWidget* parent) { return std::make_unique<TfrmUpgrade>(*ws_.link, ws_.app.pump, parent); };
  (void)ws_.dialogs.Run(c);
}

void SmallDialogCommands::menuAboutClick() {
  RememberedDialogs::Command c;
  c.remembered = false;
  c.create = [this](QWidget* parent) {
    std::string firmware;
    // Without a link the firmware text stays empty and the box still opens.
    if (ws_.link) {
      int major = 0, minor = 0;
      bool read = ws_.link->GetOnlineFirmwareVersion(major, minor);
      // Worked out before the offline read, which reuses read, major and minor and would overwrite
      // the online values.
      const int online = FirmwareVersion(read, major, minor);
      read = ws_.link->GetOfflineFirmwareVersion(major, minor);
      firmware = FirmwareVersionsText(online, FirmwareVersion(read, major, minor));
    }
    return std::make_unique<TfrmAbout>(ws_.state.Folders, ProgramFolder(), programFile_.toStdString(), firmware,
                                       parent);
  };
  (void)ws_.dialogs.Run(c);
}

void SmallDialogCommands::menuUpdateClick() {
  RememberedDialogs::Command c;
  c.remembered = false;
  c.focus = RememberedDialogs::Command::Focus::None;
  c.create = [](QWidget* parent) { return std::make_unique<TfrmAppUpgrade>(ProgramFolder(), parent); };
  (void)ws_.dialogs.Run(c);
}

}  // namespace fb
