#pragma once
// The message catalogue: every user-visible message of the program, named S_..., with its
// 16-bit identifier. Chinese texts are built in; another language comes from a language file
// in the installation tree and replaces them all at once.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_codes.h"

namespace fb {

enum MsgId : std::uint16_t {
#define FB_MSG(name, id, zh) name = id,
#include "base/message_table.inc"
#undef FB_MSG
};

inline constexpr int kMessageCount = 227;

// The program's own texts beside the catalogue (text_table.inc), named T_...: Chinese built in,
// another language's from the same language file. A file without one shows the built-in text.
enum TextId : std::uint16_t {
#define FB_TEXT(name, zh) name,
#include "base/text_table.inc"
#undef FB_TEXT
  kTextCount
};
std::string Txt(TextId id);
// The text with "%1", "%2" ... replaced by the arguments in order.
std::string Txt(TextId id, std::initializer_list<std::string_view> args);
std::string_view TxtName(TextId id);

// A zone's name as the chip catalogue writes it ("代码区" ...), in the active language: every text
// that names a zone shows it through here. A name the program has no text for stays as written.
std::string ZoneName(std::string_view catalogueName);

// An adapter's name as the chip catalogue writes it ("PLCC44转DIP40适配器"), in the active language:
// the catalogue names an adapter by the package it takes and the socket it fits. A name of
// another form stays as written.
std::string AdapterName(std::string_view catalogueName);

// The line that says who has the programmer, for every program that finds it taken: "vaultdesk"
// and "fusebay" by their names, any other program by the name it gave, "" as another program.
// self: the name the asking program's own locks carry; a holder of that name is another copy
// of Fusebay.
std::string ProgrammerInUseText(const std::string& holder, const std::string& self = {});

// The text of an entry in the active language; "" when the active language lacks it.
std::string Msg(MsgId id);
// Lookup by raw identifier; "" for an identifier outside the catalogue.
std::string MsgById(std::uint16_t id);
std::optional<MsgId> MsgByName(std::string_view name);
std::string_view MsgName(MsgId id);
// The identifiers in catalogue order.
const MsgId* AllMsgIds();

// Loads a language file ("S_Name=text" and "T_Name=text" lines, UTF-8) and makes it active. On failure the active
// language is unchanged and *error says which line was wrong.
bool LoadLanguageFile(const std::filesystem::path& file, std::string* error = nullptr);
// Returns to the built-in Chinese texts.
void UseBuiltInLanguage();

// One language's texts, whichever language is active: for words whose language something else
// fixes (an offline project says what it found in the language it was made in). The functions
// above answer from the active language's texts.
class LanguageTexts {
 public:
  // The built-in Chinese texts.
  LanguageTexts() = default;
  // A language file's texts, read as LoadLanguageFile reads it; false, with *error, when it
  // cannot be (the texts stay as they were).
  bool Read(const std::filesystem::path& file, std::string* error = nullptr);
  std::string Msg(MsgId id) const;
  std::string Txt(TextId id) const;
  std::string Txt(TextId id, std::initializer_list<std::string_view> args) const;
  std::string ZoneName(std::string_view catalogueName) const;

 private:
  friend LanguageTexts ActiveLanguageTexts();
  friend bool LoadLanguageFile(const std::filesystem::path& file, std::string* error);
  std::shared_ptr<const std::vector<std::string>> texts_;  // null: the built-in texts
};
// The active language's texts.
LanguageTexts ActiveLanguageTexts();
// The installation's texts of a language: the built-in Chinese, or English from the program
// folder's "Lang\ENU.lng" (read at the first call; the built-in texts when it cannot be read).
const LanguageTexts& InstalledLanguageTexts(bool english);
// A text with "%1", "%2" ... replaced by the arguments in order (as Txt fills its texts in).
std::string FillIn(std::string_view text, std::initializer_list<std::string_view> args);

// The locale the environment asks for: LC_ALL, else LC_MESSAGES, else LANG; "" when none is set.
std::string EnvironmentLocale();
// Whether a program started in that locale shows English: "en", "en_GB.UTF-8" ... Anything else
// (Chinese, "C", none at all) starts in the built-in Chinese.
bool LocaleIsEnglish(std::string_view locale);

// The language mark (S_Lcid) as a number: 67 Chinese, 69 English.
int LanguageCode();
// "Cfg\CHS\" for 67, "Cfg\ENU\" for 69, "" for any other language mark.
std::string ConfigFolderForLanguage();

// How the error reporter words a result code, and how the data-file loading dialog does.
MsgId ReporterMessage(ErrorCode code);
MsgId LoadDialogMessage(ErrorCode code);

// What follows S_elID when a chip's ID is not the one expected: the ID read against the chip's
// own, "(1F 25 / 1E 52 06).", "?" for one not read at all (a refusal at power-on), the expected
// part left out when it is not known. The expected ID as the catalogue writes it ("1E5206",
// "106x") is spaced in pairs; a text that is not plain pairs stays as written.
std::string IdMismatchDetail(std::string_view read, std::string_view expected);

}  // namespace fb
