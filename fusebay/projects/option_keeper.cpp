#include "fusebay/projects/option_keeper.h"
#include "base/system_reason.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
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

// Keys that hold one value together: written whole by the copy that changed any of them.
bool OneValue(std::string_view section) { return section == "Chip" || section == "NAND" || section == "HCS301"; }

bool IsCounter(const OptionKey& k) { return std::string_view(k.key) == "Hcs301Data"; }

// The keys of one value: the key itself, or every key of its section.
bool SameValue(const OptionKey& a, const OptionKey& b) {
  return std::string_view(a.section) == b.section && (OneValue(a.section) || std::string_view(a.key) == b.key);
}

}  // namespace

COptionKeeper::COptionKeeper(fs::path folder, fs::path readFrom)
    : folder_(std::move(folder)), file_(folder_.empty() ? fs::path() : folder_ / kOptionFile), readFrom_(std::move(readFrom)) {}

OptionValues COptionKeeper::Load(std::vector<std::string>* notes) {
  if (!file_.empty()) (void)SweepStaleTemporaries(file_);
  OptionReadNotes found;
  const OptionValues v = ReadOptionFile(readFrom_, &found);
  saved_ = noted_ = v;
  set_.assign(OptionKeys().size(), false);
  lastCounter_ = v.Hcs301Data;
  repairNand_ = found.nandDefaulted;
  if (repairNand_) {
    IniFile read;
    read.Load(readFrom_);
    damagedBgn_ = read.Value("NAND", "BgnAdr");
    damagedEnd_ = read.Value("NAND", "EndAdr");
  }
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
  if (folder_.empty()) return Txt(T_SettingsNotKept, {"-", Txt(T_NoSettingsFolder)});
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) return Txt(T_SettingsNotKept, {folder_.string(), SystemReason(ec.value())});
  if (::access(folder_.c_str(), W_OK | X_OK) != 0) return Txt(T_SettingsNotKept, {folder_.string(), SystemReason(errno)});
  if (FileReadOnly()) return Txt(T_OptionFileReadOnly, {file_.string()});
  return {};
}

std::string COptionKeeper::WhyNotWritable() const {
  if (folder_.empty()) return Txt(T_NoSettingsFolder);
  if (FileReadOnly()) return Txt(T_SettingsFileReadOnly);
  return {};
}

IniFile COptionKeeper::OnDisk() const {
  IniFile disk;
  std::error_code ec;
  // One missing, or one that does not read (said at start), is made anew.
  if (!disk.Load(file_) && !fs::exists(file_, ec) && readFrom_ != file_) disk.Load(readFrom_);
  return disk;
}

std::optional<int> COptionKeeper::CounterMovedOn(const IniFile& disk) const {
  OptionValues onDisk;
  for (const OptionKey& k : OptionKeys())
    if (IsCounter(k) && ReadOptionKey(disk, k, onDisk) && onDisk.Hcs301Data != lastCounter_) return onDisk.Hcs301Data;
  return std::nullopt;
}

void COptionKeeper::Note(const OptionValues& now) {
  const std::span<const OptionKey> keys = OptionKeys();
  set_.resize(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const OptionKey& k = keys[i];
    if (!k.written || SameOptionKey(k, now, noted_)) continue;
    // A counter a chip moved on was kept as the chip took its number: no choice of the user's.
    if (IsCounter(k) && now.Hcs301Data == lastCounter_) continue;
    set_[i] = true;
  }
  noted_ = now;
}

COptionKeeper::Saved COptionKeeper::Save(const OptionValues& now, std::string* error, std::vector<std::string>* problems) {
  Note(now);
  OptionValues values = now;
  // A counter that stands where this copy last counted it was not set anew: another copy's
  // counting in the file stands.
  return Merge(values, values.Hcs301Data == lastCounter_, error, problems);
}

