#include "vaultdesk/app/handover_download.h"

#include <optional>
#include <string>
#include <utility>

namespace fb::vault {

namespace {

constexpr int kNoFlash = 61460;
constexpr int kNoCard = 61461;

struct WaitCursor {
  explicit WaitCursor(IVaultFeedback& f) : feedback(f) { feedback.WaitCursor(true); }
  ~WaitCursor() { feedback.WaitCursor(false); }
  IVaultFeedback& feedback;
};

// However the download ends, it is no longer pending: a search shows the programmers again.
struct DownloadEnds {
  ~DownloadEnds() { core.SetDownloadPending(false); }
  VaultCore& core;
};

}  // namespace

bool DownloadCommandLineFile(VaultCore& core, IVaultFeedback& feedback, Medium medium,
                             std::span<const std::uint8_t> image, const std::function<void()>& storing) {
  bool storeBegun = false;
  DownloadEnds ends{core};
  ProgrammerList& list = core.Programmers();
  if (list.Empty()) {
    feedback.Message(msg::kNoDisk);
    return false;
  }
  WaitCursor wait(feedback);
  // One request, one question: a medium found without the file system is asked about once, and
  // that answer serves the programmers after it. With several programmers the question names the
  // one it is asked for, and a declined format ends in one box that names every programmer the
  // project did not reach for it, rather than a "format it first" beside another's "Import done!".
  const bool several = list.Count() > 1;
  VaultCore::OneFormatAnswer oneAnswer(core);
  bool toldUnformatted = false;
  std::string unformattedNames;
  core.SetCurrentMedium(medium);
  const int bit = medium == Medium::Flash ? 1 : 2;
  bool wentAway = false;
  // A programmer that went away is not served, and the person hears why; the others still are.
  auto gone = [&] {
    if (!core.ProgrammerGone()) return false;
    feedback.Status(msg::kImportFailed);
    feedback.Message(msg::kProgrammerGone);
    wentAway = true;
    return true;
  };
  for (int i = 0; i < list.Count(); ++i) {
    list.SetCurrent(i);
    if (several) oneAnswer.About(core.ProgrammerName(i));
    if (CProgrammerInfo* unit = list.Current(); unit && unit->bus) unit->bus->SnSync();
    const int media = core.ProbeMedia();
    if (gone()) continue;
    if ((media & bit) == 0) {
      core.progress().EndProgress();
      feedback.Message(medium == Medium::Flash ? kNoFlash : kNoCard);
      return false;
    }
    // The directory read opens (or, asked, formats) the medium and fills the name list the
    // store checks against: without it a second copy of a name could be stored. A medium the
    // person chose not to format refuses the project in the words an import onto it gets, said
    // once for the request.
    if (!core.ReadDirectory(medium)) {
      if (gone()) continue;
      if (core.FormatDeclined() && several)
        unformattedNames += "\n" + core.ProgrammerName(i);
      else if (core.FormatDeclined() && !std::exchange(toldUnformatted, true))
        feedback.Message(VaultCore::UnformattedMessage(medium));
      feedback.Status(msg::kImportFailed);
    } else {
      if (!std::exchange(storeBegun, true) && storing) storing();
      if (!core.AddProject(image) && !gone()) feedback.Status(msg::kImportFailed);
    }
  }
  core.progress().EndProgress();
  if (!unformattedNames.empty())
    feedback.MessageText(feedback.Text(medium == Medium::Flash ? msg::kNotStoredNoFsFlash : msg::kNotStoredNoFsCf) +
                         unformattedNames);
  // Searched for again at once, as after any command that met a programmer gone: the list shows
  // what is there, and the one away is found by the next search once it is back.
  if (wentAway) (void)core.SearchProgrammers();
  return !wentAway;
}

}  // namespace fb::vault
