/*
 * Turns a click on an operation button or menu item into the dialog that serves it for the current
 * chip. One table connects the controls to Run; Run asks RouteFor for the command's route, finds
 * the dialog registered under it, puts the route's questions to the user and hands creation, mode
 * and record to ws_.dialogs. UpdateUsable consults the same routes and dialog map, so a control is
 * enabled only where Run would find an entry. Visibility is separate and follows the chip and the
 * model.
 */
#include "fusebay/mainwindow/ui/features/operation_commands.h"

#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/chiptools/lpc900/lpc900_frames.h"
#include "base/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/chip_display.h"
#include "fusebay/mainwindow/ui/features/serial_number_commands.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/operations/ui/frm_hcs301.h"

namespace fb {
namespace {

struct CommandControls {
  OperationCommand command;
  const char* button;  // null: a menu item only
  const char* item;    // null: a button only
};

// The constructor connects from this table and UpdateUsable enables from it, so a new row gets
// both. Buttons without a row, such as BtnSelect and BtnConfig, are only shown, hidden and stacked
// here.
constexpr CommandControls kCommandControls[] = {
    {OperationCommand::Read, "BtnRead", "menuRead"},
    {OperationCommand::Program, "BtnProgram", "menuProgram"},
    {OperationCommand::AutoProgram, nullptr, "menuAutoProgram"},
    {OperationCommand::Blank, "BtnBlank", "menuBlank"},
    {OperationCommand::Verify, "BtnVerify", "menuVerify"},
    {OperationCommand::Erase, "BtnErase", "menuErase"},
    {OperationCommand::OneTouch, "BtnOneTouch", nullptr},
    {OperationCommand::Batch, "BtnBatch", "menuBatchProgram"},
};

// The left pane's buttons in their stacking order, the select button first.
ButtonMetrics MetricsForScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return MetricsForScreenWidth(screen ? screen->geometry().width() : 1024);
}

}  // namespace

// The pane must already carry a QBoxLayout, since the result of the cast is dereferenced at once.
// buttonStack_ is taken from buttons_, so buttons_ must stay declared before it in the class.
OperationCommands::OperationCommands(MainWorkspace& ws, SerialNumberCommands& serialNumbers, OperationButtons buttons)
    : ws_(ws),
      serialNumbers_(serialNumbers),
      buttons_(buttons),
      buttonStack_(*qobject_cast<QBoxLayout*>(buttons_.pane.layout())) {
  for (const CommandControls& c : kCommandControls) {
    const OperationCommand command = c.command;
    if (c.button) ws_.commands.Connect({c.button}, [this, command] { Run(command); });
    if (c.item) ws_.commands.Connect({c.item}, [this, command] { Run(command); });
  }
  auto program = [this](QWidget* parent) { return std::make_unique<TfrmProgram>(ProgramHost(), parent); };
  RegisterDialog(OperationDialog::Program, {program, {}, {}});
  ws_.dialogs.Register({{foProgram}, program});
  LayoutOperationButtons();
}

// Needs a link, which is dereferenced for BindLpc900Frames; Run checks for one first. The host
// points into the workspace as it is now, so the factories build a new one for each dialog instead
// of keeping one across a change of chip.
ProgramDialogHost OperationCommands::ProgramHost() {
  ProgramDialogHost host;
  host.app = &ws_.app;
  host.chip = ws_.chip.get();
  host.comm = ws_.link.get();
  host.buffer = &ws_.hexView.Buffer();
  host.serialNumbers = &serialNumbers_.EngineHooks();
  host.lpc900 = BindLpc900Frames(*ws_.link);
  host.configItems = configItems_;
  host.operationSetup = operationSetup_;
  host.hcs301Settings = [this](QWidget* parent, int room) {
    TfrmHCS301 dialog(ws_.state.Hcs301Settings, ws_.Prompt(), room, parent);
    dialog.exec();
  };
  return host;
}

// A dialog registered after the chip was loaded makes its commands usable at once. Registering the
// same key again replaces the entry.
void OperationCommands::RegisterDialog(OperationDialog dialog, DialogEntry entry) {
  dialogs_[dialog] = std::move(entry);
  UpdateUsable();
}

