/*
 * Fills three sections of the Explorer from the workspace's state and turns a double click on one
 * into the matching main-window command. Each fill sets the section's title and item count before
 * adding its lines. Loading a chip empties the project section, and settling it refills the other
 * two. The configuration words call back into this pane through the hooks the constructor
 * installs, so their section can be refilled between chip changes.
 */
#include "fusebay/mainwindow/ui/features/explorer_pane.h"

#include <QAction>
#include <optional>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/messages.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/controls/ui/explorer.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/config_words.h"
#include "fusebay/mainwindow/explorer_info.h"
#include "fusebay/mainwindow/file_date.h"
#include "fusebay/mainwindow/ui/config_words_ui.h"
#include "fusebay/mainwindow/ui/features/config_words.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/operations/serial_numbers.h"

namespace fb {
namespace {

// These values are the section indexes passed to the explorer and the ones its double-click signal
// brings back, so both directions must keep the same numbers.
enum Section { kProject = 0, kSerialNumber = 1, kConfiguration = 2 };

// Every line of an entry goes to the same item under the same title; an entry without lines adds
// nothing.
void AddEntry(TExplorer& explorer, int section, int item, const ExplorerEntry& e) {
  for (const std::string& line : e.lines) explorer.AddExploreString(section, item, Q(e.title), Q(line));
}

}  // namespace

ExplorerPane::ExplorerPane(MainWorkspace& ws, ConfigWords& configWords, TExplorer& explorer)
    : ws_(ws), configWords_(configWords), explorer_(explorer) {
  QObject::connect(&explorer_, &TExplorer::DbClickExploreList, &ws.window,
                   [this](QObject*, int section) { Explorer1DbClickExploreList(section); });
  configWords_.Words().SetInfoPane([this] { ShowConfigInfo(); }, [this] { explorer_.ReAutoSize(); });
  // After the serial-number command's own handler: the section shows what the dialog left.
  if (QAction* autoInc = ws.commands.Item("menuAutoINC"))
    QObject::connect(autoInc, &QAction::triggered, &ws.window, [this] { ShowSerialNumberInfo(); });
}

void ExplorerPane::ChipLoaded() {
  // Back as at start; the sections are sized again once the selection settles.
  explorer_.SetExploreItems(kProject, 0, QString(), elList);
}

void ExplorerPane::ChipSettled() {
  ShowSerialNumberInfo();
  ShowConfigInfo();
}

void ExplorerPane::LanguageChanged() {
  const ProjectStateGroup& project = ws_.state.ProjectState;
  if (project.ProjectOpen && !project.ProjectName.empty()) ShowProjectInfo(project.ProjectName);
  if (ws_.chip) ShowSerialNumberInfo();
}

void ExplorerPane::ShowProjectInfo(const std::string& projectPath) {
  // A fuse-map chip's data are not in the buffer, whose CRC is then another chip's.
  std::optional<std::string> crc;
  // GetCRC writes into the string that emplace creates. Without a chip, or with fuse-map data, crc
  // stays unset, which tells ProjectInfoEntry that there is no checksum.
  if (ws_.chip && !ws_.chip->Capabilities.fuseMapData) ws_.hexView.GetCRC(true, crc.emplace());
  const std::string date = GetFileDateText(projectPath, FileDateKind::LastWrite, true);
  explorer_.SetExploreItems(kProject, 2, Q(Msg(S_ProjectInfo)), elList);
  AddEntry(explorer_, kProject, 0, ProjectInfoEntry(projectPath, ws_.state.ProjectState, date, crc));
}

void ExplorerPane::ShowSerialNumberInfo() {
  explorer_.SetExploreItems(kSerialNumber, 1, Q(Msg(S_SerialNumber)), elList);
  // Without a chip the zone list is empty, but the settings are still shown.
  const std::vector<std::string> zones = ws_.chip ? SnZoneItems(ws_.chip->Zone) : std::vector<std::string>{};
  AddEntry(explorer_, kSerialNumber, 0,
           SerialNumberInfoEntry(ws_.state.SnSettings, ws_.dialogs.Records()[foAutoInc], zones));
  explorer_.ReAutoSize();
}

void ExplorerPane::ShowConfigInfo() {
  // A chip without a configuration file has no items, whatever the form last held.
  const std::string text = ws_.chip && ws_.chip->HasConfigFile ? configWords_.Words().GetConfigString() : std::string();
  const std::vector<ExplorerEntry> entries = ConfigInfoEntries(text);
  // The count comes from the parsed entries so that it matches the loop below: three entries
  // declare 3 items, filled as 0, 1 and 2.
  explorer_.SetExploreItems(kConfiguration, static_cast<int>(entries.size()), Q(Msg(S_ConfiguraitonInfo)), elList);
  for (std::size_t k = 0; k < entries.size(); ++k) AddEntry(explorer_, kConfiguration, static_cast<int>(k), entries[k]);
  explorer_.ReAutoSize();
}

void ExplorerPane::Explorer1DbClickExploreList(int section) {
  // Going through the menu action keeps its enabled state in force and runs every handler
  // connected to it; for menuAutoINC that includes the section refresh connected in the
  // constructor. A missing or disabled item does nothing.
  auto trigger = [this](const char* name) {
    if (QAction* a = ws_.commands.Item(name); a && a->isEnabled()) a->trigger();
  };
  switch (section) {
    case kProject: {
      QAction* options = ws_.commands.Item("menuProjectOption");
      trigger(options && options->isEnabled() ? "menuProjectOption" : "menuOpenProject");
      break;
    }
    case kSerialNumber: trigger("menuAutoINC"); break;
    case kConfiguration:
      // This calls the command directly instead of through its menu item, so the chip and its
      // configuration file are checked here.
      if (ws_.chip && ws_.chip->HasConfigFile) configWords_.BtnConfigClick();
      break;
    default: break;
  }
}

}  // namespace fb
