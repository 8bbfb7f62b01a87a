#include "fusebay/operations/difference_text.h"

#include <cstdio>

#include "fusebay/common/messages.h"

namespace fb {
namespace {

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string AddressPart(int address, bool wordZone) {
  const auto a = static_cast<unsigned>(address);
  if (!wordZone) return Hex(a, 8) + ": 0x";
  return Hex(a / 2, 8) + ((a & 1) ? "L: 0x" : "H: 0x");
}

}  // namespace

std::string BlankDifferenceText(const tgBlankResult& list, const std::string& zoneName) {
  return Msg(S_NotBlank) + zoneName + "(0x" + AddressPart(list.Address[0], list.WordMode) +
         Hex(list.Read[0], 2) + ")";
}

std::string VerifyDifferenceText(const tgVerifyResult& list, bool wordZone,
                                 const std::string& zoneName) {
  return Msg(S_VerifyNotPass) + zoneName + "(0x" + AddressPart(list.Address[0], wordZone) +
         Hex(list.Read[0], 2) + "/ 0x" + Hex(list.Expected[0], 2) + ")";
}

}  // namespace fb
