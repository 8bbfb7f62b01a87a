#pragma once
// The main window's offline-project command: the save dialog, the image build and the hand-over
// to Vaultdesk, and the dialog's view button. The window lends it what it reads; the command
// owns nothing of the window's.

#include <QDialog>
#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "fusebay/common/app_context.h"
#include "fusebay/projects/form_option.h"
#include "fusebay/projects/offline_handover.h"

class QWidget;

namespace fb {

class CBasicComm;
class CBasicInfo;
class IUserPrompt;

// Vaultdesk is started detached through Qt, by absolute path with an argument list. It is given
// this program's own link options, so that it talks to the same programmers (with the simulated
// ones, the same state folder) rather than to a link of its own.
class QtProgramStarter : public IProgramStarter {
 public:
  bool Start(const std::filesystem::path& program, const std::vector<std::string>& args,
             std::int64_t* process) override;
  bool StartHolding(const std::filesystem::path& program, const std::vector<std::string>& args, std::int64_t* process,
                    std::span<const int> inherited) override;
};

// The --link and --sim-state options (either form, "--opt=value" or "--opt value") of a command
// line, in their order; the first entry (the program) is skipped.
std::vector<std::string> LinkOptionsOf(const std::vector<std::string>& commandLine);

struct OfflineCommandLinks {
  AppContext& app;             // state (offline settings, serial numbers, lists), buffer
  CBasicInfo& chip;
  CBasicComm* comm = nullptr;  // null without a programmer link
  const FormOptionSet& formOptions;
  IUserPrompt& prompt;
  QWidget* parent = nullptr;
  // Optional sources that other parts of the window provide.
  const IConfigItems* configItems = nullptr;
  IFuseMap* fuses = nullptr;
  std::function<void()> focusBuffer;
};

class OfflineProjectCommand {
 public:
  OfflineProjectCommand(const OfflineCommandLinks& links, const HandoverSetup& setup);

  // menuOfflineProjectSave. The chip's write block size is its own again afterwards, however the
  // command ends.
  void menuOfflineProjectSaveClick();
  // The inputs of a build for the current state.
  OfflineInputs GatherInputs();
  // How long a running Vaultdesk gets to close.
  int closeTimeoutMs = 5000;
  // The dialog of the command, while it shows (tests drive it).
  std::function<void(QDialog&)> onDialogShown;
  // Where a project handed over is watched until its Vaultdesk has ended (null: nowhere).
  HandoverWatch* watch = nullptr;
  // Asked once the dialog is accepted, before the image is built from the buffer, with the
  // quantity the project may program: false stops the command (the callee said why).
  void SetBuildingHandler(std::function<bool(std::uint32_t quantity)> handler) { building_ = std::move(handler); }
  // Told once the command ends after the building handler agreed: whether the project was handed over.
  void SetHandedOverHandler(std::function<void(bool handedOver)> handler) { handedOver_ = std::move(handler); }

 private:
  std::function<bool(std::uint32_t quantity)> building_;
  std::function<void(bool handedOver)> handedOver_;
  OfflineCommandLinks links_;
  HandoverSetup setup_;
  // The buffers GatherInputs hands out.
  std::vector<std::uint8_t> code_, params_, serial_, powerPins_;
};

// The hand-over folders of the running program: the program folder and the user's private folder.
HandoverSetup DefaultHandoverSetup(IProgramStarter& starter);

}  // namespace fb
