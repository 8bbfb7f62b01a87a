/*
 * Runs the offline-project command: it shows the save dialog, builds an image from the window's
 * state and hands it to a newly started Vaultdesk. The dialog writes its values into the main
 * window's offline settings and the build reads them from there, so the inputs are gathered after
 * the dialog was accepted. The program starter adds this program's own link options to the
 * arguments it is given, picked out by LinkOptionsOf.
 */
#include "fusebay/projects/ui/offline_project_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <exception>

#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/projects/ui/frm_off_save_to.h"

namespace fb {

std::vector<std::string> LinkOptionsOf(const std::vector<std::string>& commandLine) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < commandLine.size(); ++i) {
    const std::string& arg = commandLine[i];
    for (const std::string_view option : {std::string_view("--link"), std::string_view("--sim-state")}) {
      if (arg == option) {
        // A pair is copied when its value follows, and the increment steps over that value so that
        // it is not read as an option itself. A trailing "--sim-state" adds nothing.
        if (i + 1 < commandLine.size()) {
          out.push_back(arg);
          out.push_back(commandLine[++i]);
        }
        break;
      }
      // The length test comes first so that the character after the option exists. In "--linker=x"
      // that character is 'e' and not '=', so the look-alike is dropped, while "--link=sim" is
      // passed on whole.
      if (arg.size() > option.size() && arg.starts_with(option) && arg[option.size()] == '=') {
        out.push_back(arg);
        break;
      }
    }
  }
  return out;
}

bool QtProgramStarter::Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                             std::int64_t* process) {
  return StartHolding(program, args, process, {});
}

bool QtProgramStarter::StartHolding(const std::filesystem::path& program, const std::vector<std::string>& args,
                                    std::int64_t* process, std::span<const int> inherited) {
  // This program's descriptors are closed on exec; copies without that mark pass to the program
  // started, and go here again right after the start.
  std::vector<int> copies;
  // F_DUPFD takes the lowest free number from 3 up, which keeps the copies off the standard
  // streams, and it leaves the close-on-exec mark clear on the copy.
  for (int fd : inherited)
    if (const int copy = ::fcntl(fd, F_DUPFD, 3); copy >= 0) copies.push_back(copy);
  // Closes the copies whichever way the function is left from here on, also by an exception; the
  // caller's own descriptors stay open.
  struct CloseCopies {
    std::vector<int>& fds;
    ~CloseCopies() {
      for (int fd : fds) ::close(fd);
    }
  } closeCopies{copies};
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  // The link options go behind the caller's arguments, so the positions of those do not shift.
  std::vector<std::string> own;
  for (const QString& a : QCoreApplication::arguments()) own.push_back(a.toStdString());
  for (const std::string& a : LinkOptionsOf(own)) list << QString::fromStdString(a);
  qint64 pid = 0;
  const bool started = QProcess::startDetached(QString::fromStdString(program.string()), list, QString(), &pid);
  if (process) *process = started ? pid : 0;
  return started;
}

HandoverSetup DefaultHandoverSetup(IProgramStarter& starter) {
  HandoverSetup setup;
  setup.programFolder = ProgramFolder();
  // Without a private folder the path is empty; menuOfflineProjectSaveClick tests for that before
  // it builds. The setup keeps a bare pointer to the starter, which must outlive the setup and its
  // copies.
  setup.privateFolder = handover::PrivateFolder().value_or(std::filesystem::path());
  setup.starter = &starter;
  return setup;
}

OfflineProjectCommand::OfflineProjectCommand(const OfflineCommandLinks& links, const HandoverSetup& setup)
    : links_(links), setup_(setup) {}

