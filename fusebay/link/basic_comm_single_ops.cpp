// The single chip operations, each handed to the protocol chosen for its opcode when the chip
// was set; what power-on sends, the chip parameter block, and the power steps around a whole run.

#include <vector>

#include "fusebay/link/basic_comm.h"

namespace fb {

ErrorCode CBasicComm::PowerOn(bool force, const std::uint8_t* data, int length) {
  if (ErrorCode r = EnsureAlgorithm()) return r;
  // A chip that refuses the parameter block powers on all the same; a lost link does not.
  if (ErrorCode r = SendChipParameters(); r == ec::Communication) return r;
  std::vector<std::uint8_t> own;
  if (ErrorCode r = rules_.PowerOnDataForFamily(own)) return r;
  if (!own.empty()) {
    data = own.data();
    length = static_cast<int>(own.size());
  }
  return ProtocolFor(choice_.PowerOn).PowerOn(force, data, length);
}

ErrorCode CBasicComm::PowerOff(bool force) { return ProtocolFor(choice_.PowerOff).PowerOff(force); }

ErrorCode CBasicComm::Protect() { return ProtocolFor(choice_.Protect).Protect(); }

ErrorCode CBasicComm::Unprotect() { return ProtocolFor(choice_.Unprotect).Unprotect(); }

ErrorCode CBasicComm::EraseChip() { return ProtocolFor(choice_.Erase).Erase(); }

ErrorCode CBasicComm::ReadId(std::string* idText) { return ProtocolFor(choice_.ReadId).ReadId(idText); }

ErrorCode CBasicComm::ReadStatusBlock(std::span<std::uint8_t> reply) {
  return ProtocolFor(choice_.PowerOn).StatusBlock(reply);
}

ErrorCode CBasicComm::SendSimpleCommand(int opcode, int timeoutMs, std::span<std::uint8_t> reply) {
  return ProtocolFor(ProtocolOf(opcode)).SimpleCommand(opcode, timeoutMs, reply);
}

ErrorCode CBasicComm::SendChipParameters() {
  const CBasicInfo& chip = Chip();
  if (!chip.SendChipParams) return ec::Ok;
  const std::size_t n = static_cast<std::size_t>(chip.ChipParams[0] | chip.ChipParams[1] << 8);
  if (n > chip.ChipParams.size() - 2) return ec::BadRequest;
  // Nothing to send: a frame of length 0 is no frame.
  if (n == 0) return ec::Ok;
  return ProtocolFor(choice_.PowerOn).SendChipParameters(std::span(chip.ChipParams).subspan(2, n));
}

ErrorCode CBasicComm::PowerOnIfNeeded() {
  if (!app_.options->ChipOptions.NoPowerOnInProcedure) return ec::Ok;
  // A programmer pulled out and put back holds no algorithm, and would refuse the power-on.
  if (ErrorCode r = EnsureAlgorithm()) return r;
  return ProtocolFor(choice_.PowerOn).PowerOnNow(nullptr, 0);
}

ErrorCode CBasicComm::PowerOffIfNeeded() {
  if (!app_.options->ChipOptions.NoPowerOnInProcedure) return ec::Ok;
  return ProtocolFor(choice_.PowerOff).PowerOffNow();
}

}  // namespace fb
