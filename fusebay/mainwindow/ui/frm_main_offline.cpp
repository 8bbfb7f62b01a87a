// The main window's offline-project command: it lends the command what it reads and hands over.

#include <QAction>

#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/projects/ui/offline_project_command.h"

namespace fb {

void TfrmMain::BindOfflineProjectCommand() {
  QAction* item = MenuItem("menuOfflineProjectSave");
  item->setEnabled(true);
  connect(item, &QAction::triggered, this, &TfrmMain::menuOfflineProjectSaveClick);
}

void TfrmMain::menuOfflineProjectSaveClick() {
  if (!info_) return;
  OfflineCommandLinks links{ctx_, *info_, comm_.get(), FormOptions, *ctx_.prompt, this, nullptr, nullptr,
                            [this] { FocusBuffer(); }};
  // The configuration items and the fuse map join here once their editors offer them.
  QtProgramStarter starter;
  OfflineProjectCommand command(links, DefaultHandoverSetup(starter));
  command.menuOfflineProjectSaveClick();
}

}  // namespace fb
