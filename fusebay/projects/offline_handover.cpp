#include "fusebay/projects/offline_handover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "base/messages.h"
#include "base/paths.h"
#include "base/text.h"
#include "libs/offline_image/image_reader.h"

namespace fb {

namespace {

constexpr std::uintmax_t kMaxSerialRoutine = 0xFFFF;
// A left-over image is read for its project's name up to this size; a larger one is named by its file.
constexpr std::uintmax_t kLargestNamedLeftover = 64u << 20;

std::string TimeText(const std::tm& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

// Vaultdesk opens every programmer it finds, so this program lets go of its own before Vaultdesk
// starts; it has it back at once when Vaultdesk could not be started, else once that Vaultdesk has
// ended, whether it opened the programmer or not. Vaultdesk holds a claim on the programmer and
// the lock of its hand-over file from its first moment: a copy of this program started while it
// is still starting (this one closed and opened again, say) neither takes the programmer nor
// removes the file as a left-over.
bool StartVaultdesk(const HandoverSetup& setup, const std::vector<std::string>& args,
                    std::int64_t* started = nullptr, const handover::HandoverFile* file = nullptr) {
  auto program = VaultdeskProgram(setup.programFolder);
  if (!program || !setup.starter) return false;
  if (setup.programmer) setup.programmer->LetGo();
  std::vector<int> inherited = setup.programmer ? setup.programmer->ClaimFor(handover::kVaultdeskProgram)
                                                : std::vector<int>{};
  struct CloseClaims {
    std::vector<int>& fds;
    ~CloseClaims() {
      for (int fd : fds) ::close(fd);
    }
  } closeClaims{inherited};
  std::vector<int> held = inherited;
  if (file && file->Descriptor() >= 0) held.push_back(file->Descriptor());
  std::int64_t process = 0;
  if (setup.starter->StartHolding(*program, args, &process, held)) {
    if (setup.programmer && process > 0) setup.programmer->LentTo(process);
    if (started) *started = process;
    return true;
  }
  if (setup.programmer) setup.programmer->TakeBack();
  return false;
}

}  // namespace

std::string UtcTimeText(std::int64_t seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&when, &utc);
  return TimeText(utc);
}

std::string GetFileTimeText(const std::filesystem::path& file, int selector) {
  struct statx sx {};
  if (::statx(AT_FDCWD, file.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    return TimeText(local);
  }
  // Where the file system keeps no creation time, the last write stands in for it.
  const std::int64_t created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
  switch (selector) {
    case 1: return UtcTimeText(sx.stx_mtime.tv_sec);
    case 2: return UtcTimeText(sx.stx_atime.tv_sec);
    default: return UtcTimeText(created);
  }
}

std::string VaultdeskLanguage(bool chinese) {
  return chinese ? handover::kLanguageChinese : handover::kLanguageEnglish;
}

std::optional<std::filesystem::path> VaultdeskProgram(const std::filesystem::path& programFolder) {
  // Only the program folder's own copy: a program of that name elsewhere is never run.
  const std::filesystem::path program = std::filesystem::absolute(programFolder / handover::kVaultdeskProgram);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0) return std::nullopt;
  return program;
}

std::vector<std::uint8_t> ReadSerialRoutine() {
  auto path = ExistingProgramPath("data\\s.bin");
  std::error_code ec;
  if (!path || !std::filesystem::is_regular_file(*path, ec)) return {};
  const std::uintmax_t size = std::filesystem::file_size(*path, ec);
  if (ec || size > kMaxSerialRoutine) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::ifstream in(*path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return {};
  return bytes;
}

HandoverOutcome HandOverProject(const HandoverSetup& setup, const OfflineInputs& inputs,
                                const OfflineSettingsGroup& settings, bool chinese) {
  HandoverOutcome out;
  // Refused as every device command is: the project would go to whichever programmer is there.
  if (setup.programmer && setup.programmer->InUseGone()) {
    out.message = Txt(T_ProgrammerGone);
    return out;
  }
  auto held = std::make_unique<handover::HandoverFile>();
  handover::HandoverFile& file = *held;
  if (!file.Create(setup.privateFolder)) {
    out.message = Txt(T_OfflineFileFailed, {setup.privateFolder.string()});
    return out;
  }
  COfflineProject project(inputs);
  OfflineBuildError e = project.Build(settings.ProjectName, settings.PasswordBlock, UtcTimeText(file.LastWrite()));
  if (e != OfflineBuildError::None) {
    file.Remove();
    out.message = OfflineBuildMessage(e, project.Detail(), inputs.chip->ChipName);
    return out;
  }
  out.notice = project.Notice();
  if (!file.Write(project.Image())) {
    out.message = Txt(T_OfflineFileFailed, {file.Path().string()});
    file.Remove();
    return out;
  }
  // Kept open (and locked) while its Vaultdesk runs: HandoverWatch.
  const auto medium = settings.Target == 2 ? handover::Medium::Card : handover::Medium::Flash;
  if (!StartVaultdesk(setup, handover::HandoverArguments(medium, file.Path().string(), VaultdeskLanguage(chinese)),
                      &out.process, &file)) {
    out.message = Txt(T_OfflineNoVaultdesk, {(setup.programFolder / handover::kVaultdeskProgram).string()});
    file.Remove();
    return out;
  }
  out.started = true;
  out.file = file.Path();
  out.held = std::move(held);
  return out;
}

void HandoverWatch::Add(HandoverOutcome& started, const std::string& project) {
  // Without the process there is no end to wait for: the file is let go at once.
  if (!started.held || started.process <= 0) return started.held.reset();
  watched_.push_back({std::move(started.held), ProcessEndWatch(started.process), started.process, project, false});
}

std::vector<std::string> HandoverWatch::Poll(const std::filesystem::path& socket,
                                             std::vector<std::string>* maybeStored) {
  std::vector<std::string> untaken;
  const std::int64_t listener = handover::ListeningVaultdesk(socket);
  // The running copy cannot have forwarded its project (a start forwards only when another copy
  // listens), so its file is its own to take.
  for (Watched& w : watched_)
    if (w.id == listener) w.wasRunningCopy = true;
  std::erase_if(watched_, [&](Watched& w) {
    if (!w.process.Ended()) return false;
    if (!w.file->StillThere()) return true;  // taken, or its Vaultdesk said why not and removed it
    // One that may have forwarded its project: while a copy runs (one this program started
    // included), that copy may still take it.
    if (!w.wasRunningCopy && listener != 0) return false;
    if (w.file->StoreBegun()) {
      if (maybeStored) maybeStored->push_back(w.project);
    } else {
      untaken.push_back(w.project);
    }
    w.file->Remove();
    return true;
  });
  return untaken;
}

std::vector<std::string> RemoveLeftHandovers(const std::filesystem::path& privateFolder,
                                             std::vector<std::string>* maybeStored) {
  std::vector<std::string> names;
  const std::filesystem::path socket = handover::SocketPath(privateFolder);
  for (const std::filesystem::path& file : handover::LeftHandoverFiles(privateFolder, socket)) {
    std::string name = file.filename().string();
    std::vector<std::uint8_t> bytes;
    offline::OfflineImage image;
    offline::ReadOptions options;
    options.checkChecksum = false;
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) <= kLargestNamedLeftover && handover::ReadHandoverFile(file, bytes) &&
        offline::ReadOfflineImage(bytes, image, options) == offline::ImageFault::None) {
      std::string utf8;
      if (image.name && GbkToUtf8(*image.name, utf8) && !utf8.empty()) name = utf8;
    }
    const bool storeBegun = handover::StoreBegunAt(file);
    std::filesystem::remove(file, ec);
    (storeBegun && maybeStored ? *maybeStored : names).push_back(name);
  }
  return names;
}

std::string ViewProjects(const HandoverSetup& setup, bool chinese) {
  if (StartVaultdesk(setup, handover::ViewArguments(VaultdeskLanguage(chinese)))) return {};
  return Txt(T_OfflineNoVaultdesk, {(setup.programFolder / handover::kVaultdeskProgram).string()});
}

}  // namespace fb
