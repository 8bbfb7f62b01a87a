#pragma once
// EPROM detection: for the pin count of the chip in the socket, each reading algorithm of the
// "EP1" list made for that count is loaded, the chip powered, its ID read and the chip powered
// off; the catalogue chips of the "EP2" table whose code matches are the candidates.
//
// "EP1": one algorithm file name per line, without ".bl"; the line number is the algorithm's
// number in "EP2". "EP2": "number,ID,maker chip name" per line.

#include <string>
#include <string_view>
#include <vector>

#include "fusebay/chiptools/chip_header_keeper.h"
#include "fusebay/common/app_context.h"
#include "base/error_codes.h"
#include "fusebay/common/sinks.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"

namespace fb {

// Pin counts the socket can hold; headers naming others are not offered.
inline constexpr int kMinEpromPins = 1;
inline constexpr int kMaxEpromPins = 48;

// The "EP2" entries for algorithm number `algorithm` whose ID field equals idText, or equals it
// with one more zero byte ("00") after it, in file order: the text after the second comma.
std::vector<std::string> MatchIdList(const std::vector<std::string>& idList, int algorithm,
                                     std::string_view idText);
// "MAKER  chip name" -> maker and chip, both trimmed; false when either is empty.
bool SplitCandidate(std::string_view text, std::string& maker, std::string& chip);
// The algorithm file of an "EP1" line, or "" when the line is not a bare file name.
std::string EpromAlgorithmFile(std::string_view line);

class CEpromDetect {
 public:
  CEpromDetect(AppContext& app, CBasicInfo& chip, CBasicComm& comm);

  std::vector<std::string> AlgorithmList;  // "EP1"
  std::vector<std::string> IdList;         // "EP2"

  // Reads both lists from the model's catalogue folder. The first failure is returned (the
  // other list is still read); a list that could not be read stays empty.
  [[nodiscard]] ErrorCode LoadLists();
  // The distinct pin counts of the readable algorithm headers (each header read into the chip
  // record), in the order first met.
  std::vector<int> OfferedPinCounts();
  // The probe loop for pinCount; bar advances by one per probed algorithm. The pin-contact
  // capability is off while it runs and the chip is powered off on every way out. The result
  // is the failure that ended the probing early (candidates found so far stay), or 0.
  [[nodiscard]] ErrorCode ProbeAlgorithms(int pinCount, IProgress* bar, std::vector<std::string>& candidates);
  // Makes the chip of ChipRequest (the chip the user chose, the one on screen) current again:
  // the record gets back the header the probes read over, and the host sets the chip up again
  // (the current chip keeps the buffer, the project and all the window holds for it).
  void ReselectRequestedChip();
  // Makes a candidate current in the same way; the host's selection makes it the chip requested.
  // False for an unusable text.
  bool SelectCandidate(std::string_view text);

 private:
  [[nodiscard]] ErrorCode ProbeOne(int index, std::vector<std::string>& candidates);
  // An algorithm header into the record, the chip's own kept first.
  bool ReadHeader(const std::string& file);
  void Reselect(const std::string& maker, const std::string& chip);

  AppContext& app_;
  CBasicInfo& chip_;
  CBasicComm& comm_;
  CChipHeaderKeeper own_;
};

}  // namespace fb
