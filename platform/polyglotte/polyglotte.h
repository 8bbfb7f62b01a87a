#pragma once
// Our language-resource layer for Vaultdesk: every numbered text, the main menu and the dialogs
// come from here by id. The built-in resources are Chinese; another language comes from a file
// named with SetResourceMan. Process-wide, user-interface thread only. Every call takes the
// source id first (always 0 in Vaultdesk).

#include <string>
#include <string_view>
#include <vector>

namespace fb::polyglotte {

// One entry of a menu: a command (id > 0), a separator (id 0, no items) or a pop-up (items).
struct MenuItem {
  int id = 0;
  std::string text;  // UTF-8, "&" marks the access key, "\t" the shortcut
  std::vector<MenuItem> items;
  bool IsPopup() const { return !items.empty(); }
};

inline constexpr int kMainMenu = 128;
inline constexpr int kPasswordDialog = 175;
inline constexpr int kAboutDialog = 100;
// The title of the message boxes.
inline constexpr int kBoxTitle = 61559;

// A dialog of the resources: its title and the texts of its controls by control id. The window
// that shows it lays the controls out itself; the template gives what the language changes.
struct DlgControl {
  int id = 0;
  std::string text;
};
struct DlgTemplate {
  int id = 0;
  std::string title;
  std::vector<DlgControl> controls;
  // The text of a control, empty when the template has none.
  std::string Text(int control) const;
};

// "" selects the built-in Chinese resources; a path the language file. Nonzero when later calls
// serve that language; 0 leaves the previous one in place.
int SetResourceMan(int source, const std::string& file);
// The text of id into buffer (size bytes, NUL-terminated), cut on a UTF-8 character boundary;
// an unknown id leaves the buffer as it is. Nonzero when the id is known.
int LoadResString(int source, char* buffer, int size, int id);
// The same as a string (empty for an unknown id), for callers that need no buffer.
std::string ResString(int source, int id);
// Nonzero with the menu of the current language.
int LoadResMenu(int source, std::vector<MenuItem>& menu, int id);

// Nonzero with the dialog of the current language. A language file without the dialog falls
// back to the built-in one, so that a dialog can always be shown.
int LoadDlgTemplate(int source, DlgTemplate& dialog, int id);

// The ids of the built-in texts (a language file should give them all).
std::vector<int> BuiltInStringIds();

// The built-in pairs: the pair-language flag (false Chinese, the start value; true English).
void SetPairEnglish(bool english);
bool PairEnglish();
const char* PickText(const char* zh, const char* en);

}  // namespace fb::polyglotte
