#pragma once
// One connected programmer unit, and the list of programmer entries where the units of a gang
// hang in one ring.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/wirebus/wirebus.h"
#include "libs/briskfs/fs_tables.h"

namespace fb::vault {

struct CProgrammerInfo {
  MediumInfo cf;
  MediumInfo flash;
  std::unique_ptr<wirebus::CWirebus> bus;
  bool cfPresent = false;
  bool flashPresent = false;
  std::string model;
  std::string unitText;  // the unit identification text
  bool gang = false;     // a "Briskcut V6600"
  int number = 0;        // programmer number on the link
  CProgrammerInfo* next = this;  // the next unit of its gang ring

  MediumInfo& InfoOf(Medium m) { return m == Medium::Cf ? cf : flash; }
  bool Has(Medium m) const { return m == Medium::Cf ? cfPresent : flashPresent; }
};

// The programmer entries (head first) and the units they own.
class ProgrammerList {
 public:
  // Destroys every unit of every ring with its link.
  void Clear();
  // Takes the links out of every unit, then clears the list.
  std::vector<std::unique_ptr<wirebus::CWirebus>> ReleaseLinks();
  int Count() const { return static_cast<int>(entries_.size()); }
  bool Empty() const { return entries_.empty(); }
  CProgrammerInfo* Entry(int index) const;
  // The current entry's unit (the unit being worked on during a ring walk).
  CProgrammerInfo* Current() const { return Entry(current_); }
  int CurrentIndex() const { return current_; }
  void SetCurrent(int index) { current_ = index; }

  CProgrammerInfo* Adopt(std::unique_ptr<CProgrammerInfo> unit);
  void PushFront(CProgrammerInfo* unit) { entries_.insert(entries_.begin(), unit); }
  // Puts unit into the ring of entry, right after the entry's unit.
  static void JoinRing(CProgrammerInfo* entry, CProgrammerInfo* unit);
  // The units of the current entry in ring order, starting with the entry's own.
  std::vector<CProgrammerInfo*> RingOfCurrent() const;

  // Runs work on every unit of the current entry, in ring order; while it runs, that unit stands
  // in the entry's place. Stops at the first false; the entry's own unit is put back either way.
  bool ForEachUnit(const std::function<bool(CProgrammerInfo&)>& work);

 private:
  std::vector<std::unique_ptr<CProgrammerInfo>> units_;
  std::vector<CProgrammerInfo*> entries_;
  int current_ = 0;
};

}  // namespace fb::vault
