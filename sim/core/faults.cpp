/*
 * Converts faults to and from the key lines of a state file through one table, Lines, which ties
 * each key to pointers at the fields it carries. SaveFaults, LoadFaults and FaultKeys all walk
 * that table, so an entry added there is saved, loaded and listed alike. The order of the fields
 * within an entry is the file format: changing it gives saved numbers another meaning.
 */
#include "sim/core/faults.h"

#include <charconv>
#include <limits>
#include <string_view>
#include <variant>
#include <vector>

namespace fb::sim {

namespace {

using Ref = std::variant<int*, bool*, std::uint8_t*, std::int64_t*>;

// The values point into the Faults object passed to Lines, so a Line is usable only while that
// object lives.
struct Line {
  const char* key;
  std::vector<Ref> values;
};

// One line per fault, its numbers comma-separated in this order.
std::vector<Line> Lines(Faults& f) {
  return {
      {"FaultUnplugAt", {&f.unplugAtTransfer}},
      {"FaultBroken", {&f.broken}},
      {"FaultFailOpen", {&f.failOpen}},
      {"FaultStaleStatus", {&f.staleBeforeNextStatus}},
      {"FaultDropStatus", {&f.dropStatus}},
      {"FaultOverride", {&f.override.code, &f.override.status, &f.override.count}},
      {"FaultEndlessBulkIn", {&f.endlessBulkIn}},
      {"FaultShortReadPipe", {&f.shortReadPipe}},
      {"FaultBlock", {&f.blockFailure.atBlock, &f.blockFailure.times, &f.blockFailure.opcode,
                      &f.blockFailure.status, &f.blockFailure.seen}},
      {"FaultFlashReadMismatch", {&f.flashReadMismatch}},
      {"FaultFlash", {&f.flashFailure.address, &f.flashFailure.times, &f.flashFailure.status}},
      {"FaultVendor", {&f.vendorFailure.request, &f.vendorFailure.value, &f.vendorFailure.skip,
                       &f.vendorFailure.times}},
      {"FaultBulk", {&f.bulkFailure.atTransfer, &f.bulkFailure.times, &f.bulkFailure.seen}},
      {"FaultBulkAbort", {&f.bulkAbort.atByte, &f.bulkAbort.finalStatus}},
      {"FaultNoChip", {&f.noChip}},
      {"FaultStorage", {&f.storage.cutAfterByte, &f.storage.readErrors, &f.storage.readMismatch}},
      {"FaultStorageTorn", {&f.storage.torn}},
  };
}

std::int64_t Get(const Ref& r) {
  return std::visit([](auto* p) { return static_cast<std::int64_t>(*p); }, r);
}

bool Set(const Ref& r, std::int64_t v) {
  return std::visit(
      [v](auto* p) {
        using T = std::remove_pointer_t<decltype(p)>;
        // Checked before the cast, which would otherwise wrap the number: 256 is refused for a
        // status byte, and a bool takes only 0 or 1.
        if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
          return false;
        *p = static_cast<T>(v);
        return true;
      },
      r);
}

}  // namespace

void SaveFaults(const Faults& faults, std::ostream& out) {
  // Lines needs an object it may point into for writing, hence the copy; the blank one supplies
  // the defaults to compare with.
  Faults copy = faults, blank;
  std::vector<Line> lines = Lines(copy), defaults = Lines(blank);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bool armed = false;
    for (std::size_t k = 0; k < lines[i].values.size(); ++k)
      armed = armed || Get(lines[i].values[k]) != Get(defaults[i].values[k]);
    // One value off its default writes the whole line, since the reader wants all its numbers. A
    // vendor fault with request 160, times 1 and the rest at default becomes
    // "FaultVendor=160,-1,0,1".
    if (!armed) continue;
    out << lines[i].key << "=";
    for (std::size_t k = 0; k < lines[i].values.size(); ++k)
      out << (k ? "," : "") << Get(lines[i].values[k]);
    out << "\n";
  }
}

std::vector<std::string> FaultKeys() {
  Faults f;
  std::vector<std::string> keys;
  for (const Line& line : Lines(f)) keys.emplace_back(line.key);
  return keys;
}

bool LoadFaults(const std::map<std::string, std::string, std::less<>>& keys, Faults& faults) {
  // Starts from the defaults, so a fault whose key is absent ends up off. The reset comes before
  // Lines, whose pointers then write straight into this object; after a false return it may hold
  // part of the values.
  faults = Faults{};
  for (const Line& line : Lines(faults)) {
    auto it = keys.find(line.key);
    if (it == keys.end()) continue;
    std::string_view text = it->second;
    for (std::size_t k = 0; k < line.values.size(); ++k) {
      auto comma = text.find(',');
      std::string_view item = text.substr(0, comma);
      std::int64_t v = 0;
      auto r = std::from_chars(item.data(), item.data() + item.size(), v);
      if (r.ec != std::errc() || r.ptr != item.data() + item.size() || !Set(line.values[k], v))
        return false;
      bool last = k + 1 == line.values.size();
      // The last number must have no comma after it and the others must have one, so both too few
      // and too many are refused. For the three numbers of FaultFlash, "-1,2" fails at its second
      // item and "-1,2,225,0" at its third.
      if (last != (comma == std::string_view::npos)) return false;
      text = last ? std::string_view() : text.substr(comma + 1);
    }
  }
  return true;
}

}  // namespace fb::sim
