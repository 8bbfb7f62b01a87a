#include "sim/core/simulator.h"

#include <atomic>
#include <cstdio>

#include <unistd.h>

namespace fb::sim {

namespace {

std::string Hex64(std::uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

}  // namespace

Simulator::Simulator(IClock& clock, std::vector<UnitConfig> units) : clock_(clock) {
  static std::atomic<std::uint64_t> serial{0};
  keyPrefix_ = "sim-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
  if (units.empty()) units.emplace_back();
  for (const auto& u : units) AddUnit(u);
}

Simulator::Simulator(IClock& clock, const std::filesystem::path& folder,
                     std::vector<UnitConfig> units)
    : clock_(clock) {
  std::string error;
  if (!PreparePrivateFolder(folder, &error))
    throw std::filesystem::filesystem_error(error, folder, std::make_error_code(std::errc::permission_denied));
  folder_ = std::filesystem::canonical(folder);
  keyPrefix_ = "sim-" + Hex64(Fnv1a(folder_->string()));
  folderLock_ = std::make_unique<LockFile>(*folder_ / "units.lock");
  // One program at a time finds the units or makes the first ones.
  folderLock_->Lock();
  try {
    for (int id = 0; id < kMaxUnits; ++id) {
      auto file = *UnitFile(id);
      std::error_code ec;
      if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) break;
      units_.push_back(std::make_unique<Unit>(id, UnitState::FromConfig({}), clock_, file));
    }
    if (units_.empty()) {
      if (units.empty()) units.emplace_back();
      for (const auto& u : units)
        units_.push_back(std::make_unique<Unit>(static_cast<int>(units_.size()), UnitState::FromConfig(u),
                                                clock_, UnitFile(static_cast<int>(units_.size()))));
    }
  } catch (...) {
    folderLock_->Unlock();
    throw;
  }
  folderLock_->Unlock();
}

std::optional<std::filesystem::path> Simulator::UnitFile(int id) const {
  if (!folder_) return std::nullopt;
  return *folder_ / ("unit" + std::to_string(id) + ".state");
}

Unit* Simulator::AddUnit(const UnitConfig& config) {
  std::lock_guard lock(mutex_);
  int id = static_cast<int>(units_.size());
  if (id >= kMaxUnits) return nullptr;
  if (folderLock_) folderLock_->Lock();
  try {
    units_.push_back(std::make_unique<Unit>(id, UnitState::FromConfig(config), clock_, UnitFile(id)));
  } catch (...) {
    if (folderLock_) folderLock_->Unlock();
    throw;
  }
  if (folderLock_) folderLock_->Unlock();
  return units_.back().get();
}

int Simulator::UnitCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(units_.size());
}

Unit& Simulator::GetUnit(int index) {
  std::lock_guard lock(mutex_);
  return *units_.at(static_cast<std::size_t>(index));
}

std::vector<Unit*> Simulator::AttachedUnits() const {
  std::lock_guard lock(mutex_);
  std::vector<Unit*> out;
  for (const auto& u : units_)
    if (u->Plugged()) out.push_back(u.get());
  return out;
}

std::string Simulator::KeyOf(const Unit& unit) const {
  return keyPrefix_ + "-unit" + std::to_string(unit.Id());
}

}  // namespace fb::sim
