#include "fusebay/projects/option_keeper.h"
#include "base/system_reason.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/atomic_file.h"
#include "base/folder_lock.h"
#include "base/ini_file.h"
#include "base/messages.h"

namespace fb {
namespace fs = std::filesystem;
namespace {

// Another copy's save takes milliseconds: five seconds is long enough to wait for it.
constexpr std::chrono::milliseconds kOtherCopysTurn{5000};

bool IsCounter(const OptionKey& k) { return std::string_view(k.key) == "Hcs301Data"; }

}  // namespace

COptionKeeper::COptionKeeper(fs::path folder, fs::path readFrom)
    : folder_(std::move(folder)), file_(folder_.empty() ? fs::path() : folder_ / kOptionFile), readFrom_(std::move(readFrom)) {}

OptionValues COptionKeeper::Load(std::vector<std::string>* notes) {
  if (!file_.empty()) (void)SweepStaleTemporaries(file_);
  OptionReadNotes found;
  const OptionValues v = ReadOptionFile(readFrom_, &found);
  saved_ = v;
  lastCounter_ = v.Hcs301Data;
  repairNand_ = found.nandDefaulted;
  if (notes) {
    const std::string shown = readFrom_.string();
    if (!found.unreadable.empty()) notes->push_back(Txt(T_OptionFileUnread, {shown, found.unreadable}));
    if (found.counterUnread) notes->push_back(Txt(T_Hcs301CounterUnread, {shown}));
    if (found.damagedLine > 0) notes->push_back(Txt(T_OptionFileDamaged, {shown, std::to_string(found.damagedLine)}));
    if (found.nandDefaulted) notes->push_back(Txt(T_NandWindowDefault, {found.nandBgn, found.nandEnd}));
    if (std::string why = WhyNotKept(); !why.empty()) notes->push_back(std::move(why));
  }
  return v;
}

bool COptionKeeper::FileReadOnly() const {
  struct stat st {};
  if (file_.empty() || ::stat(file_.c_str(), &st) != 0) return false;
  // By its mode too: the superuser may write any file, but not one its owner made read-only.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(file_.c_str(), W_OK) != 0;
}

std::string COptionKeeper::WhyNotKept() const {
  if (folder_.empty()) return Txt(T_SettingsNotKept, {"-", "no folder for the settings: the program folder cannot be written and $HOME is not set"});
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) return Txt(T_SettingsNotKept, {folder_.string(), SystemReason(ec.value())});
  if (::access(folder_.c_str(), W_OK | X_OK) != 0) return Txt(T_SettingsNotKept, {folder_.string(), SystemReason(errno)});
  if (FileReadOnly()) return Txt(T_OptionFileReadOnly, {file_.string()});
  return {};
}

COptionKeeper::Saved COptionKeeper::Save(const OptionValues& now, std::string* error, std::vector<std::string>* problems) {
  OptionValues values = now;
  // A counter that stands where this copy last counted it moved by counting: never lowered.
  return Merge(values, "", values.Hcs301Data == lastCounter_, error, problems);
}

bool COptionKeeper::KeepHcs301Counter(const Hcs301SettingsGroup& counter, std::uint32_t& next, std::string* error) {
  // A counter that does not stand where this copy last counted it was set anew (the HCS301
  // dialog): its number is the user's, and goes to the file as it is.
  const bool setAnew = counter.Hcs301Data != lastCounter_;
  OptionValues now = saved_;
  now.Hcs301Up = counter.Hcs301Up;
  now.Hcs301Hex = counter.Hcs301Hex;
  now.Hcs301Step = counter.Hcs301Step;
  now.Hcs301Len = counter.Hcs301Len;
  now.Hcs301Data = static_cast<int>(next);
  const Saved saved = Merge(now, "HCS301", !setAnew, error, nullptr);
  if (saved == Saved::ReadOnly && error) *error = file_.string() + " is read-only";
  next = static_cast<std::uint32_t>(now.Hcs301Data);
  lastCounter_ = now.Hcs301Data;
  return saved == Saved::Yes;
}

COptionKeeper::Saved COptionKeeper::Merge(OptionValues& now, std::string_view section, bool counterNeverLower,
                                          std::string* error, std::vector<std::string>* problems) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return Saved::Failed;
  };
  if (folder_.empty()) return fail("there is no folder for the settings");
  if (FileReadOnly()) return Saved::ReadOnly;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  const FolderLock lock(folder_, kOtherCopysTurn);
  if (!lock.ok()) return fail(lock.why());

  // The file as another copy may have left it since; one missing, or one that does not read
  // (said at start), is made anew.
  IniFile disk;
  disk.Load(file_);
  bool wrote = false;
  for (const OptionKey& k : OptionKeys()) {
    if (!section.empty() && section != k.section) continue;
    // A key only read (added by hand) lasts until the close that follows.
    if (!k.written) {
      if (section.empty() && disk.RemoveKey(k.section, k.key)) wrote = true;
      continue;
    }
    OptionValues onDisk;
    const bool held = ReadOptionKey(disk, k, onDisk);
    if (IsCounter(k) && counterNeverLower && held &&
        static_cast<std::uint32_t>(onDisk.Hcs301Data) > static_cast<std::uint32_t>(now.Hcs301Data))
      now.Hcs301Data = onDisk.Hcs301Data;
    const bool repair = repairNand_ && std::string_view(k.section) == "NAND";
    if (held && !repair && SameOptionKey(k, now, saved_)) continue;
    if (!WriteOptionKey(disk, k, now) && problems)
      problems->push_back(std::string("[") + k.section + "] " + k.key + " has no GBK form");
    wrote = true;
  }
  if (wrote && !disk.Save(file_, error)) return Saved::Failed;
  for (const OptionKey& k : OptionKeys())
    if (section.empty() || section == k.section) CopyOptionKey(k, now, saved_);
  if (section.empty() || section == "NAND") repairNand_ = false;
  return Saved::Yes;
}

}  // namespace fb
