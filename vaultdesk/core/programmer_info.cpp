/*
 * Holds programmer units and groups them into gangs: units_ owns them, entries_ lists plain
 * pointers to them, and next chains the units of an entry into a closed ring. A unit goes through
 * Adopt first, since that resets next, and is then put among the entries or joined to an entry's
 * ring.
 */
#include "vaultdesk/core/programmer_info.h"

namespace fb::vault {

void ProgrammerList::Clear() {
  entries_.clear();
  units_.clear();
  current_ = 0;
}

std::vector<std::unique_ptr<wirebus::CWirebus>> ProgrammerList::ReleaseLinks() {
  std::vector<std::unique_ptr<wirebus::CWirebus>> links;
  for (auto& unit : units_)
    if (unit->bus) links.push_back(std::move(unit->bus));
  Clear();
  return links;
}

CProgrammerInfo* ProgrammerList::Entry(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return entries_[static_cast<std::size_t>(index)];
}

CProgrammerInfo* ProgrammerList::Adopt(std::unique_ptr<CProgrammerInfo> unit) {
  unit->next = unit.get();
  units_.push_back(std::move(unit));
  return units_.back().get();
}

void ProgrammerList::JoinRing(CProgrammerInfo* entry, CProgrammerInfo* unit) {
  unit->next = entry->next;
  entry->next = unit;
}

std::vector<CProgrammerInfo*> ProgrammerList::RingOfCurrent() const {
  std::vector<CProgrammerInfo*> ring;
  CProgrammerInfo* first = Current();
  if (!first) return ring;
  CProgrammerInfo* u = first;
  // The size check ends the walk if the ring does not lead back to its first unit.
  do {
    ring.push_back(u);
    u = u->next;
  } while (u && u != first && ring.size() <= units_.size());
  return ring;
}

bool ProgrammerList::ForEachUnit(const std::function<bool(CProgrammerInfo&)>& work) {
  CProgrammerInfo* own = Current();
  if (!own) return false;
  bool ok = true;
  // The ring is copied out before the entry is swapped, so the swap cannot alter the walk.
  for (CProgrammerInfo* u : RingOfCurrent()) {
    entries_[static_cast<std::size_t>(current_)] = u;
    if (!work(*u)) {
      ok = false;
      break;
    }
  }
  entries_[static_cast<std::size_t>(current_)] = own;
  return ok;
}

}  // namespace fb::vault
