#include "fusebay/operations/verify_scope.h"

#include "base/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/operations/code_range.h"

namespace fb {

VerifyScope ScopeOfVerify(CBasicComm& comm, bool code, const std::array<TContentBox, kParameterBoxCount>& boxes) {
  const CBasicInfo& chip = comm.Chip();
  const bool download = chip.Capabilities.verifyMethod == VerifyMethod::Download;
  // Whether the box's content would be compared when it is ticked.
  auto compared = [&](const ParameterBoxItem& item) {
    if (item.kind == ParameterBoxItem::None) return false;
    // The programmer compares the first three boxes' zones itself.
    if (download) return item.box < 3;
    if (item.kind == ParameterBoxItem::Config)
      // A DS2460's secrets are confirmed by the code of the secret in use.
      return chip.Rules.Has(ChipRule::Ds2460) || (item.Verified() && !comm.ZoneVerifySkipped(3));
    // The LPC900 family's zone 1 is compared only within the code's CRC.
    if (item.kind == ParameterBoxItem::Zone1 && chip.Rules.family == ChipFamily::Lpc900) return false;
    return !comm.ZoneVerifySkipped(item.zone);
  };
  // A code zone the chip does not give back is compared by nobody, ticked or not.
  const bool codeCompared = CodeZoneOffered(chip) && (download || !comm.ZoneVerifySkipped(0));
  if (code && codeCompared) return VerifyScope::Compares;
  bool offered = codeCompared;
  for (int k = 0; k < kParameterBoxCount; ++k) {
    const ParameterBoxItem item = DecodeParameterBox(boxes[static_cast<std::size_t>(k)], k);
    if (!compared(item)) continue;
    if (item.ticked) return VerifyScope::Compares;
    offered = true;
  }
  return offered ? VerifyScope::NothingTicked : VerifyScope::NothingOffered;
}

ErrorCode RefusalOfVerify(VerifyScope scope) {
  // A verify that compares nothing passes nothing.
  if (scope == VerifyScope::Compares) return ec::Ok;
  return scope == VerifyScope::NothingOffered ? ec::NotReadBack : ec::NothingToVerify;
}

UncomparedVerify VerifyComparingNothing(VerifyScope scope, bool programRan) {
  if (programRan) return {ec::Ok, Txt(T_ProgrammedNotCompared)};
  return {RefusalOfVerify(scope), {}};
}

ErrorCode RefuseVerifyComparingNothing(const OperationCodes& list, VerifyScope scope) {
  for (std::uint32_t code : list) {
    if (code == kOperationListEnd || code == opProgram) return ec::Ok;
    if (code == opVerify) return RefusalOfVerify(scope);
  }
  return ec::Ok;
}

}  // namespace fb
