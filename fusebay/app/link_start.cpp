/*
 * Turns the settings and command line into a programmer link, reporting failure through the
 * returned fields, and words a refused state folder in the active language.
 */
#include "fusebay/app/link_start.h"

#include "base/messages.h"
#include "base/paths.h"
#include "platform/linkvane/linkvane_factory.h"
#include "platform/linkvane/linkvane_settings.h"

namespace fb {

LinkStart StartLinkLayer(const std::vector<std::string>& args, IClock& clock) {
  LinkStart start;
  linkvane::LinkvaneSettings settings;
  if (!linkvane::StartupLinkvaneSettings(ProgramFolder(), args, settings, &start.warnings, &start.error)) {
    // The link stays null here too, so a caller checks this flag before the link, as main does to
    // exit with 2 rather than 1.
    start.badArguments = true;
    return start;
  }
  start.link = linkvane::CreateLinkvane(settings, clock, &start.error, &start.stateRefused);
  return start;
}

std::string StateRefusalText(const sim::StateRefusal& refused) {
  const std::string file = refused.file.string();
  switch (refused.kind) {
    case sim::StateRefusal::Kind::Folder: return Txt(T_SimFolderRefused, {file});
    case sim::StateRefusal::Kind::FolderNotMade: return Txt(T_SimFolderNotMade, {file});
    case sim::StateRefusal::Kind::LockFile: return Txt(T_SimLockFileRefused, {file});
    // The second value is the bare file name for the advice on what to remove:
    // /home/someone/sim-state/unit2.state gives unit2.state.
    case sim::StateRefusal::Kind::UnitFile: return Txt(T_SimUnitFileRefused, {file, refused.file.filename().string()});
    case sim::StateRefusal::Kind::UnitFileTooLarge:
      return Txt(T_SimUnitFileTooLarge, {file, refused.file.filename().string()});
  }
  // Reached just by a kind the switch does not list, which gets the folder's text.
  return Txt(T_SimFolderRefused, {file});
}

}  // namespace fb
