/*
 * Words errno values and file steps in two stages. A function installed through a setter is asked
 * first; when none is set, or it answers with an empty string, the system's text or the English
 * table is used instead. The two function pointers are the only shared state, held as atomics so
 * that one thread may set them while another reads.
 */
#include "base/system_reason.h"

#include <atomic>
#include <cstring>

#include "base/text.h"

namespace fb {
namespace {
std::atomic<SystemReasonTexts> g_texts{nullptr};
std::atomic<FileStepTexts> g_steps{nullptr};

// The words of a program without the message catalogue.
std::string_view EnglishStep(FileStep step) {
  switch (step) {
    case FileStep::NoName: return "no file name";
    case FileStep::Write: return "cannot write %1";
    case FileStep::LinkNotFollowed:
      return "%1 is a symbolic link that another user could have placed or changed; not written through";
    case FileStep::CreateTemporary: return "cannot create a temporary file beside %1";
    case FileStep::KeepBackup: return "cannot keep a backup of %1";
    case FileStep::KeepBackupAs: return "cannot keep a backup of %1 as %2";
    case FileStep::SetMode: return "cannot set the mode of %1";
    case FileStep::Flush: return "cannot flush %1";
    case FileStep::Close: return "cannot close %1";
    case FileStep::Replace: return "cannot replace %1";
    case FileStep::FlushFolder: return "cannot flush the folder of %1";
    case FileStep::FolderHeld: return "another copy of the program holds %1";
    case FileStep::FolderHeldBy: return "another copy of the program (process %2) holds %1";
  }
  // Reached only by a value outside the enumerators above.
  return {};
}
}  // namespace

void SetSystemReasonTexts(SystemReasonTexts texts) { g_texts.store(texts); }

std::string SystemReason(int err) {
  // One load serves both the test and the call, so a concurrent change to null cannot slip in
  // between.
  if (const SystemReasonTexts texts = g_texts.load()) {
    if (std::string own = texts(err); !own.empty()) return own;
  }
  char buffer[256];
  // The returned pointer may be to a fixed string instead of buffer, so buffer itself must not be
  // read; the std::string copies the text before buffer goes away.
  return ::strerror_r(err, buffer, sizeof buffer);  // the GNU form: returns the text
}

void SetFileStepTexts(FileStepTexts texts) { g_steps.store(texts); }

std::string FileStepText(FileStep step, std::initializer_list<std::string_view> args) {
  if (const FileStepTexts texts = g_steps.load()) {
    if (std::string own = texts(step, args); !own.empty()) return own;
  }
  return FillIn(EnglishStep(step), args);
}

}  // namespace fb
