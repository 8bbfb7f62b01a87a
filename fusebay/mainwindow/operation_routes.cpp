/*
 * Turns a command and the chip's kind into a filled-in OperationRoute; no dialog is opened here.
 * RouteFor branches on the command and hands four of them to helpers that test the chip kinds in a
 * fixed order, the first match winning. Route fills in dialog, tag and record, and its caller then
 * changes only the flags that differ from the struct's defaults. Nothing is kept between calls.
 */
#include "fusebay/mainwindow/operation_routes.h"

#include "fusebay/link/basic_info.h"

namespace fb {

bool IsPldChip(const CBasicInfo& chip) { return chip.Rules.Pld(); }
bool IsLpc900Chip(const CBasicInfo& chip) { return chip.Rules.family == ChipFamily::Lpc900; }
bool IsPluginChip(const CBasicInfo& chip) { return chip.Rules.family == ChipFamily::P89v5; }
bool IsLpc954Chip(const CBasicInfo& chip) { return chip.Capabilities.lpc954; }

namespace {

OperationRoute Route(OperationDialog dialog, std::optional<int> tag, std::optional<FormOptionIndex> record) {
  OperationRoute r;
  r.dialog = dialog;
  r.tag = tag;
  r.record = record;
  return r;
}

OperationRoute ReadRoute(const CBasicInfo& chip) {
  // Returns before projectTests is set below, so those pre-checks belong to the other three read
  // routes only.
  if (IsPluginChip(chip)) return Route(OperationDialog::PluginRead, std::nullopt, std::nullopt);
  OperationRoute r;
  if (IsPldChip(chip)) {
    r = Route(OperationDialog::ReadPLD, kTagRead, foReadPLD);
  } else if (IsLpc900Chip(chip)) {
    r = Route(OperationDialog::Read900, std::nullopt, foRead900);
  } else {
    r = Route(OperationDialog::Read, kTagRead, foRead);
    r.showOperation = true;
    r.readOnlyQuestion = true;
  }
  r.projectTests = true;
  return r;
}

OperationRoute ProgramRoute(const CBasicInfo& chip) {
  if (IsPldChip(chip)) return Route(OperationDialog::ProgramPLD, std::nullopt, foProgramPLD);
  OperationRoute r = Route(OperationDialog::Program, kTagProgram, foProgram);
  r.tagAfterRestore = true;
  return r;
}

OperationRoute BlankRoute(const CBasicInfo& chip) {
  // The read dialogs also serve blank check and verify, so the tag and the record tell the jobs
  // apart: a PLD gets tag 66 here and 86 from VerifyRoute.
  if (IsPldChip(chip)) return Route(OperationDialog::ReadPLD, kTagBlank, foBlankPLD);
  OperationRoute r = Route(OperationDialog::Read, kTagBlank, foBlank);
  r.showOperation = true;
  return r;
}

OperationRoute VerifyRoute(const CBasicInfo& chip) {
  if (IsPluginChip(chip)) return Route(OperationDialog::PluginVerify, std::nullopt, std::nullopt);
  if (IsPldChip(chip)) return Route(OperationDialog::ReadPLD, kTagVerify, foVerifyPLD);
  // Must stay ahead of the LPC900 test: a chip that meets both conditions would otherwise get
  // Verify900 and its remembered states.
  if (IsLpc954Chip(chip)) {
    OperationRoute r = Route(OperationDialog::VerifyLPC954, std::nullopt, std::nullopt);
    r.focusBeforeDelete = true;
    return r;
  }
  if (IsLpc900Chip(chip)) return Route(OperationDialog::Verify900, std::nullopt, foVerify900);
  OperationRoute r = Route(OperationDialog::Read, kTagVerify, foVerify);
  r.showOperation = true;
  return r;
}

}  // namespace

OperationRoute RouteFor(OperationCommand command, const CBasicInfo& chip) {
  switch (command) {
    case OperationCommand::Read: return ReadRoute(chip);
    case OperationCommand::Program: return ProgramRoute(chip);
    case OperationCommand::AutoProgram: {
      OperationRoute r = Route(OperationDialog::Program, kTagAutoProgram, foProgram);
      r.tagAfterRestore = true;
      r.autoProgramWarning = true;
      return r;
    }
    case OperationCommand::Blank: return BlankRoute(chip);
    case OperationCommand::Verify: return VerifyRoute(chip);
    case OperationCommand::Erase:
      return Route(IsLpc900Chip(chip) ? OperationDialog::Erase900 : OperationDialog::Erase, std::nullopt,
                   std::nullopt);
    case OperationCommand::OneTouch: {
      OperationRoute r = Route(IsPldChip(chip) ? OperationDialog::OneTouchPLD : OperationDialog::OneTouch,
                               std::nullopt, foOneTouch);
      r.projectTests = true;
      // The default is true, and this is the one route that clears it.
      r.focusBuffer = false;
      return r;
    }
    case OperationCommand::Batch: {
      OperationRoute r = Route(OperationDialog::ProgramGuide, std::nullopt, foProgramGuide);
      r.pinCheckQuestion = true;
      return r;
    }
  }
  // Reached only by a value outside the enumerators; the default route names the Program dialog,
  // without tag or record.
  return {};
}

}  // namespace fb
