/*
 * Keeps the user-visible texts in two compile-time tables, one searched by message identifier and
 * one indexed by TextId, and answers lookups from the built-in Chinese or from a loaded language.
 * A loaded language is one vector of strings, messages first and the program's own texts after
 * them, filled by LanguageTexts::Read. The free Msg and Txt functions ask a snapshot of the active
 * vector taken by ActiveLanguageTexts, while LoadLanguageFile and UseBuiltInLanguage replace it
 * under g_tableMutex. Static initialisers register the wording of system errors and file steps,
 * and the last functions turn locales, IDs and result codes into texts or messages.
 */
#include "base/messages.h"

#include "base/paths.h"
#include "base/system_reason.h"
#include "base/text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <utility>
#include <vector>

namespace fb {
namespace {

struct Entry {
  MsgId id;
  std::string_view name;
  std::string_view zh;
};

constexpr Entry kEntries[] = {
#define FB_MSG(name, id, zh) {name, #name, zh},
#include "base/message_table.inc"
#undef FB_MSG
};
// kMessageCount is also the offset of the first own text in a loaded vector, so a table of another
// size must not compile.
static_assert(std::size(kEntries) == kMessageCount, "the catalogue holds 227 entries");

struct TextEntry {
  std::string_view name;
  std::string_view zh;
};

// TextId is made from the same include file, so an entry's position here is its TextId value.
constexpr TextEntry kTexts[] = {
#define FB_TEXT(name, zh) {#name, zh},
#include "base/text_table.inc"
#undef FB_TEXT
};
static_assert(std::size(kTexts) == kTextCount);

std::optional<int> TextIndexByName(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kTexts); ++i)
    if (kTexts[i].name == name) return static_cast<int>(i);
  return std::nullopt;
}

// Strictly ascending, so equal identifiers fail too: the binary search in IndexOf needs the order.
constexpr bool IdsAscending() {
  for (std::size_t i = 1; i < std::size(kEntries); ++i)
    if (kEntries[i].id <= kEntries[i - 1].id) return false;
  return true;
}
static_assert(IdsAscending(), "catalogue identifiers are in ascending order");

constexpr std::array<MsgId, kMessageCount> MakeIds() {
  std::array<MsgId, kMessageCount> ids{};
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = kEntries[i].id;
  return ids;
}
constexpr auto kIds = MakeIds();

// Gives the position in kEntries, which is also the message's slot in a loaded vector, or -1. With
// 10 and 20 in the table, a search for 15 stops at 20 and the equality test rejects it.
int IndexOf(std::uint16_t id) {
  auto it = std::lower_bound(std::begin(kEntries), std::end(kEntries), id,
                             [](const Entry& e, std::uint16_t v) { return e.id < v; });
  if (it == std::end(kEntries) || it->id != id) return -1;
  return static_cast<int>(it - std::begin(kEntries));
}

// The active language: null means the built-in texts.
std::shared_mutex g_tableMutex;
// Replaced as a whole, never edited in place, so a copy of the pointer taken under the lock stays
// readable afterwards.
std::shared_ptr<const std::vector<std::string>> g_language;

