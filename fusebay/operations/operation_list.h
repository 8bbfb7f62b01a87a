#pragma once
// Operation lists: which operations a chip offers, and the two ways a list is put together — from
// the check boxes of the steps around Program, or from operation names picked one by one — and
// how a list reads back as names and as the one line the dialogs show.
//
// A list holds 32 codes and ends at its first kOperationListEnd; a list of 32 codes has no end
// marker. Composition fills the whole list with the end marker first and then writes codes from
// entry 0 without gaps.

#include <string>
#include <vector>

#include "base/error_codes.h"
#include "fusebay/common/operation_codes.h"

namespace fb {

class CBasicInfo;

// What the chip's algorithm and family allow. Program is always offered; Read never is.
struct OperationAvailability {
  bool CanUnProtect = false;
  bool CanErase = false;
  bool CanReadId = false;
  bool CanBlank = false;
  bool CanVerify = false;
  bool CanProtect = false;
};
OperationAvailability AvailabilityFor(const CBasicInfo& chip);

// Where Program stands among the offered names: after Erase and Read ID in the setup dialog, right
// after UnProtect in the batch wizard.
enum class ProgramPlace { AfterErase, AfterUnProtect };
// The offered operations in the order a dialog lists them: UnProtect, Erase and Read ID (in the
// chip's erase-before-ID order), Blank, Verify, Protect, with Program in its place.
std::vector<OperationCode> OfferedOperations(const OperationAvailability& offered, bool eraseBeforeId,
                                             ProgramPlace program = ProgramPlace::AfterErase);

// The automatic boxes, ticked or not. Program has no box in the setup dialog: it is always in
// the list there (the one-touch run has a box for it).
struct AutoListBoxes {
  bool program = true;
  bool unProtect = false;
  bool erase = false;
  bool readId = false;
  bool blank = false;
  bool verify = false;
  bool protect = false;
};
// UnProtect, Erase / Read ID in the chip's order, Blank, Program, Verify, Protect: the ticked ones
// (at most seven codes).
OperationCodes ComposeAutoList(const AutoListBoxes& boxes, bool eraseBeforeId);
// The code of each name that is an operation's name, in order; other names (the empty one
// included) are left out, and codes beyond the 32nd are not written.
OperationCodes ComposeManualList(const std::vector<std::string>& names);

// The codes before the end marker (at most 32).
std::vector<std::uint32_t> ListCodes(const OperationCodes& list);
// The code stands in the list before its end marker.
bool ListHasOperation(const OperationCodes& list, std::uint32_t code);
// Every engine's rule for a run that programs: with nothing ticked that writes to the chip it is
// refused (0x91026) before its first step, so that no erase or protect runs for a chip that then
// gets nothing. 0 for a list without Program or a run that writes something.
ErrorCode RefuseRunWritingNothing(const OperationCodes& list, bool writesSomething);
// Every engine's rule for a list with no step in it (nothing ticked, or only codes that name no
// operation): the run would do nothing to the chip, yet count it done; it is refused (0x9102F).
ErrorCode RefuseRunDoingNothing(const OperationCodes& list);
// The names of the list as the manual target list shows them: up to the end marker, a code
// outside 0..8, or the 32nd entry.
std::vector<std::string> ListNames(const OperationCodes& list);
// The operation category's word of the active language, "|" and the names joined by " -> "
// ("操作|Program -> Verify"); codes without a name are not shown.
std::string OperationListText(const OperationCodes& list);

}  // namespace fb
