#pragma once
// The line that names the first difference a blank check or verify found:
//   S_NotBlank + zone name + "(0x" + address + separator + chip byte + ")"
//   S_VerifyNotPass + zone name + "(0x" + address + separator + chip byte + "/ 0x" + buffer byte + ")"
// zoneName is the catalogue's; the line shows it in the active language.
// The address has 8 upper-case digits; in a word zone it is halved and the separator tells the
// byte of the word ("L: 0x" odd, "H: 0x" even), in a byte zone it is ": 0x".

#include <cstdint>
#include <string>

#include "fusebay/link/range_types.h"

namespace fb {

std::string BlankDifferenceText(const tgBlankResult& list, const std::string& zoneName);
std::string VerifyDifferenceText(const tgVerifyResult& list, bool wordZone,
                                 const std::string& zoneName);
// The same line without its S_VerifyNotPass: the zone and where it differs.
std::string VerifyDifferenceArea(const tgVerifyResult& list, bool wordZone, const std::string& zoneName);
// What differs when a DS2460 does not confirm the secret zone 3 byte 32 chose (selector): the zone
// and the secret's number, never its bytes.
std::string Ds2460MacArea(const std::string& zoneName, std::uint8_t selector);

}  // namespace fb
