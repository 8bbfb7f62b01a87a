#include "sim/offline/run_bound.h"

#include <algorithm>
#include <limits>

namespace fb::sim {

namespace {

using offline::OperationStep;

// The exchanges one pass over a zone of n bytes makes, and what the pass costs.
std::uint64_t PassExchanges(std::uint64_t n) { return n / kPassBlock + kPassExchanges; }
std::uint64_t PassCost(std::uint64_t n) { return n + kExchangeBytes * PassExchanges(n); }

// The bytes one repetition of the step moves, and what it has the chip go over besides.
std::uint64_t RepeatBytes(const OperationStep& s, std::uint64_t largestZone) {
  std::uint64_t data = 0;
  if (s.flags & offline::kStepSend) data += s.sendLength;
  if (s.flags & (offline::kStepCompare | offline::kStepBlank)) data += s.compareLength;
  const bool frame = s.transport == offline::kTransportFrame;
  if (frame && (s.command[0] == kFrameRead || s.command[0] == kFrameBlank) && s.commandLength >= 6) {
    // A read or blank-check frame ends with its count, of words in a word zone.
    const std::size_t n = s.commandLength;
    return data + 2 * static_cast<std::uint64_t>(s.command[n - 2] | s.command[n - 1] << 8);
  }
  return data > 0 ? data : largestZone;
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

RunCost WeighRun(const offline::MenuEntry& entry, const std::vector<offline::ZoneEntry>& zones) {
  std::uint64_t largest = 0;
  for (const offline::ZoneEntry& z : zones)
    if (!(z.length & offline::kZoneNoData)) largest = std::max<std::uint64_t>(largest, z.length);
  RunCost run;
  for (const offline::ZoneEntry& z : zones) {
    if (z.length & offline::kZoneNoData) {
      const std::uint64_t n = std::min<std::uint64_t>(z.length & ~offline::kZoneNoData, largest);
      run.room += PassCost(n);
      run.exchangeRoom += PassExchanges(n);
    } else {
      run.room += kRunPasses * PassCost(z.length);
      run.exchangeRoom += kExchangePasses * PassExchanges(z.length);
    }
  }
  for (const offline::OperationSection& section : entry.sections)
    for (const OperationStep& step : section.steps) {
      run.room += kExchangeBytes;
      ++run.exchangeRoom;
      run.exchanges += step.repeatCount;
      // Fewer than 2^32 repetitions of fewer than 2^32 bytes each.
      run.cost = SaturatingAdd(run.cost, std::uint64_t{step.repeatCount} * (kExchangeBytes + RepeatBytes(step, largest)));
    }
  return run;
}

bool RunFitsItsZones(const offline::MenuEntry& entry, const std::vector<offline::ZoneEntry>& zones) {
  const RunCost run = WeighRun(entry, zones);
  return run.cost <= run.room && run.exchanges <= run.exchangeRoom;
}

}  // namespace fb::sim
