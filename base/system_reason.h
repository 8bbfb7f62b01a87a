#pragma once
// The system's reason for a failure (an errno value) as the user reads it: in the program's
// language where the program has its own text for it (the common ones), else the system's. The
// same for what the file layer could not do (a step of a file's replacement, a folder another
// copy holds): in the program's language, else in English.

#include <initializer_list>
#include <string>
#include <string_view>

namespace fb {

std::string SystemReason(int err);

// Where the program's own texts come from (the message catalogue sets it): "" for a reason it has
// no text for.
using SystemReasonTexts = std::string (*)(int err);
void SetSystemReasonTexts(SystemReasonTexts texts);

// The file layer's words; %1 is a path, %2 a second path or a process.
enum class FileStep {
  NoName,           // no file name
  Write,            // cannot write %1
  LinkNotFollowed,  // %1 is a symbolic link that another user could have placed or changed
  CreateTemporary,  // cannot create a temporary file beside %1
  KeepBackup,       // cannot keep a backup of %1
  KeepBackupAs,     // cannot keep a backup of %1 as %2
  SetMode,          // cannot set the mode of %1
  Flush,            // cannot flush %1
  Close,            // cannot close %1
  Replace,          // cannot replace %1
  FlushFolder,      // cannot flush the folder of %1
  FolderHeld,       // another copy of the program holds %1
  FolderHeldBy,     // another copy of the program (process %2) holds %1
};
std::string FileStepText(FileStep step, std::initializer_list<std::string_view> args);

// As above: "" for a step it has no text for.
using FileStepTexts = std::string (*)(FileStep step, std::initializer_list<std::string_view> args);
void SetFileStepTexts(FileStepTexts texts);

}  // namespace fb
