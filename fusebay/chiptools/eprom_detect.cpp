/*
 * Finds candidates for an unknown EPROM by trying algorithms on the chip in the socket. LoadLists
 * has to run first: a line's position in AlgorithmList is the number by which IdList refers to it.
 * ProbeAlgorithms takes the algorithms with the asked pin count, and ProbeOne powers the chip,
 * reads its ID and collects the matching list texts. Reading headers works on the shared chip
 * record, so own_.Keep is called before each read and own_.PutBack before the host reselects a
 * chip.
 */
#include "fusebay/chiptools/eprom_detect.h"

#include <charconv>

#include "fusebay/chiptools/text_lines.h"
#include "fusebay/common/main_state.h"
#include "base/paths.h"

namespace fb {

namespace {

constexpr std::string_view kAlgorithmExtension = ".bl";

// Field 1 of an "EP2" line as a number; false when it is not one.
bool LineNumber(std::string_view field, int& number) {
  field = TrimBlanks(field);
  if (field.empty()) return false;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
  // Both tests are needed: from_chars stops at the first non-digit without an error, so "12x"
  // gives 12 and only the end check rejects it.
  return error == std::errc() && end == field.data() + field.size();
}

// Holds the pin-contact capability off and puts it back however the probing ends.
class CapabilityOff {
 public:
  explicit CapabilityOff(bool& flag) : flag_(flag), saved_(flag) { flag_ = false; }
  ~CapabilityOff() { flag_ = saved_; }
  // A copy would write the saved value back a second time, at the end of its own life.
  CapabilityOff(const CapabilityOff&) = delete;
  CapabilityOff& operator=(const CapabilityOff&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace

std::vector<std::string> MatchIdList(const std::vector<std::string>& idList, int algorithm,
                                     std::string_view idText) {
  std::vector<std::string> out;
  for (const std::string& line : idList) {
    const std::size_t first = line.find(',');
    if (first == std::string::npos) continue;
    int number = 0;
    if (!LineNumber(std::string_view(line).substr(0, first), number) || number != algorithm) continue;
    const std::size_t second = line.find(',', first + 1);
    if (second == std::string::npos) continue;
    const std::string_view id = std::string_view(line).substr(first + 1, second - first - 1);
    // The ID read may carry one extra zero byte: a listed 1234 matches 1234 and 123400, but not
    // 123401.
    const bool match = id == idText || (idText.size() == id.size() + 2 && idText.starts_with(id) &&
                                        idText.ends_with("00"));
    // Keeps everything after the second comma, further commas included.
    if (match) out.push_back(line.substr(second + 1));
  }
  return out;
}

bool SplitCandidate(std::string_view text, std::string& maker, std::string& chip) {
  text = TrimBlanks(text);
  // Only the first blank divides, so the chip part may contain blanks: "A B C" gives "A" and "B
  // C".
  const std::size_t blank = text.find_first_of(" \t");
  if (blank == std::string_view::npos) return false;
  maker.assign(TrimBlanks(text.substr(0, blank)));
  chip.assign(TrimBlanks(text.substr(blank)));
  return !maker.empty() && !chip.empty();
}

std::string EpromAlgorithmFile(std::string_view line) {
  std::string name(line);
  name += kAlgorithmExtension;
  // The line becomes a file name, so only a bare name passes. The empty result makes ReadHeader
  // return false, and callers skip that line.
  return !line.empty() && IsBareName(name) ? name : std::string();
}

CEpromDetect::CEpromDetect(AppContext& app, CBasicInfo& chip, CBasicComm& comm)
    : app_(app), chip_(chip), comm_(comm), own_(chip, comm) {}

bool CEpromDetect::ReadHeader(const std::string& file) {
  if (file.empty()) return false;
  own_.Keep();
  return chip_.ReadAlgorithmHeader(file);
}

ErrorCode CEpromDetect::LoadLists() {
  const std::string& folder = app_.state->Folders.LibFolder;
  ErrorCode first = ReadTextLines(CatalogFile(folder, "EP1"), AlgorithmList);
  // Read even when the first list failed; if both fail, the first error is the one returned.
  ErrorCode second = ReadTextLines(CatalogFile(folder, "EP2"), IdList);
  return first ? first : second;
}

std::vector<int> CEpromDetect::OfferedPinCounts() {
  std::vector<int> counts;
  for (const std::string& line : AlgorithmList) {
    const std::string file = EpromAlgorithmFile(line);
    if (!ReadHeader(file)) continue;
    const int pins = chip_.PinCount;
    if (pins < kMinEpromPins || pins > kMaxEpromPins) continue;
    // Keeps each pin count once, in the order of the algorithm list.
    if (std::find(counts.begin(), counts.end(), pins) == counts.end()) counts.push_back(pins);
  }
  return counts;
}

ErrorCode CEpromDetect::ProbeAlgorithms(int pinCount, IProgress* bar, std::vector<std::string>& candidates) {
  CapabilityOff off(app_.state->ModelFlags.CanBatch);
  for (int i = 0; i < static_cast<int>(AlgorithmList.size()); ++i) {
    const std::string file = EpromAlgorithmFile(AlgorithmList[static_cast<std::size_t>(i)]);
    if (!ReadHeader(file)) continue;
    comm_.LoadChipParameters();
    if (chip_.PinCount != pinCount) continue;
    // The position i counts skipped lines too, as the ID list's numbers require. An error ends the
    // run, but candidates found so far stay in the caller's vector.
    if (ErrorCode r = ProbeOne(i, candidates)) return r;
    if (bar) bar->AddProgress(1);
  }
  return ec::Ok;
}

ErrorCode CEpromDetect::ProbeOne(int index, std::vector<std::string>& candidates) {
  // Without its algorithm in, the power-on would set up the selected chip's again and read the
  // ID by that: nothing this probe could tell.
  const std::string file = EpromAlgorithmFile(AlgorithmList[static_cast<std::size_t>(index)]);
  if (ErrorCode r = comm_.LoadAlgorithm(true, true, true, file)) return r;
  ErrorCode r = comm_.PowerOn(false, nullptr, 0);
  std::string id;
  if (!r) {
    r = comm_.ReadId(&id);
    // An ID the record does not list is the usual answer here.
    if (r == ec::ChipId) r = ec::Ok;
  }
  // The chip is never left powered, whatever failed.
  const ErrorCode off = comm_.PowerOff(false);
  // The power-off has already run here; when both failed, the error of the probe itself is
  // returned.
  if (r) return r;
  if (off) return off;
  // Blanks are taken out first, so an ID read as "12 34" is looked up as "1234".
  for (std::string& c : MatchIdList(IdList, index, RemoveBlanks(TrimBlanks(id)))) candidates.push_back(std::move(c));
  return ec::Ok;
}

// Both are the chip of the socket the probes looked at: the programmer in use is kept.
void CEpromDetect::Reselect(const std::string& maker, const std::string& chip) {
  // The result is dropped on purpose: the reselection goes ahead either way.
  static_cast<void>(own_.PutBack());
  app_.host->ReselectChip(maker, chip);
}

void CEpromDetect::ReselectRequestedChip() {
  // A copy, so the strings stay valid even if the reselection rewrites the stored request.
  const ChipRequestGroup request = app_.state->ChipRequest;
  Reselect(request.Manufactory, request.ChipName);
}

bool CEpromDetect::SelectCandidate(std::string_view text) {
  std::string maker, chip;
  // A text without both parts returns before Reselect, so the chip record and the selection stay
  // as they are.
  if (!SplitCandidate(text, maker, chip)) return false;
  Reselect(maker, chip);
  return true;
}

}  // namespace fb
