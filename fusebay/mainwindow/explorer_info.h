#pragma once
// What the Explorer pane's three sections say: the open project, the serial-number settings and
// the chip's configuration items, as titled entries of lines.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fusebay/common/main_state.h"
#include "fusebay/projects/form_option.h"

namespace fb {

struct ExplorerEntry {
  std::string title;
  std::vector<std::string> lines;
  bool operator==(const ExplorerEntry&) const = default;
};

// The project's name: the path after its last "/" or "\" (the whole path without one).
std::string ProjectNameOf(std::string_view path);

// The project entry: the description when there is one, "Modify: " + date, "CRC: " + crc (no
// such line without a crc), the protect state.
ExplorerEntry ProjectInfoEntry(std::string_view path, const ProjectStateGroup& project, const std::string& dateText,
                               const std::optional<std::string>& crcText);

// The serial-number entry, from the settings and the serial-number dialog's remembered states
// (its zone texts name cmbZone's items). A remembered zone index outside the items shows no text.
ExplorerEntry SerialNumberInfoEntry(const SnSettingsGroup& sn, const tgFormOption& autoInc,
                                    const std::vector<std::string>& zoneItems);

// One entry per configuration item in text order, titled by its caption; an item whose values are
// hidden keeps its place with no title and no lines. A malformed code counts as 0 and shows, so a
// bad item never hides the items after it.
std::vector<ExplorerEntry> ConfigInfoEntries(std::string_view configText);

}  // namespace fb