// --- the buttons ---------------------------------------------------------------------------------

void OperationCommands::ChipLoaded() {
  const OperationButtonPlan p = PlanOperationButtons(*ws_.chip, ws_.state.ModelFlags);
  const std::pair<const char*, bool> buttons[] = {
      {"BtnSelect", true},          {"BtnConfig", p.BtnConfig},   {"BtnBlank", p.BtnBlank},
      {"BtnRead", p.BtnRead},       {"BtnProgram", p.BtnProgram}, {"BtnVerify", p.BtnVerify},
      {"BtnErase", p.BtnErase},     {"BtnTest", p.BtnTest},       {"BtnBatch", p.BtnBatch},
      {"BtnProtect", p.BtnProtect}, {"BtnUnprotect", p.BtnUnprotect},
  };
  for (auto [name, visible] : buttons) ws_.commands.SetOffered(name, visible);
  const std::pair<const char*, bool> items[] = {
      {"menuSelect", true},         {"menuConfig", p.menuConfig},   {"menuBlank", p.menuBlank},
      {"menuRead", p.menuRead},     {"menuProgram", p.menuProgram}, {"menuVerify", p.menuVerify},
      {"menuErase", p.menuErase},   {"menuTest", p.menuTest},       {"menuBatchProgram", p.menuBatchProgram},
      {"menuOfflineProjectSave", p.menuOfflineProjectSave},
  };
  for (auto [name, visible] : items) ws_.commands.SetOffered(name, visible);
  // Set before UpdateUsable, which reads it. BtnOneTouch is in neither list above, so this flag
  // disables the button rather than hiding it.
  oneTouchOffered_ = p.oneTouchEnabled;
  UpdateUsable();
  LayoutOperationButtons();
}

void OperationCommands::ChipSettled() {
  const CBasicInfo& chip = *ws_.chip;
  const MainState& s = ws_.state;
  ws_.commands.SetOffered("menuAutoProgram", s.ModelFlags.AutoProgramMenu && chip.Capabilities.autoProgram &&
                                                 !s.ChipOptions.EraseBeforeID && chip.IdCount > 0);
  ws_.commands.SetOffered("menuSetNandBuff", s.ChipOptions.NandWindowed);
}

void OperationCommands::LayoutOperationButtons() {
  const ButtonMetrics m = MetricsForScreen();
  const int side = (m.pane - m.width) / 2;
  buttonStack_.setContentsMargins(side, m.firstTop, side, 0);
  const OperationButtons& b = buttons_;
  for (QToolButton* button : {&b.BtnSelect, &b.BtnConfig, &b.BtnBlank, &b.BtnRead, &b.BtnProgram, &b.BtnVerify, &b.BtnErase,
                              &b.BtnTest, &b.BtnBatch, &b.BtnProtect, &b.BtnUnprotect}) {
    // The pitch runs from one button's top to the next, so the gap is pitch less height: 40 and 34
    // give 6. The layout has one spacing for all its items, so the last button's height decides.
    buttonStack_.setSpacing(m.pitch - button->height());
    button->setMinimumWidth(m.width);
  }
  // At once, not at the next layout pass: the buttons must stand where they belong when the
  // selection returns.
  buttonStack_.invalidate();
  buttonStack_.activate();
}

void OperationCommands::ClearStaleHover() {
  const QPoint cursor = QCursor::pos();
  const OperationButtons& all = buttons_;
  for (QToolButton* button : {&all.BtnSelect, &all.BtnConfig, &all.BtnBlank, &all.BtnRead, &all.BtnProgram, &all.BtnVerify,
                              &all.BtnErase}) {
    QToolButton& b = *button;
    if (!b.isVisible() || b.rect().contains(b.mapFromGlobal(cursor))) continue;
    if (b.testAttribute(Qt::WA_UnderMouse)) {
      b.setAttribute(Qt::WA_UnderMouse, false);
      // sendEvent delivers before it returns and takes no ownership, so the event can live on the
      // stack. The attribute is cleared first, so the handler already finds the mouse gone.
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(&b, &leave);
      b.update();
    }
  }
}

