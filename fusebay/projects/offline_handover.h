#pragma once
// The offline-project command below its dialog: the image is built into a new private hand-over
// file and Vaultdesk is started from the program folder with an argument list naming the medium,
// the file and the language. The programmer is let go first, for Vaultdesk to open. Vaultdesk
// reads the file and deletes it; the command deletes it only when Vaultdesk cannot be started.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/process_watch.h"
#include "fusebay/common/main_state.h"
#include "fusebay/common/programmer_share.h"
#include "fusebay/projects/offline_project.h"
#include "libs/handover/vaultdesk_handover.h"

namespace fb {

// Starts a program by absolute path with an argument list, no shell between, and does not wait.
class IProgramStarter {
 public:
  virtual ~IProgramStarter() = default;
  // True when it was started; *process is then its process id (0 when not known).
  virtual bool Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                     std::int64_t* process) = 0;
  // As Start, the program holding copies of the descriptors inherited from its first moment on
  // (each keeps a lock of this program's held for it, also once this program has ended).
  virtual bool StartHolding(const std::filesystem::path& program, const std::vector<std::string>& args,
                            std::int64_t* process, std::span<const int> /*inherited*/) {
    return Start(program, args, process);
  }
};

struct HandoverSetup {
  std::filesystem::path programFolder;  // where Vaultdesk lives
  std::filesystem::path privateFolder;  // the user's private hand-over folder
  IProgramStarter* starter = nullptr;
  // The programmer this program holds: let go before Vaultdesk starts, so that Vaultdesk can
  // open it. Null where there is none.
  IProgrammerShare* programmer = nullptr;
};

struct HandoverOutcome {
  bool started = false;
  std::string message;  // for the user when not started
  std::string notice;   // for the user when started: what the project does otherwise than the window
  std::filesystem::path file;
  // When started: the file, held open until the Vaultdesk started (this process) has ended.
  std::unique_ptr<handover::HandoverFile> held;
  std::int64_t process = 0;
};

// Projects handed over, each until the Vaultdesk it was given to has ended: one that ends without
// having taken its file (killed, crashed, ended at logout, or forwarded it to a running copy that
// ended before it took it) leaves the project on no medium. Poll says which once nobody will take
// them, and removes their files (the whole image, password block included). While any Vaultdesk
// listens on the hand-over socket, one this program started included (a second start forwards its
// project to the running copy and ends), the verdict waits: that copy may still take the file. A
// Vaultdesk once seen listening was the running copy and forwarded nothing: its verdict does not
// wait.
class HandoverWatch {
 public:
  // The project of a started hand-over, by the name the user gave it.
  void Add(HandoverOutcome& started, const std::string& project);
  bool Watching() const { return !watched_.empty(); }
  // One look, never waiting: the names of the projects left untaken. *maybeStored gets those whose
  // Vaultdesk ended in the middle of storing them (they may be on the medium, whole).
  std::vector<std::string> Poll(const std::filesystem::path& socket, std::vector<std::string>* maybeStored = nullptr);

 private:
  struct Watched {
    std::unique_ptr<handover::HandoverFile> file;
    ProcessEndWatch process;
    std::int64_t id = 0;
    std::string project;
    bool wasRunningCopy = false;  // seen listening on the hand-over socket
  };
  std::vector<Watched> watched_;
};

// Hand-over files an earlier run left in the private folder (LeftHandoverFiles) are removed: the
// names of their projects (the file's name where the image names none). Those a Vaultdesk had
// begun to store go to *maybeStored instead.
std::vector<std::string> RemoveLeftHandovers(const std::filesystem::path& privateFolder,
                                             std::vector<std::string>* maybeStored = nullptr);

// "yyyymmddhhnnss" of a file's time as the file system keeps it (UTC); selector 0 creation,
// 1 last write, 2 last access, anything else creation. Today's local date at 00:00:00 when the
// file does not exist.
std::string GetFileTimeText(const std::filesystem::path& file, int selector);
// The same text of a time in seconds since 1970, UTC.
std::string UtcTimeText(std::int64_t seconds);

// "chinese" or "english" for the interface language.
std::string VaultdeskLanguage(bool chinese);
// Vaultdesk's program in the program folder, when it is there and may be run.
std::optional<std::filesystem::path> VaultdeskProgram(const std::filesystem::path& programFolder);

// The serial-number routine "data\s.bin" of the program folder, whole; empty when unreadable.
std::vector<std::uint8_t> ReadSerialRoutine();

// Builds the image of inputs with the dialog's settings into a new hand-over file and starts
// Vaultdesk with it.
HandoverOutcome HandOverProject(const HandoverSetup& setup, const OfflineInputs& inputs,
                                const OfflineSettingsGroup& settings, bool chinese);
// Starts Vaultdesk without a project; a message when it could not be.
std::string ViewProjects(const HandoverSetup& setup, bool chinese);

}  // namespace fb
