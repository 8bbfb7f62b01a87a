/*
 * Sorts the command line into a StartArguments, settles the start language, loads the texts for
 * it, and looks after the small files around a run: the handed-over project, the window size and
 * the temp folder. The functions keep no state here, but StateRefusalText speaks whatever language
 * UseVaultdeskTexts chose last, so the language has to be settled first. Reading and deleting the
 * hand-over file both go through CheckPlace and so obey one rule. A missing ini file is no error:
 * it leads to a default or to no value.
 */
#include "vaultdesk/app/start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <system_error>

#include "base/ini_file.h"
#include "base/messages.h"
#include "base/paths.h"
#include "platform/polyglotte/polyglotte.h"
#include "vaultdesk/core/feedback.h"

namespace fb::vault {

namespace {

constexpr int kTextSource = 0;  // Vaultdesk's one language source
constexpr std::string_view kLinkOption = "--link";
constexpr std::string_view kSimStateOption = "--sim-state";
constexpr std::string_view kScreenshotOption = "--screenshot";

// "--opt=value" or "--opt value": true when arg is option (value taken, i advanced).
bool TakeValued(const std::vector<std::string>& args, std::size_t& i, std::string_view option,
                std::string& value, std::string& error) {
  const std::string& arg = args[i];
  // The length test comes first so that arg[option.size()] exists. Requiring '=' there keeps
  // "--linkage=x" from passing as "--link"; "--link=usb" has '=' at index 6 and yields "usb".
  if (arg.size() > option.size() && arg.compare(0, option.size(), option) == 0 && arg[option.size()] == '=') {
    value = arg.substr(option.size() + 1);
    return true;
  }
  if (arg != option) return false;
  // Still true although nothing was read: the caller then stays with this option instead of
  // calling it unknown, and the filled error ends its loop.
  if (i + 1 >= args.size()) {
    error = std::string(option) + " needs a value";
    return true;
  }
  // The next argument is the value whatever it looks like, even "--help". i stops on it, and the
  // caller's own ++i steps past it.
  value = args[++i];
  return true;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
  // bytes, hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The hand-over file must sit directly in the private folder, by its own name, and be a regular
// file (not a link) of this user.
bool CheckPlace(const std::filesystem::path& file, const std::filesystem::path& privateFolder,
                std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const std::filesystem::path name = file.filename();
  // An empty private folder must be refused by itself, because a bare file name has an empty
  // parent and would match it. The comparison is by text: "sub/../x" fails as not normalized even
  // where it would lead back into the folder.
  if (privateFolder.empty() || name.empty() || name == "." || name == ".." ||
      file.lexically_normal() != file || file.parent_path() != privateFolder)
    return fail(file.string() + " is not a hand-over file of this user");
  // lstat looks at the entry itself, so a link shows up as a link and fails the regular-file test
  // below, whatever it points to.
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return fail("cannot find " + file.string());
  if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid())
    return fail(file.string() + " is not a regular file of this user");
  return true;
}

}  // namespace

StartArguments ParseStartArguments(const std::vector<std::string>& args) {
  StartArguments out;
  std::vector<std::string> handoverArgs;
  // Stops at the first error, so the message names the first bad argument.
  for (std::size_t i = 0; i < args.size() && out.error.empty(); ++i) {
    std::string value;
    if (args[i] == "--help" || args[i] == "-h") {
      out.help = true;
    } else if (TakeValued(args, i, kLinkOption, value, out.error)) {
      // Both spellings leave here in one form: "--link usb" and "--link=usb" become "--link=usb".
      // After a missing value an empty entry is added too, but ok then stays false.
      out.linkArgs.push_back(std::string(kLinkOption) + "=" + value);
    } else if (TakeValued(args, i, kSimStateOption, value, out.error)) {
      out.linkArgs.push_back(std::string(kSimStateOption) + "=" + value);
    } else if (TakeValued(args, i, kScreenshotOption, value, out.error)) {
      out.screenshot = value;
    } else if (args[i] == handover::kArgMedium || args[i] == handover::kArgFile ||
               args[i] == handover::kArgLanguage) {
      handoverArgs.push_back(args[i]);
      // The value travels with its name, so a path that looks like an option is not parsed as one.
      // A name at the very end goes alone, and ParseArguments judges the list as a whole.
      if (i + 1 < args.size()) handoverArgs.push_back(args[++i]);
    } else {
      out.error = "unknown argument '" + args[i] + "'";
    }
  }
  if (!out.error.empty()) return out;
  auto request = handover::ParseArguments(handoverArgs);
  if (!request) {
    out.error = "wrong hand-over arguments (--medium FLASH|CF --file <path> --lang <language>)";
    return out;
  }
  out.request = std::move(*request);
  out.ok = true;
  return out;
}

std::string LanguageIdOfLocale(std::string_view locale) {
  // Fusebay's rule, so that both programs start in one language: US English for an English
  // locale, Chinese (PRC) for any other.
  return LocaleIsEnglish(locale) ? "0409" : "0804";
}

std::string StartLanguage(const std::filesystem::path& programFolder, const std::string& fromCommandLine,
                          const std::string& languageId) {
  IniFile config;
  (void)config.Load(programFolder / "Config.ini");  // missing: no override
  // An empty bLanguage counts as not set. At most 259 bytes are kept; the command line's name is
  // not shortened.
  std::string chosen = config.ReadString("Language", "bLanguage", "").substr(0, 259);
  if (chosen.empty()) chosen = fromCommandLine;
  if (!chosen.empty()) return chosen;
  IniFile languages;
  (void)languages.Load(programFolder / "Language.DLL");  // missing: English
  return languages.ReadString("Language", languageId, "English").substr(0, 254);
}

std::optional<WindowSize> ReadWindowSize(const std::filesystem::path& file) {
  IniFile ini;
  if (!ini.Load(file)) return std::nullopt;
  // Read as 64 bits and checked before the casts below, so a huge number cannot wrap into a
  // plausible int. A missing key reads as 0 and is refused like a written 0.
  const std::int64_t width = ini.ReadInteger("Window", "Width", 0);
  const std::int64_t height = ini.ReadInteger("Window", "Height", 0);
  constexpr std::int64_t kLargest = 1 << 15;  // no screen comes near it
  if (width <= 0 || height <= 0 || width > kLargest || height > kLargest) return std::nullopt;
  return WindowSize{static_cast<int>(width), static_cast<int>(height)};
}

bool WriteWindowSize(const std::filesystem::path& file, WindowSize size) {
  IniFile ini;
  (void)ini.Load(file);  // missing: a new file
  std::error_code ec;
  // The error code only keeps this from throwing; the result comes from the two writes and the
  // save.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  return ini.WriteInteger("Window", "Width", size.width) && ini.WriteInteger("Window", "Height", size.height) &&
         ini.Save(file);
}

bool IsChineseLanguage(std::string_view name) { return Lower(name) == "chinese"; }

bool UseVaultdeskTexts(bool chinese, const std::filesystem::path& programFolder) {
  polyglotte::SetPairEnglish(!chinese);
  // The shared libraries' messages (the file dialogs' among them) come from the program's catalogue.
  if (chinese)
    UseBuiltInLanguage();
  else if (const auto file = ResolveBelow(programFolder, "Lang\\ENU.lng"))
    (void)LoadLanguageFile(*file);
  // Only this call decides the result; a catalogue that could not be loaded above does not make it
  // false.
  return polyglotte::SetResourceMan(kTextSource, chinese ? std::string() : (programFolder / "Vaultdesk.xml").string()) != 0;
}

std::string StateRefusalText(const sim::StateRefusal& refused) {
  using Kind = sim::StateRefusal::Kind;
  // The last branch takes Kind::Folder and any kind not named before it.
  const int id = refused.kind == Kind::UnitFile           ? msg::kSimUnitFileRefused
                 : refused.kind == Kind::UnitFileTooLarge ? msg::kSimUnitFileTooLarge
                 : refused.kind == Kind::LockFile         ? msg::kSimLockFileRefused
                 : refused.kind == Kind::FolderNotMade    ? msg::kSimFolderNotMade
                                                          : msg::kSimFolderRefused;
  // Each text is offered the full path and the bare file name, and may use one or both.
  return FillIn(polyglotte::ResString(kTextSource, id), {refused.file.string(), refused.file.filename().string()});
}

bool ReadHandoverImage(const std::filesystem::path& file, const std::filesystem::path& privateFolder,
                       std::vector<std::uint8_t>& out, std::string* error) {
  // Cleared before the checks, so a refusal never leaves an earlier project's bytes in out.
  out.clear();
  return CheckPlace(file, privateFolder, error) && handover::ReadHandoverFile(file, out, error);
}

bool DiscardHandoverFile(const std::filesystem::path& file, const std::filesystem::path& privateFolder) {
  if (!CheckPlace(file, privateFolder, nullptr)) return false;
  std::error_code ec;
  return std::filesystem::remove(file, ec);
}

int CleanTempFolder(const std::filesystem::path& folder) {
  int removed = 0;
  std::error_code ec;
  // A folder that cannot be opened sets ec and gives 0; an error while stepping ends the loop with
  // the count so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, so that one file that cannot be removed does not end the loop.
    std::error_code sec;
    // is_regular_file follows links, so the link test must come first or a link to a regular file
    // would be removed.
    if (!it->is_symlink(sec) && it->is_regular_file(sec) && std::filesystem::remove(it->path(), sec))
      ++removed;
  }
  return removed;
}

}  // namespace fb::vault
