/*
 * Owns a list of simulated units, either in memory only or kept in a folder as unit0.state,
 * unit1.state and so on, where other programs may add more. A unit's number is its position in the
 * list, so files are adopted strictly in order from the next free number. mutex_ guards the list
 * between threads and the folder lock guards the folder between programs; where both are needed,
 * mutex_ is taken first. The adopting and pushing helpers take no mutex themselves and rely on
 * their callers for it.
 */
#include "sim/core/simulator.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>

#include <unistd.h>

namespace fb::sim {

namespace {

std::string Hex64(std::uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// FNV-1a depends on the text alone, so a folder gets the same key prefix in each run, which
// std::hash does not promise.
std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

}  // namespace

Simulator::Simulator(IClock& clock, std::vector<UnitConfig> units) : clock_(clock) {
  // The process id and this counter keep the keys of two in-memory simulators apart; it is atomic
  // because they may be made on different threads.
  static std::atomic<std::uint64_t> serial{0};
  keyPrefix_ = "sim-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
  if (units.empty()) units.emplace_back();
  for (const auto& u : units) AddUnit(u);
}

namespace {

// Holds the folder lock of a simulator kept in a folder; nothing for one in memory.
class FolderHold {
 public:
  explicit FolderHold(LockFile* lock) : lock_(lock) {
    // Tying the lock to a scope releases it also when adopting a file throws.
    if (lock_) lock_->Lock();
  }
  ~FolderHold() {
    if (lock_) lock_->Unlock();
  }
  // A copy would unlock the same file a second time.
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;

