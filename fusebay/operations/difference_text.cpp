/*
 * Formats entry 0 of a blank-check or verify result as zone, address and bytes without looking at
 * a count, so a caller needs a result that recorded at least one difference.
 */
#include "fusebay/operations/difference_text.h"

#include "base/messages.h"
#include "base/text.h"
#include "fusebay/link/basic_comm.h"

namespace fb {
namespace {

std::string AddressPart(int address, bool wordZone) {
  // Unsigned, so that the halving and the low-bit test below do not meet a negative number.
  const auto a = static_cast<unsigned>(address);
  if (!wordZone) return HexUpper(a, 8) + ": 0x";
  // Byte address 0x1235 gives word 0000091A and, being odd, "0000091AL: 0x"; 0x1234 gives the same
  // word with H.
  return HexUpper(a / 2, 8) + ((a & 1) ? "L: 0x" : "H: 0x");
}

}  // namespace

std::string BlankDifferenceText(const tgBlankResult& list, const std::string& zoneName) {
  return Msg(S_NotBlank) + ZoneName(zoneName) + "(0x" + AddressPart(list.Address[0], list.WordMode) +
         HexUpper(list.Read[0], 2) + ")";
}

std::string VerifyDifferenceText(const tgVerifyResult& list, bool wordZone,
                                 const std::string& zoneName) {
  return Msg(S_VerifyNotPass) + VerifyDifferenceArea(list, wordZone, zoneName);
}

std::string VerifyDifferenceArea(const tgVerifyResult& list, bool wordZone, const std::string& zoneName) {
  return ZoneName(zoneName) + "(0x" + AddressPart(list.Address[0], wordZone) + HexUpper(list.Read[0], 2) + "/ 0x" +
         HexUpper(list.Expected[0], 2) + ")";
}

std::string Ds2460MacArea(const std::string& zoneName, std::uint8_t selector) {
  return ZoneName(zoneName) + "(" + Txt(T_Ds2460MacMismatch, {std::to_string(CBasicComm::Ds2460SecretNumber(selector))}) +
         ")";
}

}  // namespace fb
