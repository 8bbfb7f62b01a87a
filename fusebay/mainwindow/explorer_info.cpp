/*
 * Turns the project state, the remembered serial-number controls and the configuration text into
 * titled lines for display. The functions share no state: each builds its entries afresh from its
 * arguments, and the two small lookups turn a control that is not found into an empty text or a
 * state of 0.
 */
#include "fusebay/mainwindow/explorer_info.h"

#include <filesystem>

#include "base/messages.h"
#include "fusebay/mainwindow/config_words.h"

namespace fb {
namespace {

std::string EditText(const tgFormOption& r, std::string_view name) {
  const int i = r.Find(ControlKind::Edit, name);
  return i < 0 ? std::string() : r.EditText[static_cast<std::size_t>(i)];
}

// A missing control reads as 0, so a missing check box counts as unchecked and a missing combo box
// as its first item.
int StateOf(const tgFormOption& r, ControlKind kind, std::string_view name) {
  const int i = r.Find(kind, name);
  return i < 0 ? 0 : r.State(kind, i);
}

}  // namespace

std::string ProjectNameOf(std::string_view path) {
  const auto cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

ExplorerEntry ProjectInfoEntry(std::string_view path, const ProjectStateGroup& project, const std::string& dateText,
                               const std::optional<std::string>& crcText) {
  ExplorerEntry e{ProjectNameOf(path), {}};
  if (!project.ProjectDescription.empty()) e.lines.push_back(project.ProjectDescription);
  e.lines.push_back("Modify: " + dateText);
  if (crcText) e.lines.push_back("CRC: " + *crcText);
  e.lines.push_back(Msg(project.ProtectMode ? S_ProtectMode : S_UnProtectMode));
  return e;
}

ExplorerEntry SerialNumberInfoEntry(const SnSettingsGroup& sn, const tgFormOption& autoInc,
                                    const std::vector<std::string>& zoneItems) {
  // The user algorithm is tested before Exist, so its entry shows even when Exist is false.
  if (sn.UseUserDll) {
    // Either separator: the name may come from a project written elsewhere.
    return {Msg(S_SN_UserAlgo), {ProjectNameOf(sn.UserDllName)}};
  }
  ExplorerEntry e{Msg(S_SN_DefaultAlgo), {}};
  if (!sn.Exist) {
    e.lines.push_back(Msg(S_SerialNumber_Close));
    return e;
  }
  const int zone = StateOf(autoInc, ControlKind::ComboBox, "cmbZone");
  e.lines.push_back(zone >= 0 && zone < static_cast<int>(zoneItems.size()) ? zoneItems[static_cast<std::size_t>(zone)]
                                                                           : std::string());
  // The range is shown as the edit fields hold it, for example "0001~0FFF"; a missing field leaves
  // its side of the "~" empty.
  e.lines.push_back(EditText(autoInc, "edBgn") + "~" + EditText(autoInc, "edEnd"));
  e.lines.push_back(Msg(S_SN_Step) + ":" + EditText(autoInc, "edStep"));
  e.lines.push_back(Msg(StateOf(autoInc, ControlKind::RadioButton, "rdbDec") ? S_SN_DecStyle : S_SN_HexStyle));
  if (StateOf(autoInc, ControlKind::CheckBox, "ckbFromHei")) e.lines.push_back(Msg(S_SN_INCFormHei));
  if (StateOf(autoInc, ControlKind::CheckBox, "ckbHeiByte")) e.lines.push_back(Msg(S_SN_IngnoreHeiByte));
  return e;
}

std::vector<ExplorerEntry> ConfigInfoEntries(std::string_view configText) {
  std::vector<ExplorerEntry> entries;
  for (const ConfigTextItem& item : WalkConfigText(configText)) {
    ExplorerEntry e;
    // A hidden item still pushes its empty entry below, which keeps entry i in step with
    // configuration item i.
    if (!AreParameterValuesHidden(GetParameterCode(item.head))) {
      // The title ends before the first "(", so "Mode(2)" gives "Mode"; without one, open is npos
      // and substr keeps the whole head.
      const auto open = item.head.find('(');
      e.title = item.head.substr(0, open);
      e.lines = item.values;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace fb