bool COptionKeeper::ReserveHcs301Number(const Hcs301SettingsGroup& counter, std::uint32_t& number,
                                        const std::function<std::uint32_t(std::uint32_t)>& after, std::string* error) {
  if (std::string why = WhyNotWritable(); !why.empty()) {
    if (error) *error = why;
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder_, ec);
  // A counter that does not stand where this copy last kept it was set anew (the HCS301 dialog):
  // its number is the user's.
  const bool setAnew = counter.Hcs301Data != lastCounter_;
  return ReserveInFolder(folder_, [&](std::string* error) {
    IniFile disk = OnDisk();
    OptionValues now = saved_;
    now.Hcs301Up = counter.Hcs301Up;
    now.Hcs301Hex = counter.Hcs301Hex;
    now.Hcs301Step = counter.Hcs301Step;
    now.Hcs301Len = counter.Hcs301Len;
    const std::optional<int> movedOn = setAnew ? std::nullopt : CounterMovedOn(disk);
    const auto taken = static_cast<std::uint32_t>(movedOn.value_or(counter.Hcs301Data));
    now.Hcs301Data = static_cast<int>(after(taken));
    for (const OptionKey& k : OptionKeys())
      if (std::string_view(k.section) == "HCS301") (void)WriteOptionKey(disk, k, now);
    if (!disk.Save(file_, error)) return false;
    const std::span<const OptionKey> keys = OptionKeys();
    set_.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (std::string_view(keys[i].section) != "HCS301") continue;
      CopyOptionKey(keys[i], now, saved_);
      CopyOptionKey(keys[i], now, noted_);
      set_[i] = false;  // on disk: another copy's later choice stands over it
    }
    lastCounter_ = now.Hcs301Data;
    number = taken;
    return true;
  }, error);
}

std::optional<std::uint32_t> COptionKeeper::FollowHcs301Counter(const Hcs301SettingsGroup& counter) {
  if (counter.Hcs301Data != lastCounter_) return std::nullopt;
  const std::optional<int> movedOn = CounterMovedOn(OnDisk());
  if (!movedOn) return std::nullopt;
  lastCounter_ = saved_.Hcs301Data = *movedOn;
  return static_cast<std::uint32_t>(*movedOn);
}

COptionKeeper::Saved COptionKeeper::Merge(OptionValues& now, bool counterNeverLower, std::string* error,
                                          std::vector<std::string>* problems) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return Saved::Failed;
  };
  if (folder_.empty()) return fail(Txt(T_NoSettingsFolder));
  if (FileReadOnly()) return Saved::ReadOnly;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  const FolderLock lock(folder_, kOtherCopysTurn);
  if (!lock.ok()) return fail(lock.why());

  // The file as another copy may have left it since.
  IniFile disk = OnDisk();
  const std::span<const OptionKey> keys = OptionKeys();
  // A counter another copy moved on since this copy last kept it is the one that stands, and no
  // change of this copy's.
  OptionValues base = saved_;
  if (const std::optional<int> movedOn = counterNeverLower ? CounterMovedOn(disk) : std::nullopt)
    now.Hcs301Data = base.Hcs301Data = *movedOn;
  // A repair only while the file still holds what needed it: another copy may have mended it.
  const bool repairNand =
      repairNand_ && disk.Value("NAND", "BgnAdr") == damagedBgn_ && disk.Value("NAND", "EndAdr") == damagedEnd_;

  set_.resize(keys.size());
  bool wrote = false;
  for (const OptionKey& k : keys) {
    // A key only read (added by hand) lasts until the close that follows.
    if (!k.written) {
      if (disk.RemoveKey(k.section, k.key)) wrote = true;
      continue;
    }
    // The whole value goes when any of its keys was set, changed or is missing from the file.
    bool due = repairNand && std::string_view(k.section) == "NAND";
    for (std::size_t i = 0; i < keys.size() && !due; ++i) {
      const OptionKey& part = keys[i];
      if (!part.written || !SameValue(k, part)) continue;
      OptionValues held;
      due = set_[i] || !ReadOptionKey(disk, part, held) || !SameOptionKey(part, now, base);
    }
    if (!due) continue;
    if (!WriteOptionKey(disk, k, now) && problems)
      problems->push_back(std::string("[") + k.section + "] " + k.key + " has no GBK form");
    wrote = true;
  }
  if (wrote && !disk.Save(file_, error)) return Saved::Failed;
  saved_ = now;
  set_.assign(keys.size(), false);
  repairNand_ = false;
  return Saved::Yes;
}

}  // namespace fb
