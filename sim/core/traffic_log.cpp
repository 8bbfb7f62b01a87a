#include "sim/core/traffic_log.h"

#include <algorithm>

namespace fb::sim {

void TrafficLog::Add(TrafficEntry entry) {
  if (entry.bytes.size() > kLoggedBytes) entry.bytes.resize(kLoggedBytes);
  if (entry.masked) std::fill(entry.bytes.begin(), entry.bytes.end(), kMaskByte);
  int slot = std::clamp(entry.pipe, 0, kVendorLog);
  std::lock_guard lock(mutex_);
  entry.order = next_++;
  entries_[slot].push_back(std::move(entry));
  if (entries_[slot].size() > kKeptEntries) entries_[slot].pop_front();
}

std::vector<TrafficEntry> TrafficLog::Entries(int pipe) const {
  std::lock_guard lock(mutex_);
  const auto& e = entries_[std::clamp(pipe, 0, kVendorLog)];
  return {e.begin(), e.end()};
}

void TrafficLog::Clear() {
  std::lock_guard lock(mutex_);
  for (auto& e : entries_) e.clear();
}

}  // namespace fb::sim
