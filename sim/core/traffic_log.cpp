/*
 * Keeps bounded queues of transfers, one per pipe, and one of storage writes; while recording is
 * off, adding does nothing and reading throws.
 */
#include "sim/core/traffic_log.h"

#include <algorithm>
#include <stdexcept>

namespace fb::sim {

namespace {
void RequireRecording(bool on) {
  if (!on) throw std::logic_error("the traffic log is off: turn it on (RecordTraffic) before the traffic");
}
}  // namespace

void TrafficLog::Add(TrafficEntry entry) {
  if (!on_) return;
  if (entry.bytes.size() > kLoggedBytes) entry.bytes.resize(kLoggedBytes);
  // Overwriting keeps the byte count, so a masked entry still shows how much moved.
  if (entry.masked) std::fill(entry.bytes.begin(), entry.bytes.end(), kMaskByte);
  // Out-of-range pipes share the nearest log: 7 goes to 4, -1 to 0.
  int slot = std::clamp(entry.pipe, 0, kVendorLog);
  std::lock_guard lock(mutex_);
  // Numbered under the lock that covers the push, so order rises within each queue.
  entry.order = next_++;
  entries_[slot].push_back(std::move(entry));
  if (entries_[slot].size() > kKeptEntries) entries_[slot].pop_front();
}

std::vector<TrafficEntry> TrafficLog::Entries(int pipe) const {
  RequireRecording(on_);
  std::lock_guard lock(mutex_);
  const auto& e = entries_[std::clamp(pipe, 0, kVendorLog)];
  return {e.begin(), e.end()};
}

void TrafficLog::AddStorageWrite(const StorageWrite& write) {
  if (!on_) return;
  std::lock_guard lock(mutex_);
  storage_.push_back(write);
  if (storage_.size() > kKeptEntries) storage_.pop_front();
}

std::vector<StorageWrite> TrafficLog::StorageWrites() const {
  RequireRecording(on_);
  std::lock_guard lock(mutex_);
  return {storage_.begin(), storage_.end()};
}

void TrafficLog::Clear() {
  std::lock_guard lock(mutex_);
  // The order counter runs on, so later entries still number above copies taken earlier.
  for (auto& e : entries_) e.clear();
  storage_.clear();
}

}  // namespace fb::sim