 private:
  LockFile* lock_;
};

bool FileThere(const std::filesystem::path& file) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link with a missing target still counts as there
  // and its number is not taken as free.
  return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

}  // namespace

Simulator::Simulator(IClock& clock, const std::filesystem::path& folder,
                     std::vector<UnitConfig> units)
    : clock_(clock) {
  std::string error;
  bool notMade = false;
  if (!PreparePrivateFolder(folder, &error, &notMade))
    throw StateFolderRefused(notMade ? StateRefusal::Kind::FolderNotMade : StateRefusal::Kind::Folder, error, folder,
                             notMade ? std::errc::no_such_file_or_directory : std::errc::permission_denied);
  // canonical needs an existing folder, hence the preparation first. Different spellings of one
  // folder then hash to the same key prefix.
  folder_ = std::filesystem::canonical(folder);
  keyPrefix_ = "sim-" + Hex64(Fnv1a(folder_->string()));
  folderLock_ = std::make_unique<LockFile>(*folder_ / "units.lock");
  // One program at a time finds the units or makes the first ones.
  std::lock_guard lock(mutex_);
  FolderHold hold(folderLock_.get());
  AdoptUnitFiles();
  // Units found in the folder win: the given configurations are used only when it holds none.
  if (units_.empty()) {
    if (units.empty()) units.emplace_back();
    for (const auto& u : units) {
      std::string why;
      // A unit refused because the list is full leaves why empty, so surplus configurations are
      // passed over without an exception.
      if (!PushUnit(u, &why) && !why.empty()) throw std::invalid_argument(why);
    }
  }
}

std::optional<std::filesystem::path> Simulator::UnitFile(int id) const {
  if (!folder_) return std::nullopt;
  return *folder_ / ("unit" + std::to_string(id) + ".state");
}

void Simulator::AdoptUnitFiles() const {
  if (!folder_) return;
  // Starting at the list's size makes repeated calls adopt only what is new. The first missing
  // number ends the search: with unit0 and unit2 present, only unit0 is taken.
  for (int id = static_cast<int>(units_.size()); id < kMaxUnits; ++id) {
    auto file = *UnitFile(id);
    if (!FileThere(file)) break;
    units_.push_back(std::make_unique<Unit>(id, UnitState::FromConfig({}), clock_, file));
    for (const auto& setUp : setUps_) setUp(*units_.back());
  }
}

void Simulator::PickUpAddedUnits() const {
  // This look without the folder lock keeps the usual case, nothing added, cheap; AdoptUnitFiles
  // looks again under the lock.
  if (!folder_ || units_.size() >= static_cast<std::size_t>(kMaxUnits) ||
      !FileThere(*UnitFile(static_cast<int>(units_.size()))))
    return;
  FolderHold hold(folderLock_.get());
  try {
    AdoptUnitFiles();
  } catch (const std::filesystem::filesystem_error&) {
    // A file that is no unit's (refused as the constructor would) is not a programmer plugged in.
  }
}

Unit* Simulator::PushUnit(UnitConfig config, std::string* why) {
  const int id = static_cast<int>(units_.size());
  if (id >= kMaxUnits) return nullptr;
  // The serial is chosen among the units in the list, so files of other programs must be adopted
  // before this to avoid a duplicate.
  if (config.unitText.empty()) config.unitText = FreeSerial();
  UnitState state = UnitState::FromConfig(config);
  // A unit kept in a folder is one the folder can load again.
  if (std::string problem = folder_ ? StateBoundProblem(state) : std::string(); !problem.empty()) {
    if (why) *why = "a unit with " + problem + " cannot be kept in the state folder";
    return nullptr;
  }
  units_.push_back(std::make_unique<Unit>(id, std::move(state), clock_, UnitFile(id)));
  for (const auto& setUp : setUps_) setUp(*units_.back());
  return units_.back().get();
}

// Takes the lowest free number: with BCU-0000001 and BCU-0000003 in use it returns BCU-0000002.
std::string Simulator::FreeSerial() const {
  std::vector<std::string> taken;
  for (const auto& u : units_) u->ViewState([&](const UnitState& s) { taken.push_back(s.unitText); });
  for (int n = 1;; ++n) {
    char text[16];
    std::snprintf(text, sizeof text, "BCU-%07d", n);
    if (std::find(taken.begin(), taken.end(), text) == taken.end()) return text;
  }
}

Unit* Simulator::AddUnit(const UnitConfig& config, std::string* why) {
  std::lock_guard lock(mutex_);
  FolderHold hold(folderLock_.get());
  try {
    // Another program may have added one under the next number meanwhile.
    AdoptUnitFiles();
    return PushUnit(config, why);
  } catch (const std::filesystem::filesystem_error& e) {
    if (why) *why = e.what();
    return nullptr;
  }
}

int Simulator::UnitCount() const {
  std::lock_guard lock(mutex_);
  PickUpAddedUnits();
  return static_cast<int>(units_.size());
}

Unit& Simulator::GetUnit(int index) {
  std::lock_guard lock(mutex_);
  // A negative index becomes a huge one here, and at() then throws std::out_of_range as for an
  // index still past the end.
  if (static_cast<std::size_t>(index) >= units_.size()) PickUpAddedUnits();
  return *units_.at(static_cast<std::size_t>(index));
}

std::vector<Unit*> Simulator::AttachedUnits() const {
  std::lock_guard lock(mutex_);
  PickUpAddedUnits();
  // The list holds its units by pointer, so these stay valid when it grows.
  std::vector<Unit*> out;
  for (const auto& u : units_)
    if (u->Plugged()) out.push_back(u.get());
  return out;
}

std::string Simulator::KeyOf(const Unit& unit) const {
  return keyPrefix_ + "-unit" + std::to_string(unit.Id());
}

void Simulator::SetUpEachUnit(std::function<void(Unit&)> setUp) {
  std::lock_guard lock(mutex_);
  // Picking up comes before setUp is stored, so a unit found now gets the earlier set-ups while
  // being adopted and this one exactly once, in the loop.
  PickUpAddedUnits();
  for (const auto& u : units_) setUp(*u);
  setUps_.push_back(std::move(setUp));
}

}  // namespace fb::sim
