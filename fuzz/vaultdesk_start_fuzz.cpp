// Fuzzes what reaches Vaultdesk from outside at its start: the first byte picks the reader.
//   0: the language file "Vaultdesk.xml"
//   1: the command line (arguments separated by NUL bytes)
// Besides "no crash", what a reader accepts must keep its promises.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/polyglotte/language_file.h"
#include "vaultdesk/app/start.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Items stand at most four levels deep (three pop-ups inside the menu).
void CheckMenu(const std::vector<fb::polyglotte::MenuItem>& items, int depth) {
  Check(items.empty() || depth <= 4);
  for (const auto& i : items) {
    Check(i.id >= 0);
    CheckMenu(i.items, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    fb::polyglotte::LanguageFile file;
    if (fb::polyglotte::ParseLanguageFile(rest, file)) {
      for (const auto& [id, text] : file.strings) Check(id > 0);
      for (const auto& [id, menu] : file.menus) {
        Check(id > 0);
        CheckMenu(menu, 1);
      }
      for (const auto& [id, dialog] : file.dialogs) {
        Check(id > 0 && dialog.id == id);
        for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
          Check(dialog.controls[i].id > 0);
          for (std::size_t j = 0; j < i; ++j) Check(dialog.controls[j].id != dialog.controls[i].id);
        }
      }
    } else {
      Check(file.strings.empty() && file.menus.empty() && file.dialogs.empty());
    }
  } else {
    std::vector<std::string> args;
    std::string_view line = rest;
    while (!line.empty()) {
      const std::size_t end = line.find('\0');
      args.emplace_back(line.substr(0, end));
      if (end == std::string_view::npos) break;
      line.remove_prefix(end + 1);
    }
    fb::vault::StartArguments a = fb::vault::ParseStartArguments(args);
    Check(a.ok == a.error.empty());
    if (a.ok) Check(a.request.medium.has_value() == !a.request.file.empty());
  }
  return 0;
}
