/*
 * Serves vendor requests against the unit's state: an armed fault is tried first, then the CPU
 * control register, then RAM reads and writes, and other requests succeed with nothing touched. A
 * write to the register sets cpuHeld, which decides which of the two RAM write requests is
 * accepted and whether RunsOwnProgram can be true.
 */
#include "sim/core/controller_requests.h"

#include <algorithm>
#include <cstring>

#include "sim/core/firmware_marks.h"
#include "sim/core/unit.h"

namespace fb::sim {

namespace {

constexpr int kLoaderWrite = 0xA0;
constexpr int kProgramWrite = 0xA3;

}  // namespace

bool VendorRequestFails(VendorFailure& f, int request, int value) {
  if (f.times == 0 || (f.request >= 0 && f.request != request) || (f.value >= 0 && f.value != value))
    return false;
  // With skip 2 and times 1, two matching requests pass, the third fails and times is then 0,
  // which is off. A negative times is not counted down.
  if (f.skip > 0) {
    --f.skip;
    return false;
  }
  if (f.times > 0) --f.times;
  return true;
}

namespace {

bool HoldsText(const std::vector<std::uint8_t>& memory, std::uint32_t at, const std::string& text) {
  return memory.size() >= at + text.size() && std::memcmp(memory.data() + at, text.data(), text.size()) == 0;
}

}  // namespace

int ServeControllerRequest(UnitState& s, Faults& faults, int request, int value, bool out,
                           int length, std::uint8_t* buffer, bool& changed) {
  changed = false;
  if (VendorRequestFails(faults.vendorFailure, request, value)) return kSimPipeError;
  const std::size_t address = static_cast<std::size_t>(value) & 0xFFFF;
  const std::size_t count = static_cast<std::size_t>(length);

  // Comes before the RAM branch, which would otherwise take this address as memory.
  if (request == kLoaderWrite && address == kCpuControlRegister) {
    if (count == 0) return length;
    if (out) {
      s.cpuHeld = buffer[0] & 1;
      changed = true;
    } else {
      buffer[0] = s.cpuHeld ? 1 : 0;
    }
    return length;
  }
  if (request == kLoaderWrite || request == kProgramWrite) {
    if (address + count > kControllerRamSize) return kSimPipeError;
    if (!out) {
      for (std::size_t i = 0; i < count; ++i)
        buffer[i] = s.ram.empty() ? 0xFF : s.ram[address + i];
      return length;
    }
    // The loader writes only into a held CPU's memory; 0xA3 needs a program that runs.
    if ((request == kLoaderWrite) != s.cpuHeld) return kSimPipeError;
    // The same fill that a read of empty RAM returns, so bytes not yet written read alike before
    // and after the first write.
    if (s.ram.empty()) s.ram.assign(kControllerRamSize, 0xFF);
    std::copy_n(buffer, count, s.ram.begin() + static_cast<std::ptrdiff_t>(address));
    s.ramLoaded = true;
    changed = true;
    return length;
  }
  return length;
}

bool RunsOwnProgram(const UnitState& s) {
  // One accepted write of any length sets ramLoaded, so the program text is also looked for in
  // both parts.
  if (!s.ramLoaded || s.cpuHeld) return false;
  const std::string text = ControllerProgramText(s.modelName);
  return HoldsText(s.ram, kControllerLowPart, text) && HoldsText(s.ram, kControllerHighPart, text);
}

}  // namespace fb::sim
