#pragma once
// Vaultdesk's start without windows: its command line, the start language from Config.ini and
// Language.DLL, the hand-over file Fusebay leaves in the user's private folder, and the clean-up
// of the program's "temp" folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libs/handover/vaultdesk_handover.h"
#include "sim/core/state_file.h"

namespace fb::vault {

// The command line, read one argument at a time: the program's own options (--link, --sim-state,
// --screenshot, --help) and Fusebay's hand-over list (--medium, --file, --lang). A path may hold
// any text ("/L", "/#", blanks): it is one argument.
struct StartArguments {
  bool ok = false;
  std::string error;                  // why the line was refused
  bool help = false;
  std::string screenshot;             // --screenshot FILE
  std::vector<std::string> linkArgs;  // --link / --sim-state, for the Wirebus settings
  handover::HandoverRequest request;  // medium, file, language
};
// args: without the program name.
StartArguments ParseStartArguments(const std::vector<std::string>& args);

// The system language as Language.DLL keys it, from a locale name such as "zh_CN.UTF-8": "0409"
// for an English locale, "0804" for any other ("C" too), by the rule Fusebay starts by
// (LocaleIsEnglish); the shipped Language.DLL names English and Chinese for them.
std::string LanguageIdOfLocale(std::string_view locale);

// The start language: Config.ini's [Language] bLanguage when set, else the command line's, else
// what Language.DLL ([Language], key = languageId) gives, "English" when it names none.
std::string StartLanguage(const std::filesystem::path& programFolder, const std::string& fromCommandLine,
                          const std::string& languageId);
// "chinese" in any letter case selects Chinese; every other name English.
bool IsChineseLanguage(std::string_view name);
// Vaultdesk's own texts (numbered messages, menus, dialogs and the built-in pairs) in the language
// chosen: Chinese built in, English from Vaultdesk.xml in the program folder. The pairs follow the
// choice even when the file is missing; false then, and the numbered texts stay as they were. The
// program's message catalogue follows too (English from Lang/ENU.lng in the program folder).
bool UseVaultdeskTexts(bool chinese, const std::filesystem::path& programFolder);

// A refused state folder of the simulated programmers in the language of Vaultdesk's texts: what
// was refused and what to do about it.
std::string StateRefusalText(const sim::StateRefusal& refused);

// Reads the hand-over file: only a regular file of this user directly in the private folder,
// reached without a link. Its bytes go to out; anything else is refused with *error set.
bool ReadHandoverImage(const std::filesystem::path& file, const std::filesystem::path& privateFolder,
                       std::vector<std::uint8_t>& out, std::string* error = nullptr);
// Deletes the hand-over file, under the same checks as reading it: once the project is stored
// or the person was told it was not.
bool DiscardHandoverFile(const std::filesystem::path& file, const std::filesystem::path& privateFolder);

// The main window's size as the last run left it: [Window] Width and Height of file (the
// settings folder's "Vaultdesk.ini"). Nothing when the file holds no positive size.
struct WindowSize {
  int width = 0, height = 0;
};
std::optional<WindowSize> ReadWindowSize(const std::filesystem::path& file);
// Keeps the file's other lines; false when it cannot be written.
bool WriteWindowSize(const std::filesystem::path& file, WindowSize size);

// Deletes the regular files directly in folder; links, sub-folders and other entries stay.
// Returns how many files went.
int CleanTempFolder(const std::filesystem::path& folder);

}  // namespace fb::vault
