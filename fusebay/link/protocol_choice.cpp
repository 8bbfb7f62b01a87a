// The one place that tells the two protocols apart by opcode.

#include "fusebay/link/protocol_choice.h"

namespace fb {

namespace {

constexpr int kFirstNewOpcode = 64;

}  // namespace

WireProtocol ProtocolOf(int opcode) {
  return opcode < kFirstNewOpcode ? WireProtocol::Old : WireProtocol::New;
}

// An opcode of 0 gives Old, the same as the members' defaults.
ProtocolChoice ProtocolChoice::For(const CBasicInfo& chip) {
  auto of = [&](int index) { return ProtocolOf(chip.Opcode[static_cast<std::size_t>(index)]); };
  ProtocolChoice c;
  c.PowerOn = of(kOpPowerOn);
  c.PowerOff = of(kOpPowerOff);
  c.Protect = of(kOpProtect);
  c.Unprotect = of(kOpUnprotect);
  c.Erase = of(kOpErase);
  c.ReadId = of(kOpReadId);
  for (int zone = 0; zone < kZoneCount; ++zone) {
    // The read and the program opcodes each lie two entries apart from zone to zone, so zone 3
    // reads with entry kOpRead0 + 6 and programs with kOpProgram0 + 6.
    c.Read[static_cast<std::size_t>(zone)] = of(kOpRead0 + 2 * zone);
    c.Program[static_cast<std::size_t>(zone)] = of(kOpProgram0 + 2 * zone);
  }
  return c;
}

}  // namespace fb
