// The remembered dialog states the main window keeps: the dialog-command pattern, and the
// rebuild of every record for a newly selected chip.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <algorithm>
#include <typeinfo>

#include "fusebay/chiptools/ui/frm_select.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/chip_defaults.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/projects/ui/form_option_controls.h"

namespace fb {
namespace {

// The order the records are rebuilt in, by the first record of each dialog.
constexpr FormOptionIndex kRebuildOrder[] = {
    foSelect, foProgram, foProgramPLD, foProgramSetup, foOneTouch, foRead,       foRead900, foVerify900,
    foReadPLD, foErase,  foAutoInc,    foLoadOption,   foProgramGuide, foFillData, foFindData, foSetting,
};

// Gives the position of a dialog's first record in kRebuildOrder: foSelect is 0 and foErase is 9.
// A record not listed there, or an empty set, gets 16, the length of the list, and so sorts behind
// the listed ones.
int RebuildPlace(const TfrmMain::DialogStates& states) {
  if (states.records.empty()) return static_cast<int>(std::size(kRebuildOrder));
  const auto* at = std::find(std::begin(kRebuildOrder), std::end(kRebuildOrder), states.records.front());
  return static_cast<int>(at - std::begin(kRebuildOrder));
}

// The settings dialog's checksum-zone boxes are recorded ticked.
constexpr int kChecksumZoneTag = 84;

}  // namespace

void TfrmMain::ShowException(const std::exception& e) {
  ctx_.prompt->Ask("", e.what(), PromptButtons::Ok, PromptIcon::Error);
}

// Runs one dialog from creation to destruction and returns its exec() result, or 0 if any step
// threw, which is the same value as a rejected dialog.
int TfrmMain::RunDialogCommand(const DialogCommand& command) {
  int result = 0;
  std::unique_ptr<QDialog> dialog;
  try {
    dialog = command.create(this);
    tgFormOption& record = FormOptions[command.record];
    if (command.remembered) LoadFormOption(*dialog, record);
    // Runs after the remembered values are loaded, so what prepare sets wins over them.
    if (command.prepare) command.prepare(*dialog);
    result = dialog->exec();
    // A cancelled dialog is still saved unless saveOnlyAccepted is set. Saving comes before
    // closed, which therefore finds the record up to date.
    if (command.remembered && (!command.saveOnlyAccepted || result == QDialog::Accepted))
      SaveFormOption(*dialog, record);
    if (command.closed) command.closed(*dialog, result);
    if (command.focus == DialogCommand::Focus::BeforeDelete) FocusBuffer();
  } catch (const std::exception& e) {
    // The failed dialog is destroyed first, so it is not left on screen behind the error message.
    dialog.reset();
    ShowException(e);
    result = 0;
  }
  dialog.reset();
  // Also reached after an exception, so the focus returns to the buffer even if the dialog failed.
  if (command.focus == DialogCommand::Focus::AfterDelete) FocusBuffer();
  return result;
}

void TfrmMain::RegisterKnownDialogs() {
  // The lambda reads state_.Folders each time it creates the dialog, so folders changed after
  // registration are picked up.
  RegisterDialogStates({{foSelect}, [this](QWidget* parent) {
                          return std::make_unique<TfrmSelect>(state_.Folders, parent);
                        }});
}

void TfrmMain::RegisterDialogStates(DialogStates states) {
  // One dialog per record: a later registration replaces the earlier one.
  if (!states.records.empty())
    std::erase_if(dialogStates_, [&](const DialogStates& s) {
      // Sets without records match nothing, and the empty tests keep front() from being called on
      // an empty list.
      return !s.records.empty() && s.records.front() == states.records.front();
    });
  const int place = RebuildPlace(states);
  // Finds the first entry with a higher place: with places 0, 5 and 9 present, a 7 goes in before
  // the 9. Equal places keep their order of registration. The search must follow the erase, which
  // would invalidate the iterator.
  auto at = std::find_if(dialogStates_.begin(), dialogStates_.end(),
                         [&](const DialogStates& s) { return RebuildPlace(s) > place; });
  dialogStates_.insert(at, std::move(states));
}

// Builds each registered dialog without showing it, only to record the state of its controls. If
// one throws, its message is shown and the loop goes on with the next, so one bad dialog does not
// stop the rebuild.
void TfrmMain::InitFormOptions() {
  // Every record starts from empty lists, so no name is ever recorded twice.
  for (int i = 0; i < kFormOptionCount; ++i)
    if (i != foSelectCopy) FormOptions.records[static_cast<std::size_t>(i)].Clear();
  const ChipDialogDefaults chip = DialogDefaultsFor(*info_);
  for (const DialogStates& states : dialogStates_) {
    if (states.records.empty()) continue;
    try {
      std::unique_ptr<QWidget> dialog = states.create(this);
      const FormOptionIndex first = states.records.front();
      if (first == foLoadOption) {
        // These indexes are set on the controls before the recording loop below, so they are what
        // gets recorded.
        if (auto* style = dialog->findChild<QComboBox*>("cmbLoadStyle")) style->setCurrentIndex(0);
        if (auto* clear = dialog->findChild<QComboBox*>("cmbClearBuff")) clear->setCurrentIndex(1);
      }
      if (first == foSetting) {
        // A box without a Tag property reads as 0 and is left alone.
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
          if (box->property("Tag").toInt() == kChecksumZoneTag) box->setChecked(true);
        state_.Settings.CheckSumZones.fill('I');
      }
      for (FormOptionIndex index : states.records) {
        if (index == foSelectCopy) continue;
        tgFormOption& record = FormOptions[index];
        RecordFormOption(*dialog, record, KindsRecorded(index));
        // Applied after recording, so the chip's defaults override the values taken from the
        // controls.
        ApplyRecordDefaults(index, record, chip);
      }
    } catch (const std::exception& e) {
      ShowException(e);
    }
  }
}

// The ::fb:: prefix is needed here and in the two methods below: without it the name would find
// the member itself, which would call itself without end.
void TfrmMain::LoadFormOption(QWidget& dialog, const tgFormOption& record) { ::fb::LoadFormOption(dialog, record); }

void TfrmMain::SaveFormOption(QWidget& dialog, tgFormOption& record) { ::fb::SaveFormOption(dialog, record); }

void TfrmMain::ResetHiddenCheckBoxes(QWidget& dialog) { ::fb::ResetHiddenCheckBoxes(dialog); }

}  // namespace fb
