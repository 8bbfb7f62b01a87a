// Powering the chip off by the form its power-off opcode asks for. The algorithm download and
// the error reporter need it before the other single operations exist; they join it here.

#include "fusebay/link/basic_comm.h"

namespace fb {

namespace {
constexpr int kNewProtocolOpcodes = 64;
}

ErrorCode CBasicComm::PowerOff(bool force) {
  // Read from the record at the time of the call; the new form never forces.
  if (Chip().Opcode[kOpPowerOff] < kNewProtocolOpcodes) return PowerOffOld(force);
  return PowerOffNew(false);
}

ErrorCode CBasicComm::PowerOffNew(bool force) {
  const ChipOptionsGroup& o = app_.state->ChipOptions;
  if ((!force && o.PowerOnlyOneTime) || o.NoPowerOnInProcedure) return ec::Ok;
  return PowerOffCommand();
}

ErrorCode CBasicComm::PowerOffCommand() {
  tgCommandPacket packet{};
  packet[1] = link::kCommandMark;
  packet[2] = static_cast<std::uint8_t>(PowerOffOpcode);
  tgStatusPacket status{};
  auto lock = LockLink();
  return Transact(DeviceIndex, packet, status, 8, PowerOffTimeout);
}

}  // namespace fb
