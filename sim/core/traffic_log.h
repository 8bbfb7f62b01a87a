#pragma once
// Everything that crossed the wire of one unit, per pipe, for assertions in tests. Data phases
// that carry secrets are logged with their bytes masked.

#include <cstdint>
#include <deque>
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

class TrafficLog {
 public:
  static constexpr std::size_t kLoggedBytes = 4096;
  // Oldest entries go first beyond this many per pipe (a listener polls for as long as it runs).
  static constexpr std::size_t kKeptEntries = 100000;

  void Add(TrafficEntry entry);
  std::vector<TrafficEntry> Entries(int pipe) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::deque<TrafficEntry> entries_[5];
  std::uint64_t next_ = 0;
};

}  // namespace fb::sim