// The result goes with buffers that belong to the command and are refilled by the next call, so it
// should be used up before calling again.
OfflineInputs OfflineProjectCommand::GatherInputs() {
  MainState& state = *links_.app.state;
  OfflineInputs in;
  in.chip = &links_.chip;
  in.buffer = links_.app.zones;
  in.fuses = links_.fuses;
  if (links_.configItems) in.configItems = links_.configItems->ConfigItems();
  // Without a programmer link the block below is skipped. Clearing first keeps the data of an
  // earlier call out of this one.
  code_.clear(), params_.clear(), powerPins_.clear();
  if (links_.comm) {
    auto code = std::make_unique<std::array<std::uint8_t, kAlgorithmCodeSize>>();
    auto params = std::make_unique<std::array<std::uint8_t, kParamBlockSize>>();
    int length = 0;
    in.algorithmRead = links_.comm->ReadAlgorithmFile(links_.chip.AlgorithmFile, *code, *params, length);
    // The reported length is held to the array: -1 copies nothing, and a length beyond the end
    // copies the whole array.
    code_.assign(code->begin(), code->begin() + std::clamp(length, 0, static_cast<int>(code->size())));
    params_.assign(params->begin(), params->end());
    std::array<std::uint8_t, kPowerPinBlockSize> pins{};
    const int pinLength = links_.comm->BuildPowerPinBlock(0, pins);
    powerPins_.assign(pins.begin(), pins.begin() + std::max(pinLength, 0));
  }
  serial_ = ReadSerialRoutine();
  in.algorithmCode = code_;
  in.parameterBlock = params_;
  in.serialCode = serial_;
  in.powerPinBlock = powerPins_;
  in.serial = state.SnSettings;
  in.batchList = state.BatchOperationList;
  in.noPowerOnInProcedure = state.ChipOptions.NoPowerOnInProcedure;
  in.powerOnRange = state.PowerOnParameter;
  in.nandFlash = state.ChipOptions.NANDFLASH;
  const tgFormOption& guide = links_.formOptions[foProgramGuide];
  // The names count from 1 and the ticks from 0, so ckbParameter1 fills guideTicks[0]. A box
  // without an entry in the remembered options counts as unticked.
  for (int i = 0; i < 4; ++i) {
    const int at = guide.Find(ControlKind::CheckBox, "ckbParameter" + std::to_string(i + 1));
    in.guideTicks[static_cast<std::size_t>(i)] = at >= 0 && guide.CheckState[static_cast<std::size_t>(at)] != 0;
  }
  in.chinese = LanguageCode() == 67;
  in.quantity = state.OfflineSettings.Quantity;
  in.memo = state.OfflineSettings.Memo;
  return in;
}

void OfflineProjectCommand::menuOfflineProjectSaveClick() {
  MainState& state = *links_.app.state;
  const int ownBlock = links_.chip.WriteBlockSize;
  // The build has to run with the block size the dialog may have set, so the chip's own is put
  // back by a destructor, after the hand-over and on the early returns too. An LPC902 with 64 can
  // go through the build with 1024 and has 64 again at the end.
  struct RestoreBlock {
    CBasicInfo& chip;
    int block;
    ~RestoreBlock() { chip.WriteBlockSize = block; }
  } restore{links_.chip, ownBlock};

  const bool chinese = LanguageCode() == 67;
  const std::filesystem::path socket = handover::SocketPath(setup_.privateFolder);
  // A programmer lent to a Vaultdesk that may still be starting is not asked for its card: the
  // question would take it back from under that Vaultdesk.
  const bool lent = setup_.programmer && setup_.programmer->Lent();
  OffSaveToLinks dialogLinks{links_.chip,
                             lent ? nullptr : links_.comm,
                             state.OfflineSettings,
                             links_.prompt,
                             [this, socket] { return handover::CloseRunningVaultdesk(socket, closeTimeoutMs); },
                             [this, chinese] {
                               const std::string message = ViewProjects(setup_, chinese);
                               if (!message.empty()) links_.prompt.Inform(Msg(S_Hint), message);
                             }};
  int result = QDialog::Rejected;
  try {
    TfrmOffSaveTo dialog(dialogLinks, links_.parent);
    // exec() blocks, so the hook is queued and runs from the dialog's event loop. With the dialog
    // as context, the call is dropped if the dialog is destroyed first.
    if (onDialogShown) QTimer::singleShot(0, &dialog, [this, &dialog] { onDialogShown(dialog); });
    result = dialog.exec();
  } catch (const std::exception& e) {
    // A failure inside the dialog ends the command: nothing is built or handed over.
    links_.prompt.Ask(Msg(S_Hint), e.what(), PromptButtons::Ok, PromptIcon::Error);
    return;
  }
  if (result != QDialog::Accepted) return;
  if (links_.focusBuffer) links_.focusBuffer();
  if (setup_.privateFolder.empty()) {
    links_.prompt.Ask(Msg(S_Hint), Txt(T_OfflineFileFailed, {"XDG_RUNTIME_DIR"}), PromptButtons::Ok,
                      PromptIcon::Error);
    return;
  }
  // This must come before GatherInputs takes the buffer. A refusal returns without calling
  // handedOver_, which is told false when the handler agreed but the start failed.
  if (building_ && !building_(state.OfflineSettings.Quantity)) return;
  HandoverOutcome out = HandOverProject(setup_, GatherInputs(), state.OfflineSettings, chinese);
  if (!out.started) links_.prompt.Ask(Msg(S_Hint), out.message, PromptButtons::Ok, PromptIcon::Error);
  else if (!out.notice.empty()) links_.prompt.Ask(Msg(S_Hint), out.notice, PromptButtons::Ok, PromptIcon::Warning);
  if (watch) watch->Add(out, state.OfflineSettings.ProjectName);
  if (handedOver_) handedOver_(out.started);
}

}  // namespace fb
