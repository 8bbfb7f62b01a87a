/*
 * Builds, checks and describes the fixed-size operation lists that a run works through. The
 * composing functions write codes through ListWriter, which leaves end markers in the unused
 * entries. Readers stop at the first marker or at the array's end, so a completely full list needs
 * no marker. The refusal checks look only at the codes before that point.
 */
#include "fusebay/operations/operation_list.h"

#include "fusebay/controls/operation_names.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"

namespace fb {
namespace {

// Writes codes from entry 0 into a list of end markers; codes past the 32nd are dropped.
class ListWriter {
 public:
  ListWriter() { list_.fill(kOperationListEnd); }
  void Add(std::uint32_t code) {
    if (n_ < list_.size()) list_[n_++] = code;
  }
  void AddIf(bool on, std::uint32_t code) {
    if (on) Add(code);
  }
  const OperationCodes& List() const { return list_; }

 private:
  OperationCodes list_{};
  std::size_t n_ = 0;
};

}  // namespace

OperationAvailability AvailabilityFor(const CBasicInfo& chip) {
  const ChipCapabilities& caps = chip.Capabilities;
  OperationAvailability a;
  a.CanUnProtect = chip.Opcode[kOpUnprotect] > 0;
  a.CanErase = chip.CanErase;
  a.CanReadId = chip.CanReadId;
  a.CanBlank = caps.blankCheck;
  a.CanVerify = caps.verify;
  a.CanProtect = chip.Opcode[kOpProtect] > 0;
  return a;
}

// The order here is the order offered to the user. Program goes in at one of two places chosen by
// the caller; with any other place value it is left out.
std::vector<OperationCode> OfferedOperations(const OperationAvailability& offered, bool eraseBeforeId,
                                             ProgramPlace program) {
  std::vector<OperationCode> out;
  auto add = [&](bool on, OperationCode code) {
    if (on) out.push_back(code);
  };
  add(offered.CanUnProtect, opUnProtect);
  add(program == ProgramPlace::AfterUnProtect, opProgram);
  if (eraseBeforeId) {
    add(offered.CanErase, opErase);
    add(offered.CanReadId, opReadId);
  } else {
    add(offered.CanReadId, opReadId);
    add(offered.CanErase, opErase);
  }
  add(program == ProgramPlace::AfterErase, opProgram);
  add(offered.CanBlank, opBlank);
  add(offered.CanVerify, opVerify);
  add(offered.CanProtect, opProtect);
  return out;
}

// Blank comes before Program here, so the chip is checked before it is written, whereas
// OfferedOperations puts Program ahead of Blank.
OperationCodes ComposeAutoList(const AutoListBoxes& boxes, bool eraseBeforeId) {
  ListWriter w;
  w.AddIf(boxes.unProtect, opUnProtect);
  if (eraseBeforeId) {
    w.AddIf(boxes.erase, opErase);
    w.AddIf(boxes.readId, opReadId);
  } else {
    w.AddIf(boxes.readId, opReadId);
    w.AddIf(boxes.erase, opErase);
  }
  w.AddIf(boxes.blank, opBlank);
  w.AddIf(boxes.program, opProgram);
  w.AddIf(boxes.verify, opVerify);
  w.AddIf(boxes.protect, opProtect);
  return w.List();
}

// Keeps the order and repeats of the names; a name without a code is skipped and leaves no gap.
OperationCodes ComposeManualList(const std::vector<std::string>& names) {
  ListWriter w;
  // OperationCodeOf knows no empty name: an empty entry (code 8, which a project file can bring
  // into the list) is never written back as an operation.
  for (const std::string& name : names)
    if (int code = OperationCodeOf(name); code >= 0) w.Add(static_cast<std::uint32_t>(code));
  return w.List();
}

std::vector<std::uint32_t> ListCodes(const OperationCodes& list) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t code : list) {
    if (code == kOperationListEnd) break;
    out.push_back(code);
  }
  return out;
}

bool ListHasOperation(const OperationCodes& list, std::uint32_t code) {
  for (std::uint32_t c : list) {
    if (c == kOperationListEnd) return false;
    if (c == code) return true;
  }
  return false;
}

// Only a list containing Program can be refused here; a list that just erases passes even when
// writesSomething is false.
ErrorCode RefuseRunWritingNothing(const OperationCodes& list, bool writesSomething) {
  return ListHasOperation(list, opProgram) && !writesSomething ? ec::NothingToProgram : ec::Ok;
}

// Relies on the numeric order of the codes: one up to opProtect is enough to accept the run, while
// higher codes alone are refused like an empty list.
ErrorCode RefuseRunDoingNothing(const OperationCodes& list) {
  for (std::uint32_t code : ListCodes(list))
    if (code <= opProtect) return ec::Ok;
  return ec::NothingToRun;
}

// Stops at the first code beyond the name table, whereas OperationListText skips such a code and
// goes on.
std::vector<std::string> ListNames(const OperationCodes& list) {
  const auto& names = OperationNames();
  std::vector<std::string> out;
  for (std::uint32_t code : list) {
    if (code >= names.size()) break;
    out.push_back(names[code]);
  }
  return out;
}

std::string OperationListText(const OperationCodes& list) {
  const auto& names = OperationNames();
  std::string line;
  // A flag rather than the loop position decides the arrow, so a skipped first code leaves no
  // leading " -> ".
  bool first = true;
  for (std::uint32_t code : ListCodes(list)) {
    // Codes without a name (possible in a list read from a project) run nothing either.
    if (code >= names.size() || names[code].empty()) continue;
    if (!first) line += " -> ";
    line += names[code];
    first = false;
  }
  return CategoryLine(kCategoryOperation, line);
}

}  // namespace fb
