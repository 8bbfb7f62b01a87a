#pragma once
// The simulated programmers attached to the computer: one to four units, kept in memory or in a
// state folder (one file per unit) that several processes share.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "sim/core/unit.h"

namespace fb::sim {

inline constexpr int kMaxUnits = 4;

class Simulator {
 public:
  // In memory. No configs: one default unit (a current "Briskcut 3300U").
  explicit Simulator(IClock& clock, std::vector<UnitConfig> units = {});
  // Kept in folder: units found there are loaded; an empty folder gets the given units. The
  // folder is made (0700) when missing; one that is not ours or that others can write is refused,
  // as is a unit file that is not a regular file of sensible size: std::filesystem::filesystem_error
  // with the reason (std::invalid_argument for a unit the folder could not load again).
  Simulator(IClock& clock, const std::filesystem::path& folder, std::vector<UnitConfig> units = {});

  // Null when four units exist already, or (with *why) when the unit's files in the state folder
  // are refused: a symbolic link, a FIFO or anything but a regular file, or a state file that
  // cannot be read; or when the folder could not load the unit again (a card or a value past a
  // bound of state_bounds.h). A config without a serial number (unit text) gets one no other unit
  // has. A unit that another program added to the folder is found first.
  Unit* AddUnit(const UnitConfig& config = {}, std::string* why = nullptr);
  // Units another program added to the state folder since are counted and listed too, as a
  // programmer plugged in while a program runs.
  int UnitCount() const;
  Unit& GetUnit(int index);
  // The units plugged in now, in device-number order.
  std::vector<Unit*> AttachedUnits() const;
  // A name of the unit that is the same in every process that opens the same state folder.
  std::string KeyOf(const Unit& unit) const;
  // Runs on every unit now and on each one added later, also by another program: what a unit
  // needs to run as this program's others do (its chip engine).
  void SetUpEachUnit(std::function<void(Unit&)> setUp);
  // Turns the traffic log (a test aid, off by default) on for every unit, now and added later.
  void RecordTraffic() {
    SetUpEachUnit([](Unit& unit) { unit.RecordTraffic(true); });
  }
  IClock& Clock() const { return clock_; }
  const std::optional<std::filesystem::path>& StateFolder() const { return folder_; }

 private:
  std::optional<std::filesystem::path> UnitFile(int id) const;
  // With mutex_ held. Takes the units whose files another program made; the folder lock held.
  void AdoptUnitFiles() const;
  // With mutex_ held: AdoptUnitFiles when the folder holds a unit file not taken yet.
  void PickUpAddedUnits() const;
  // With mutex_ and the folder lock held. Null, with *why, for a unit past a bound.
  Unit* PushUnit(UnitConfig config, std::string* why = nullptr);
  std::string FreeSerial() const;

  IClock& clock_;
  std::optional<std::filesystem::path> folder_;
  std::string keyPrefix_;
  std::unique_ptr<LockFile> folderLock_;
  mutable std::mutex mutex_;
  // Grows when another program adds a unit to the folder (PickUpAddedUnits, from const calls).
  mutable std::vector<std::unique_ptr<Unit>> units_;
  std::vector<std::function<void(Unit&)>> setUps_;
};

}  // namespace fb::sim
