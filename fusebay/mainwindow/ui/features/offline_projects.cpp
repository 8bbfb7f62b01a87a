/*
 * Runs the save command for offline projects and follows up on projects handed to another process.
 * The command gets adapters for the configuration items and fuses, and it shares watch_ with this
 * object. While watch_ has something to follow, a timer polls it and the user is told of projects
 * that were not, or may not have been, stored. TellLeftOverHandovers does the same reporting for
 * files of an earlier run.
 */
#include "fusebay/mainwindow/ui/features/offline_projects.h"

#include "base/messages.h"
#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/features/operation_commands.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/operations/parameter_box.h"
#include "fusebay/projects/offline_sources.h"
#include "fusebay/projects/ui/offline_project_command.h"

namespace fb {
namespace {

// Milliseconds between two polls, so a hand-over that ended is noticed about half a second later
// at most while the event loop runs freely.
constexpr int kWatchMs = 500;

// The items the program dialog offers, each with the phase and access its code gives.
class OfferedConfigItems : public IConfigItems {
 public:
  explicit OfferedConfigItems(const OperationCommands& operations) : operations_(operations) {}
  // Builds a new list on each call, so changes in the offered items show up in the next build.
  std::vector<ConfigItem> ConfigItems() const override {
    std::vector<ConfigItem> items;
    for (const ConfigParameterItem& i : operations_.ConfigItems())
      items.push_back({.name = i.text,
                       .address = i.address,
                       .length = i.length,
                       .phase = GetParameterPhase(i.code),
                       .access = GetParameterAccess(i.code),
                       .shown = i.shown});
    return items;
  }

 private:
  const OperationCommands& operations_;
};

// The fuses the fuse-map editor holds.
class EditorFuses : public IFuseMap {
 public:
  // Holds the editor by const reference: a build can read the fuses through this adapter but not
  // change them.
  explicit EditorFuses(const TBinEdit& editor) : editor_(editor) {}
  bool GetBinData(int first, int count, std::uint8_t* out) override { return editor_.GetBinData(first, count, out); }
  bool GetBinColData(int column, int firstRow, int count, std::uint8_t* out) override {
    return editor_.GetBinColData(column, firstRow, count, out);
  }

 private:
  const TBinEdit& editor_;
};

}  // namespace

OfflineProjects::OfflineProjects(MainWorkspace& ws, IProgrammerShare& programmer, OperationCommands& operations,
                                 const HandoverSetup* handover)
    : ws_(ws),
      programmer_(programmer),
      starter_(std::make_unique<QtProgramStarter>()),
      configItems_(std::make_unique<OfferedConfigItems>(operations)),
      fuses_(std::make_unique<EditorFuses>(ws.fuseView)) {
  // Copied, so the caller's setup need not outlive the constructor.
  if (handover) handover_ = *handover;
  ws_.commands.Bind({"menuOfflineProjectSave"}, [this] { menuOfflineProjectSaveClick(); });
  watchTimer_.setInterval(kWatchMs);
  // The window is the context object, so Qt drops the connection if the window is destroyed first.
  // The timer itself starts only once a hand-over is being watched.
  QObject::connect(&watchTimer_, &QTimer::timeout, &ws_.window, [this] { WatchHandovers(); });
}

HandoverSetup OfflineProjects::Setup() {
  HandoverSetup setup = handover_ ? *handover_ : DefaultHandoverSetup(*starter_);
  // Set last, so the programmer given to the constructor replaces whatever a supplied setup names.
  setup.programmer = &programmer_;
  return setup;
}

void OfflineProjects::TellLeftOverHandovers() {
  const HandoverSetup setup = Setup();
  // Without a private folder there is no place to search, so nothing is removed or reported.
  if (setup.privateFolder.empty()) return;
  std::vector<std::string> maybeStored;
  for (const std::string& project : RemoveLeftHandovers(setup.privateFolder, &maybeStored))
    ws_.Prompt().Ask(Msg(S_Hint), Txt(T_OfflineLeftOver, {project}), PromptButtons::Ok, PromptIcon::Warning);
  for (const std::string& project : maybeStored)
    ws_.Prompt().Ask(Msg(S_Hint), Txt(T_OfflineMaybeStored, {project}), PromptButtons::Ok, PromptIcon::Warning);
}

void OfflineProjects::WatchHandovers() {
  std::vector<std::string> maybeStored;
  const std::vector<std::string> untaken = watch_.Poll(socket_, &maybeStored);
  // Done before the messages, because a modal prompt can go on processing events and an idle timer
  // would keep ticking beneath it. The results are in local lists, so a tick during a prompt
  // cannot disturb them.
  if (!watch_.Watching()) watchTimer_.stop();
  for (const std::string& project : untaken)
    ws_.Prompt().Ask(Msg(S_Hint), Txt(T_OfflineNotStored, {project}), PromptButtons::Ok, PromptIcon::Warning);
  for (const std::string& project : maybeStored)
    ws_.Prompt().Ask(Msg(S_Hint), Txt(T_OfflineMaybeStored, {project}), PromptButtons::Ok, PromptIcon::Warning);
}

// Defined here because the header only forward-declares types held by unique_ptr, and deleting
// them needs their full definitions.
OfflineProjects::~OfflineProjects() = default;

void OfflineProjects::menuOfflineProjectSaveClick() {
  if (!ws_.chip) return;
  OfflineCommandLinks links{ws_.app, *ws_.chip, ws_.link.get(), ws_.dialogs.Records(), ws_.Prompt(), &ws_.window,
                            configItems_.get(), fuses_.get(), [this] { ws_.FocusBuffer(); }};
  const HandoverSetup setup = Setup();
  // Stored in a member because the timer polls with this path after the command has returned.
  socket_ = handover::SocketPath(setup.privateFolder);
  OfflineProjectCommand command(links, setup);
  command.onDialogShown = onDialogShown;
  command.SetBuildingHandler(building_);
  command.SetHandedOverHandler(handedOver_);
  // The command is a local object and ends with this function; the watch belongs to the feature
  // and carries the hand-over on.
  command.watch = &watch_;
  command.menuOfflineProjectSaveClick();
  // A cancelled save with nothing else watched leaves the timer off. Starting a timer that already
  // runs just begins its 500 ms again.
  if (watch_.Watching()) watchTimer_.start();
}

}  // namespace fb
