#pragma once
// The reports of a blank check or verify that ran to the end: every zone the run covered, with
// the differences found (the first 4095, the count of those left out, the last one) or the
// zone's verdict. Lines of text; the result window shows them joined by CR LF.

#include <array>
#include <string>
#include <vector>

#include "fusebay/link/basic_info.h"
#include "fusebay/link/range_types.h"
#include "fusebay/operations/parameter_box.h"

namespace fb {

// Some parameter box is ticked (and shown) for the zone (1, 2, or 3 for configuration items).
bool IsZoneSelected(const std::array<TContentBox, 4>& boxes, int zone);

// Zones 0 to 2. codeTicked: the code box was ticked.
std::vector<std::string> BlankReport(const std::array<tgZoneInfo, kZoneCount>& zones,
                                     const std::array<tgBlankResult, 3>& lists, bool codeTicked,
                                     const std::array<TContentBox, 4>& boxes);
// Zones 0 to 3. The verdicts of zone 0 and zone 3 follow the checks the programmer made itself
// (download verification, MAC) when no difference is listed; configArea, when given, names what
// of zone 3 failed (a DS2460's secret) as the run's own line does.
std::vector<std::string> VerifyReport(const std::array<tgZoneInfo, kZoneCount>& zones,
                                      const std::array<tgVerifyResult, kZoneCount>& lists,
                                      bool codeTicked, const std::array<TContentBox, 4>& boxes,
                                      bool codeVerifyPassed, bool configVerifyPassed,
                                      const std::string& configArea = {});

// The lines joined by CR LF.
std::string JoinReportLines(const std::vector<std::string>& lines);

}  // namespace fb
