#include "fusebay/mainwindow/ui/features/settings_keeping.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/messages.h"
#include "base/paths.h"
#include "base/text.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/main_workspace.h"

namespace fb {
namespace {

void SayOnStderr(const std::string& text) { std::fprintf(stderr, "fusebay: %s\n", text.c_str()); }

std::string Address8(std::uint32_t value) { return HexUpper(value, 8); }

// The file read at start: the settings folder's, or an installation's own where the settings go
// elsewhere because its folder cannot be written.
std::filesystem::path FileToRead(const std::filesystem::path& settingsFolder) {
  const std::filesystem::path program = ProgramFolder();
  return OptionFileToRead(settingsFolder, program, ::access(program.c_str(), W_OK) == 0);
}

// A write's failure as the writers word it ("what FILE: reason"), the reason first and the file
// after it: the reason then stands in the first rows of a status line that shows only a few, and
// the file is not named twice.
std::string ReasonFirst(const std::string& error, const std::filesystem::path& file) {
  const std::size_t colon = error.rfind(": ");
  const std::string reason = colon == std::string::npos ? error : error.substr(colon + 2);
  return reason + ": " + file.string();
}

}  // namespace

SettingsKeeping::SettingsKeeping(MainWorkspace& ws, const std::filesystem::path& settingsFolder)
    : ws_(ws), keeper_(settingsFolder, FileToRead(settingsFolder)) {}

OptionValues SettingsKeeping::Load() { return keeper_.Load(&startNotes_); }

void SettingsKeeping::Bind(CBasicComm& link) {
  link.SetHcs301Keeper([this](const Hcs301SettingsGroup& counter, std::uint32_t& number,
                              const CBasicComm::Hcs301After& after, std::string* why) {
    std::string error;
    if (keeper_.ReserveHcs301Number(counter, number, after, &error)) return true;
    if (why) *why = ReasonFirst(error, keeper_.File());
    SayOnStderr("HCS301 counter not saved: " + keeper_.File().string() + ": " + error);
    return false;
  });
  link.SetHcs301Follower([this](const Hcs301SettingsGroup& counter) { return keeper_.FollowHcs301Counter(counter); });
}

void SettingsKeeping::Say(const std::string& note) {
  if (starting_) {
    startNotes_.push_back(note);
    return;
  }
  ws_.Prompt().Ask(Msg(S_Hint), note, PromptButtons::Ok, PromptIcon::Warning);
}

void SettingsKeeping::StartEnded() {
  if (!starting_) return;
  starting_ = false;
  if (startNotes_.empty()) return;
  std::string text;
  for (const std::string& note : startNotes_) text += (text.empty() ? "" : "\n\n") + note;
  startNotes_.clear();
  SayOnStderr(text);
  ws_.Prompt().Ask(Msg(S_Hint), text, PromptButtons::Ok, PromptIcon::Warning);
}

void SettingsKeeping::Note() {
  // Start-up's values are the file's; a window without its chip has no settings to note; an open
  // project is noted once it has opened (a refused one leaves the chip it selected on the way).
  if (starting_ || !current_ || !ws_.chip || ws_.state.ProjectState.OpeningProject) return;
  keeper_.Note(current_());
}

void SettingsKeeping::ChipSettled() {
  Note();
  const std::optional<NandRangeGroup>& refused = ws_.state.ChipOptions.NandWindowRefused;
  if (!refused || !ws_.chip) return;
  Say(Txt(T_NandWindowOutsideChip, {Address8(refused->BgnAdr), Address8(refused->EndAdr), ws_.chip->ChipName,
                                     Address8(ws_.state.ChipOptions.NandRealEnd)}));
}

void SettingsKeeping::Save(const OptionValues& values, bool told) {
  std::string error;
  std::vector<std::string> problems;
  std::string note;
  switch (keeper_.Save(values, &error, &problems)) {
    case COptionKeeper::Saved::Yes: break;
    case COptionKeeper::Saved::ReadOnly: note = Txt(T_OptionFileLeftAlone, {keeper_.File().string()}); break;
    case COptionKeeper::Saved::Failed: note = Txt(T_SettingsNotSaved, {keeper_.File().string(), error}); break;
  }
  for (const std::string& p : problems) SayOnStderr("settings: " + p);
  if (note.empty()) return;
  SayOnStderr(note);
  if (told) ws_.Prompt().Ask(Msg(S_Hint), note, PromptButtons::Ok, PromptIcon::Warning);
}

}  // namespace fb