void OperationCommands::UpdateUsable() {
  if (!ws_.chip) return;
  for (const CommandControls& c : kCommandControls) {
    bool usable = HasDialog(RouteFor(c.command, *ws_.chip).dialog);
    if (c.command == OperationCommand::OneTouch) usable = usable && oneTouchOffered_;
    if (c.button) ws_.commands.SetUsable(c.button, usable);
    if (c.item) ws_.commands.SetUsable(c.item, usable);
  }
}

// --- running a command -----------------------------------------------------------------------------

bool OperationCommands::ConfirmAutoProgram() {
  std::string text = Msg(S_Warning) + "\n\r" + Msg(S_AutoProgramWarning1_1) + "\n\r";
  if (!Msg(S_AutoProgramWarning1_2).empty()) text += Msg(S_AutoProgramWarning1_2) + "\n\r";
  text += Msg(S_AutoProgramWarning2_1) + "\n\r" + Msg(S_AutoProgramWarning2_2) + "\n\r\n\r" + Msg(S_AutoProgramConfirm);
  return ws_.Prompt().Ask(Msg(S_Warning), text, PromptButtons::YesNoDefaultNo, PromptIcon::Warning) == PromptAnswer::Yes;
}

bool OperationCommands::Run(OperationCommand command) {
  if (!ws_.chip || !ws_.link) return false;
  const OperationRoute route = RouteFor(command, *ws_.chip);
  // Looked up before the questions, so the user is not asked to confirm a command that has no
  // dialog.
  auto found = dialogs_.find(route.dialog);
  if (found == dialogs_.end()) return false;
  const DialogEntry& entry = found->second;

  if (route.projectTests && ws_.ProjectRefuses()) return false;
  // Either answer goes on to the dialog.
  if (route.readOnlyQuestion) static_cast<void>(ws_.MakeBufferEditable());
  if (route.autoProgramWarning && !ConfirmAutoProgram()) return false;
  // Asked only while the pin check is off. Yes switches it on in the settings, so the next command
  // does not ask again; any other answer stops this command and leaves the setting alone.
  if (route.pinCheckQuestion && !ws_.state.Settings.PinsCheck) {
    if (ws_.Prompt().Ask(Msg(S_Hint), Msg(S_StartupCheckPin), PromptButtons::YesNo, PromptIcon::Information) !=
        PromptAnswer::Yes)
      return false;
    ws_.state.Settings.PinsCheck = true;
  }
  // An entry with run takes over once the checks have passed; it gets no tag, focus handling or
  // remembered record from here.
  if (entry.run) {
    entry.run();
    return true;
  }

  RememberedDialogs::Command run;
  run.record = route.record.value_or(foProgram);
  run.remembered = route.record.has_value();
  using Focus = RememberedDialogs::Command::Focus;
  // focusBeforeDelete counts only when focusBuffer is set: with focusBuffer true and
  // focusBeforeDelete false the result is AfterDelete, with focusBuffer false it is None either
  // way.
  run.focus = !route.focusBuffer ? Focus::None : route.focusBeforeDelete ? Focus::BeforeDelete : Focus::AfterDelete;
  // Both callbacks capture this call's locals by reference, so they must not be kept after
  // ws_.dialogs.Run returns.
  run.create = [&](QWidget* parent) {
    std::unique_ptr<QDialog> dialog = entry.create(parent);
    if (route.tag && !route.tagAfterRestore) dialog->setProperty("Tag", *route.tag);
    return dialog;
  };
  run.prepare = [&](QDialog& dialog) {
    // The tag is set either at creation or here after the restore, as the route says. It comes
    // before the entry's prepare, which can then read it.
    if (route.tag && route.tagAfterRestore) dialog.setProperty("Tag", *route.tag);
    if (route.showOperation && entry.prepare) entry.prepare(dialog);
  };
  ws_.dialogs.Run(run);
  // Says that the dialog was run, not that the operation succeeded.
  return true;
}

}  // namespace fb
