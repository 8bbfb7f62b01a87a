#include "fusebay/mainwindow/ui/features/offline_projects.h"

#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/projects/ui/offline_project_command.h"

namespace fb {

OfflineProjects::OfflineProjects(MainWorkspace& ws, IProgrammerShare& programmer)
    : ws_(ws), programmer_(programmer), starter_(std::make_unique<QtProgramStarter>()) {
  ws_.commands.Bind({"menuOfflineProjectSave"}, [this] { menuOfflineProjectSaveClick(); });
}

OfflineProjects::~OfflineProjects() = default;

void OfflineProjects::menuOfflineProjectSaveClick() {
  if (!ws_.chip) return;
  // The configuration items and the fuse map join here once their editors offer them.
  OfflineCommandLinks links{ws_.app,          *ws_.chip, ws_.link.get(), ws_.dialogs.Records(),
                            ws_.Prompt(),     &ws_.window, nullptr,      nullptr,
                            [this] { ws_.FocusBuffer(); }};
  HandoverSetup setup = DefaultHandoverSetup(*starter_);
  setup.programmer = &programmer_;
  OfflineProjectCommand command(links, setup);
  command.onDialogShown = onDialogShown;
  command.menuOfflineProjectSaveClick();
}

}  // namespace fb
