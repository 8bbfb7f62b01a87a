#pragma once
// Vaultdesk's language file ("Vaultdesk.xml"): the texts of one language by id and its main
// menu, in our own XML form:
//
//   <language name="English">
//     <string id="61447">Wrong password!</string>
//     <menu id="128">
//       <popup text="&amp;File"> <item id="32775" text="&amp;Import"/> <separator/> </popup>
//     </menu>
//     <dialog id="175" title="Tip"> <control id="1002" text="..."/> </dialog>
//   </language>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/polyglotte/polyglotte.h"

namespace fb::polyglotte {

struct LanguageFile {
  std::string name;
  std::map<int, std::string> strings;
  std::map<int, std::vector<MenuItem>> menus;
  std::map<int, DlgTemplate> dialogs;
};

inline constexpr std::size_t kMaxLanguageFileBytes = 1u << 20;

// False, *error saying why, for anything but a well-formed file of this form: unknown elements or
// attributes, ids that are not positive decimal numbers or repeat (strings, menus, dialogs, the
// controls of one dialog), menus nested too deep, empty
// pop-ups, a file over kMaxLanguageFileBytes.
bool ParseLanguageFile(std::string_view bytes, LanguageFile& out, std::string* error = nullptr);
bool LoadLanguageFile(const std::string& path, LanguageFile& out, std::string* error = nullptr);

}  // namespace fb::polyglotte