// On false, out holds only the part read so far. The four characters a, backslash, n, b become
// three, with a line feed in the middle.
bool Unescape(std::string_view in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out += in[i];
      continue;
    }
    if (++i == in.size()) return false;
    switch (in[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

std::string Msg(MsgId id) { return MsgById(id); }

std::string MsgById(std::uint16_t id) {
  if (IndexOf(id) < 0) return {};
  return ActiveLanguageTexts().Msg(static_cast<MsgId>(id));
}

std::optional<MsgId> MsgByName(std::string_view name) {
  for (const auto& e : kEntries)
    if (e.name == name) return e.id;
  return std::nullopt;
}

std::string_view MsgName(MsgId id) {
  int index = IndexOf(id);
  return index < 0 ? std::string_view{} : kEntries[index].name;
}

// The array has kMessageCount elements and no end mark, so callers bound their loops by that
// count.
const MsgId* AllMsgIds() { return kIds.data(); }

std::string Txt(TextId id) { return ActiveLanguageTexts().Txt(id); }

namespace {
// The system's reasons the program says in its own language: what a user meets with files.
std::string OwnSystemReason(int err) {
  // Codes may share a text, as EBUSY and ETXTBSY do; a code not listed gives an empty string.
  static constexpr std::pair<int, TextId> kReasons[] = {
      {ENOENT, T_SysNoEntry},       {EACCES, T_SysAccess},        {EPERM, T_SysNotPermitted},
      {ENOSPC, T_SysNoSpace},       {EDQUOT, T_SysQuota},         {EROFS, T_SysReadOnly},
      {EEXIST, T_SysExists},        {ENAMETOOLONG, T_SysNameTooLong}, {EISDIR, T_SysIsFolder},
      {ENOTDIR, T_SysNotFolder},    {ENOTEMPTY, T_SysFolderNotEmpty}, {EIO, T_SysIo},
      {EBUSY, T_SysBusy},           {ETXTBSY, T_SysBusy},         {EMFILE, T_SysTooManyOpen},
      {ENFILE, T_SysTooManyOpen},   {ENOMEM, T_SysNoMemory},      {ELOOP, T_SysTooManyLinks},
      {EFBIG, T_SysFileTooLarge},   {EXDEV, T_SysCrossDevice},    {EINVAL, T_SysInvalid}};
  for (const auto& [code, text] : kReasons)
    if (code == err) return Txt(text);
  return {};
}
// The comma expression registers the function while this constant is initialised, so no other code
// has to call it.
[[maybe_unused]] const bool kOwnReasonsInstalled = (SetSystemReasonTexts(&OwnSystemReason), true);

std::string OwnFileStepText(FileStep step, std::initializer_list<std::string_view> args) {
  static constexpr std::pair<FileStep, TextId> kSteps[] = {
      {FileStep::NoName, T_FileNoName},           {FileStep::Write, T_FileCannotWrite},
      {FileStep::LinkNotFollowed, T_FileLinkNotFollowed}, {FileStep::CreateTemporary, T_FileNoTemporary},
      {FileStep::KeepBackup, T_FileNoBackup},     {FileStep::KeepBackupAs, T_FileNoBackupAs},
      {FileStep::SetMode, T_FileNoMode},          {FileStep::Flush, T_FileNoFlush},
      {FileStep::Close, T_FileNoClose},           {FileStep::Replace, T_FileNoReplace},
      {FileStep::FlushFolder, T_FileNoFolderFlush}, {FileStep::FolderHeld, T_FolderHeld},
      {FileStep::FolderHeldBy, T_FolderHeldBy}};
  for (const auto& [own, text] : kSteps)
    if (own == step) return Txt(text, args);
  return {};
}
[[maybe_unused]] const bool kOwnFileStepsInstalled = (SetFileStepTexts(&OwnFileStepText), true);
}  // namespace

std::string Txt(TextId id, std::initializer_list<std::string_view> args) { return FillIn(Txt(id), args); }

std::string_view TxtName(TextId id) { return id < kTextCount ? kTexts[id].name : std::string_view{}; }

std::string ZoneName(std::string_view catalogueName) { return ActiveLanguageTexts().ZoneName(catalogueName); }

// A message the loaded file left out comes back empty, unlike in Txt, which falls back to the
// built-in text.
std::string LanguageTexts::Msg(MsgId id) const {
  int index = IndexOf(id);
  if (index < 0) return {};
  if (texts_) return (*texts_)[static_cast<std::size_t>(index)];
  return std::string(kEntries[index].zh);
}

std::string LanguageTexts::Txt(TextId id) const {
  if (id >= kTextCount) return {};
  // An empty slot counts as lacking, whether its line was absent or had nothing after the '='. Own
  // texts follow the messages: TextId 3 lies at 227 + 3 = 230.
  if (texts_ && !(*texts_)[kMessageCount + id].empty()) return (*texts_)[kMessageCount + id];
  return std::string(kTexts[id].zh);
}

std::string LanguageTexts::Txt(TextId id, std::initializer_list<std::string_view> args) const {
  return FillIn(Txt(id), args);
}

std::string LanguageTexts::ZoneName(std::string_view catalogueName) const {
  // The catalogue's zone names are the built-in texts of these entries.
  constexpr TextId kZoneNames[] = {T_ZoneCode,  T_ZoneData1, T_ZoneData2,      T_ZoneConfig,  T_ZoneData,
                                   T_ZoneFuses, T_ZoneIsp,   T_ZoneExtraFuses, T_ZoneLockBits};
  // Compared with the built-in text whatever language is loaded, because that is how the catalogue
  // writes the name; only the answer is in this object's language.
  for (TextId id : kZoneNames)
    if (kTexts[id].zh == catalogueName) return Txt(id);
  return std::string(catalogueName);
}

LanguageTexts ActiveLanguageTexts() {
  LanguageTexts active;
  // The lock covers just the pointer copy. The vector lives as long as the snapshot, even if
  // another language is loaded meanwhile.
  std::shared_lock lock(g_tableMutex);
  active.texts_ = g_language;
  return active;
}

const LanguageTexts& InstalledLanguageTexts(bool english) {
  static const LanguageTexts chinese;
  // Initialised once, at the first call, even if that call asks for Chinese. A failed Read leaves
  // texts_ null, which means the built-in texts.
  static const LanguageTexts installed = [] {
    LanguageTexts texts;
    if (const auto file = ExistingProgramPath("Lang\\ENU.lng")) static_cast<void>(texts.Read(*file));
    return texts;
  }();
  return english ? installed : chinese;
}

std::string AdapterName(std::string_view catalogueName) {
  // The built-in text split at its two places: "%1", the word between, "%2", the word after.
  const std::string_view form = kTexts[T_AdapterFromTo].zh;
  const std::size_t first = form.find("%1"), second = form.find("%2");
  const std::string_view between = form.substr(first + 2, second - first - 2);
  const std::string_view after = form.substr(second + 2);
  if (!catalogueName.ends_with(after)) return std::string(catalogueName);
  // With 转 between and 适配器 after, "PLCC44转DIP40适配器" loses its ending, the cut falls at byte 6, and
  // PLCC44 and DIP40 become the arguments.
  const std::string_view packages = catalogueName.substr(0, catalogueName.size() - after.size());
  const std::size_t cut = packages.find(between);
  // A package missing on either side means another form, so the name stays as written.
  if (cut == std::string_view::npos || cut == 0 || cut + between.size() == packages.size())
    return std::string(catalogueName);
  return Txt(T_AdapterFromTo, {packages.substr(0, cut), packages.substr(cut + between.size())});
}

std::string ProgrammerInUseText(const std::string& holder, const std::string& self) {
  // Tested before self, which is empty by default: an unnamed holder must not pass for another
  // copy of the asking program.
  if (holder.empty()) return Txt(T_ProgrammerInUseOther);
  if (holder == self) return Txt(T_ProgrammerInUseOtherCopy);
  std::string name = holder;
  if (holder == "vaultdesk") name = "Vaultdesk";
  if (holder == "fusebay") name = "Fusebay";
  return Txt(T_ProgrammerInUse, {name});
}

bool LanguageTexts::Read(const std::filesystem::path& file, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot open " + file.string());
  // Filled apart from texts_, which is replaced only after the last line has passed, so a bad line
  // leaves the object as it was. Slots that no line names stay empty.
  auto texts = std::make_shared<std::vector<std::string>>(kMessageCount + kTextCount);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Removed before the test for empty and '#' lines, so a comment on the first line is still
    // recognised behind the byte order mark.
    if (lineNo == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    if (line.empty() || line[0] == '#') continue;
    // The first '=' ends the name, so the text may hold more of them. The name is not trimmed: a
    // blank before the '=' makes it unknown.
    auto eq = line.find('=');
    if (eq == std::string::npos) return fail("line " + std::to_string(lineNo) + ": no '='");
    const std::string_view name = std::string_view(line).substr(0, eq);
    auto id = MsgByName(name);
    // A message goes to its IndexOf slot, an own text to kMessageCount plus its index. A name
    // given twice keeps the later text.
    auto own = id ? std::nullopt : TextIndexByName(name);
    if (!id && !own) return fail("line " + std::to_string(lineNo) + ": unknown message name");
    std::string text;
    std::string_view raw = std::string_view(line).substr(eq + 1);
    if (!IsValidUtf8(raw) || !Unescape(raw, text))
      return fail("line " + std::to_string(lineNo) + ": bad text");
    (*texts)[id ? IndexOf(*id) : kMessageCount + *own] = std::move(text);
  }
  texts_ = std::move(texts);
  return true;
}

bool LoadLanguageFile(const std::filesystem::path& file, std::string* error) {
  LanguageTexts texts;
  // Read and checked before the lock is taken, so readers wait only for the pointer swap and a
  // failure never touches g_language.
  if (!texts.Read(file, error)) return false;
  std::unique_lock lock(g_tableMutex);
  g_language = std::move(texts.texts_);
  return true;
}

void UseBuiltInLanguage() {
  std::unique_lock lock(g_tableMutex);
  g_language.reset();
}

std::string EnvironmentLocale() {
  // A variable set to an empty value counts as unset, and the next one is tried.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return {};
}

// The language part must match exactly: "en_GB.UTF-8" is cut to "en" and matches, "EN" and "eng"
// do not.
bool LocaleIsEnglish(std::string_view locale) {
  // language[_TERRITORY][.codeset][@modifier]
  return locale.substr(0, locale.find_first_of("_.@")) == "en";
}

int LanguageCode() {
  std::string mark = Msg(S_Lcid);
  int value = 0;
  for (char c : mark) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Keeps the next multiplication in range: from at most 1000000 it reaches no more than
    // 10000009.
    if (value > 1000000) return 0;
  }
  return mark.empty() ? 0 : value;
}

std::string ConfigFolderForLanguage() {
  switch (LanguageCode()) {
    case 67: return "Cfg\\CHS\\";
    case 69: return "Cfg\\ENU\\";
    default: return "";
  }
}

namespace {

// "1E5206" -> "1E 52 06" (wildcard digits x too).
std::string SpacedId(std::string_view id) {
  // An odd length cannot be split into pairs; the loop below then checks every character before
  // the first pair is copied, so no half-spaced text comes out.
  if (id.empty() || id.size() % 2 != 0) return std::string(id);
  for (char c : id)
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != 'x' && c != 'X') return std::string(id);
  std::string out;
  for (std::size_t i = 0; i < id.size(); i += 2) out += (i ? " " : "") + std::string(id.substr(i, 2));
  return out;
}

}  // namespace

