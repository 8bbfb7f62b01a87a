/*
 * Moves control states between dialogs and the records in records_. Register keeps the list of
 * dialogs sorted by kRebuildOrder; InitFormOptions walks that list for the current chip, creating
 * each dialog unseen to fill its records; Run then shows one dialog on top of its record. Dialogs
 * must be registered before InitFormOptions for their records to be rebuilt.
 */
#include "fusebay/mainwindow/ui/remembered_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <algorithm>

#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/chip_defaults.h"
#include "fusebay/mainwindow/ui/frm_setting.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/projects/ui/form_option_controls.h"

namespace fb {
namespace {

// The order the records are rebuilt in, by the first record of each dialog.
constexpr FormOptionIndex kRebuildOrder[] = {
    foSelect, foProgram, foProgramPLD, foProgramSetup, foOneTouch, foRead,       foRead900, foVerify900,
    foReadPLD, foErase,  foAutoInc,    foLoadOption,   foProgramGuide, foFillData, foFindData, foSetting,
};

// A dialog with no records, or whose first record isn't listed, gets the place past the end, 16,
// and so sorts last. foFillData gives 13.
int RebuildPlace(const RememberedDialogs::States& states) {
  if (states.records.empty()) return static_cast<int>(std::size(kRebuildOrder));
  const auto* at = std::find(std::begin(kRebuildOrder), std::end(kRebuildOrder), states.records.front());
  return static_cast<int>(at - std::begin(kRebuildOrder));
}

bool KeptAcrossChips(FormOptionIndex index) {
  return index == foRead900 || index == foVerify900 || index == foSelectCopy;
}

// The settings dialog's checksum-zone boxes are recorded ticked.

}  // namespace

int RememberedDialogs::Run(const Command& command) {
  int result = 0;
  // Lives outside the try block so that it can be deleted before the error is shown and before the
  // focus moves.
  std::unique_ptr<QDialog> dialog;
  try {
    dialog = command.create(&ws_.window);
    tgFormOption& record = records_[command.record];
    if (command.remembered) LoadFormOption(*dialog, record);
    if (command.prepare) command.prepare(*dialog);
    result = dialog->exec();
    if (command.remembered && (!command.saveOnlyAccepted || result == QDialog::Accepted))
      SaveFormOption(*dialog, record);
    if (command.closed) command.closed(*dialog, result);
    if (command.focus == Command::Focus::BeforeDelete) ws_.FocusBuffer();
  } catch (const std::exception& e) {
    dialog.reset();
    ws_.ShowException(e);
    // Also drops the result of a dialog that ran to its end but whose save or closed step threw.
    result = 0;
  }
  dialog.reset();
  // This focus change happens after an exception too; the one before the delete is skipped if
  // something threw earlier.
  if (command.focus == Command::Focus::AfterDelete) ws_.FocusBuffer();
  return result;
}

void RememberedDialogs::Register(States states) {
  // States without records have no first record to compare, so they are added without replacing
  // anything.
  if (!states.records.empty())
    std::erase_if(states_, [&](const States& s) {
      return !s.records.empty() && s.records.front() == states.records.front();
    });
  const int place = RebuildPlace(states);
  // Inserting before the first later place keeps the list sorted, and entries of equal place stay
  // in the order they were registered.
  auto at = std::find_if(states_.begin(), states_.end(), [&](const States& s) { return RebuildPlace(s) > place; });
  states_.insert(at, std::move(states));
}

void RememberedDialogs::InitFormOptions() {
  if (!ws_.chip) return;
  // The name lists start empty, so no name is ever recorded twice. The LPC900 read and verify
  // dialogs keep what the user chose there across chips: their records are recorded only once.
  for (int i = 0; i < kFormOptionCount; ++i)
    if (!KeptAcrossChips(static_cast<FormOptionIndex>(i)))
      for (ControlKind kind : {ControlKind::CheckBox, ControlKind::Edit, ControlKind::RadioButton, ControlKind::ComboBox})
        records_.records[static_cast<std::size_t>(i)].Names(kind).fill(std::string());
  const ChipDialogDefaults chip = DialogDefaultsFor(*ws_.chip);
  for (const States& states : states_) {
    if (states.records.empty()) continue;
    // The try is inside the loop: one dialog that fails is reported and the others are still
    // rebuilt.
    try {
      std::unique_ptr<QWidget> dialog = states.create(&ws_.window);
      const FormOptionIndex first = states.records.front();
      // The control values are set before the dialog is recorded, so that the record starts from
      // them.
      if (first == foLoadOption) {
        if (auto* style = dialog->findChild<QComboBox*>("cmbLoadStyle")) style->setCurrentIndex(0);
        if (auto* clear = dialog->findChild<QComboBox*>("cmbClearBuff")) clear->setCurrentIndex(1);
      }
      if (first == foSetting) {
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
          if (box->property("Tag").toInt() == kChecksumZoneTag) box->setChecked(true);
        ws_.state.Settings.CheckSumZones.fill('I');
      }
      // One dialog can fill several records, each with the control kinds its index asks for.
      for (FormOptionIndex index : states.records) {
        if (index == foSelectCopy) continue;
        tgFormOption& record = records_[index];
        // A check box already in the record shows that it was recorded for an earlier chip, so the
        // user's choices there stay.
        if (KeptAcrossChips(index) && record.Count(ControlKind::CheckBox) > 0) continue;
        RecordFormOption(*dialog, record, KindsRecorded(index));
        ApplyRecordDefaults(index, record, chip);
      }
    } catch (const std::exception& e) {
      ws_.ShowException(e);
    }
  }
}

}  // namespace fb
