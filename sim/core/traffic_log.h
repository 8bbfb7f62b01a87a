#pragma once
// Everything that crossed the wire of one unit, per pipe, for assertions in tests. Data phases
// that carry secrets are logged with their bytes masked. A test aid: nothing is kept until a test
// turns it on (Record), so a program that runs for a day does not grow with every transfer.

#include <cstdint>
#include <deque>
#include <atomic>
#include <mutex>
#include <vector>

namespace fb::sim {

inline constexpr int kVendorLog = 4;  // log index of vendor requests, beside pipes 0 to 3
inline constexpr std::uint8_t kMaskByte = '*';

struct TrafficEntry {
  int pipe = 0;
  bool out = false;          // host to programmer
  int requested = 0;         // length the host asked to move
  int result = 0;            // bytes moved, or the negative failure
  bool masked = false;
  std::uint64_t timeMs = 0;  // on the simulator's clock
  std::uint64_t order = 0;   // counts every entry of the unit, to put the pipes' logs in one order
  std::vector<std::uint8_t> bytes;  // what moved (at most kLoggedBytes)
  // Vendor requests only.
  int request = 0, value = 0, index = 0;
};

// A write that reached one of the storage media (an erase counts as writing its sector).
enum class StorageArea : std::uint8_t { Eeprom, Flash, Cf };
struct StorageWrite {
  StorageArea area = StorageArea::Eeprom;
  std::uint64_t address = 0;  // bytes (the card's too)
  std::uint64_t length = 0;   // bytes the write was to move
  bool erase = false;
  bool operator==(const StorageWrite&) const = default;
};

class TrafficLog {
 public:
  static constexpr std::size_t kLoggedBytes = 4096;
  // Oldest entries go first beyond this many per pipe (a listener polls for as long as it runs).
  static constexpr std::size_t kKeptEntries = 100000;

  // Off at the start: Add and AddStorageWrite keep nothing.
  void Record(bool on) { on_ = on; }
  bool Recording() const { return on_; }
  void Add(TrafficEntry entry);
  // Throw std::logic_error while nothing is recorded: an empty log would pass any test that
  // expects no traffic.
  std::vector<TrafficEntry> Entries(int pipe) const;
  void AddStorageWrite(const StorageWrite& write);
  std::vector<StorageWrite> StorageWrites() const;
  void Clear();

 private:
  std::atomic<bool> on_ = false;
  mutable std::mutex mutex_;
  std::deque<TrafficEntry> entries_[5];
  std::deque<StorageWrite> storage_;
  std::uint64_t next_ = 0;
};

}  // namespace fb::sim
