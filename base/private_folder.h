#pragma once
// Folders for what one user's programs share (the programmer locks, the hand-over to Vaultdesk).
// They lie below the user's own base folders, never in a shared one such as /tmp, where another
// user could make the folder first; and they are used only when they belong to the user alone.

#include <filesystem>
#include <string>

namespace fb {

// $XDG_RUNTIME_DIR when it holds an absolute path (the base-directory rules say to ignore any
// other), else empty.
std::filesystem::path UserRuntimeFolder();
// $XDG_STATE_HOME when absolute, else .local/state in the home folder ($HOME when absolute, else
// the user's entry); empty when there is no home folder.
std::filesystem::path UserStateFolder();
// The home folder of the user's account entry, whatever $HOME says (a su or cron environment may
// differ from the desktop's); empty when there is none or it is not absolute.
std::filesystem::path AccountHomeFolder();

// Makes the missing folders of folder's path in turn, from the first one missing, the last with
// mode; false with *problem naming the first one that could not be made and why (the folder above
// it cannot be written, a file stands in the way), rather than the last one's "no such file".
bool MakeFolderPath(const std::filesystem::path& folder, unsigned mode, std::string* problem);

// Makes the folder (0700, with its parents) when it is missing; true when it is an absolute path
// to a real folder, not a link, of this user that no one else can write to. Otherwise false, and
// *problem says why: what (such as "the lock folder"), the folder, the reason.
bool PrepareUserFolder(const std::filesystem::path& folder, const std::string& what, std::string* problem);

}  // namespace fb