std::string IdMismatchDetail(std::string_view read, std::string_view expected) {
  std::string text(TrimBlanks(read));
  if (text.empty()) text = "?";
  if (!expected.empty()) text += " / " + SpacedId(expected);
  return "(" + text + ").";
}

MsgId ReporterMessage(ErrorCode code) {
  // Related codes share a message, as the three pin-count codes do, and a code without its own
  // case gets the general S_elHaveEro.
  switch (code) {
    case ec::BadRequest: return S_elUnkown;
    case ec::UserCancel: return S_elUserCancel;
    case ec::Communication: return S_elCommunication;
    case ec::PowerOn: return S_elPowerOn;
    case ec::PowerOff: return S_elPowerOff;
    case ec::Read: return S_elRead;
    case ec::Program: return S_elProgram;
    case ec::Blank: return S_elBlank;
    case ec::Verify:
    case ec::VerifyRefused: return S_elVerify;
    case ec::Erase: return S_elErase;
    case ec::ChipId: return S_elID;
    case ec::Protect: return S_elProtect;
    case ec::Unprotect: return S_elUnProtect;
    case ec::FrameRefused: return S_elOrder;
    case ec::PoorContact: return S_elContact1;
    case ec::NoChip: return S_elNoChip;
    case ec::ChipTooHigh:
    case ec::ChipTooLow: return S_elChipPosition;
    case ec::FewerPins:
    case ec::MorePins:
    case ec::PinCountUnknown: return S_elPinsMoreOrLess;
    case ec::SnBeforeProgram: return S_SN_EroBeforePro;
    case ec::SnAfterProgram: return S_SN_EroAfterPro;
    case ec::ChipProtected: return S_elChipProtected;
    case ec::NoModel: return S_elUnkownDevice;
    case ec::FileChecksum: return S_elCheckSum;
    default: return S_elHaveEro;
  }
}

MsgId LoadDialogMessage(ErrorCode code) {
  switch (code) {
    case ec::FileInvalidChar: return S_LoadInvalideChar;
    case ec::FileMissing: return S_HexloaderNotExist;
    case ec::FileEmpty: return S_HexloaderZero;
    case ec::FileNoMemory: return S_LoadAllocEro;
    // The same code has another wording here than in ReporterMessage, which gives S_elCheckSum.
    case ec::FileChecksum: return S_LoadCheckSumEro;
    default: return S_CannotLoad;
  }
}

}  // namespace fb
