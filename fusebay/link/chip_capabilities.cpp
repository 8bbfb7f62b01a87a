/*
 * Derives what a chip offers from its rule set, then applies the one answer that reshapes data,
 * the write block. CapabilitiesFor fills a ChipCapabilities, WrittenSpan takes that result to
 * widen a span to whole blocks, and CapabilitiesText prints it as one line. The functions share no
 * state; the capabilities only have to be worked out first.
 */
#include "fusebay/link/chip_capabilities.h"

#include <algorithm>

namespace fb {

ChipCapabilities CapabilitiesFor(const ChipRules& rules) {
  const bool lpc900 = rules.family == ChipFamily::Lpc900;
  const bool p89v5 = rules.family == ChipFamily::P89v5;
  const bool icp = rules.Has(ChipRule::Xc8xxIcp);
  const bool noRead = rules.Has(ChipRule::NoRead);

  ChipCapabilities c;
  c.readBack = !noRead;
  c.read = !noRead && !icp && !rules.Has(ChipRule::Hcs301);
  c.blankCheck = !lpc900 && !p89v5 && !icp && !noRead;
  c.verify = !noRead;
  // The family tests come before the in-circuit rule and win when both hold. A NoRead chip still
  // gets a method here, so verify has to be looked at before verifyMethod.
  c.verifyMethod = lpc900  ? VerifyMethod::Lpc900Crc
                   : p89v5 ? VerifyMethod::CrcWhileProgramming
                   : icp   ? VerifyMethod::Download
                           : VerifyMethod::ReadBack;
  c.verifyStep = !noRead && !p89v5;
  c.rangeEditable = !icp;
  c.lpc954 = lpc900 && rules.Has(ChipRule::Lpc954);
  c.fuseMapData = rules.Pld() && !rules.Has(ChipRule::Epm3032a) && !rules.Has(ChipRule::MaxII);
  c.blankMenu = !lpc900;
  c.oneTouchBlankPlace = !lpc900 && !p89v5 && !icp;
  c.offlineBlank = !icp;
  c.autoProgram = !lpc900;
  c.writeBlock = rules.Has(ChipRule::Ds28e01Mac) ? 8 : 0;
  return c;
}

ZoneSpan WrittenSpan(const ChipCapabilities& caps, ZoneSpan span, std::uint32_t zoneSize) {
  if (caps.writeBlock == 0 || span.length == 0) return span;
  const std::uint64_t block = caps.writeBlock;
  const std::uint64_t first = span.start / block * block;
  const std::uint64_t end = (std::uint64_t{span.start} + span.length + block - 1) / block * block;
  // With block 8, start 5 and length 6, first is 0 and end is 18 / 8 * 8 = 16; a zone of 12 bytes
  // cuts that to 12 and gives {0, 12}. The max keeps the span's own end when zoneSize is smaller:
  // a zone of 8 gives {0, 11}.
  const std::uint64_t last = std::min<std::uint64_t>(end, std::max<std::uint64_t>(zoneSize, span.start + span.length));
  return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last - first)};
}

std::string CapabilitiesText(const ChipCapabilities& c) {
  // Indexed by the enum's value, so the names must stay in VerifyMethod's order.
  static constexpr const char* kMethods[] = {"read-back", "lpc900-crc", "crc-while-programming", "download"};
  std::string s;
  auto flag = [&](bool on, const char* name) {
    if (!s.empty()) s += ' ';
    if (!on) s += '-';
    s += name;
  };
  flag(c.readBack, "readBack");
  flag(c.read, "read");
  flag(c.blankCheck, "blank");
  flag(c.verify, "verify");
  s += " method=";
  s += kMethods[static_cast<std::size_t>(c.verifyMethod)];
  flag(c.verifyStep, "verifyStep");
  flag(c.rangeEditable, "range");
  flag(c.lpc954, "lpc954");
  flag(c.blankMenu, "blankMenu");
  flag(c.oneTouchBlankPlace, "oneTouchBlankPlace");
  flag(c.offlineBlank, "offlineBlank");
  flag(c.autoProgram, "autoProgram");
  flag(c.fuseMapData, "fuseMapData");
  if (c.writeBlock) s += " writeBlock=" + std::to_string(c.writeBlock);
  return s;
}

}  // namespace fb
