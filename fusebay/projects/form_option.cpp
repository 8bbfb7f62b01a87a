/*
 * Keeps the remembered control states of dialogs in fixed parallel arrays, one name list and one
 * value array per control kind. Names picks the list, Count finds its end and so the next free
 * entry, and Add and Store both write values through Put. ApplyRecordDefaults goes through Store,
 * so it changes only boxes the record already names: a dialog's controls have to be added before
 * defaults are applied. PresetChipStates instead writes to fixed entries, whatever their names.
 */
#include "fusebay/projects/form_option.h"

#include <utility>

namespace fb {
namespace {

constexpr const char* kSound = "ckbSound";

}  // namespace

bool ControlKinds::Has(ControlKind kind) const {
  switch (kind) {
    case ControlKind::CheckBox: return check;
    case ControlKind::Edit: return edit;
    case ControlKind::RadioButton: return radio;
    case ControlKind::ComboBox: return combo;
  }
  return false;
}

void tgFormOption::Clear() { *this = tgFormOption(); }

std::array<std::string, kFormOptionEntries>& tgFormOption::Names(ControlKind kind) {
  // std::as_const selects the const overload; without it this function would call itself without
  // end. Casting the const away again is allowed because the object is not const here.
  return const_cast<std::array<std::string, kFormOptionEntries>&>(std::as_const(*this).Names(kind));
}

const std::array<std::string, kFormOptionEntries>& tgFormOption::Names(ControlKind kind) const {
  switch (kind) {
    case ControlKind::CheckBox: return CheckName;
    case ControlKind::Edit: return EditName;
    case ControlKind::RadioButton: return RadioName;
    // Leaves the switch for the shared return below, so the function returns a list on every path.
    case ControlKind::ComboBox: break;
  }
  return ComboName;
}

int tgFormOption::Count(ControlKind kind) const {
  const auto& names = Names(kind);
  // The bound is tested before the name, so a full list gives 64 without reading entry 64.
  int n = 0;
  while (n < kFormOptionEntries && !names[static_cast<std::size_t>(n)].empty()) ++n;
  return n;
}

int tgFormOption::Find(ControlKind kind, std::string_view name) const {
  const auto& names = Names(kind);
  // Stopping at the first empty name means an empty search name gives -1 and never matches a free
  // entry.
  for (int i = 0; i < kFormOptionEntries && !names[static_cast<std::size_t>(i)].empty(); ++i)
    if (names[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

namespace {

// Does not check i; callers pass an entry inside the arrays. Check boxes and radio buttons fold
// any nonzero state to 1, while a combo box keeps its number as it is, so an index of -1 survives.
// The text counts only for edits.
void Put(tgFormOption& r, ControlKind kind, std::size_t i, int state, const std::string& text) {
  switch (kind) {
    case ControlKind::CheckBox: r.CheckState[i] = state ? 1 : 0; break;
    case ControlKind::Edit: r.EditText[i] = text; break;
    case ControlKind::RadioButton: r.RadioState[i] = state ? 1 : 0; break;
    case ControlKind::ComboBox: r.ComboIndex[i] = state; break;
  }
}

}  // namespace

bool tgFormOption::Add(ControlKind kind, const std::string& name, int state, const std::string& text) {
  // The count is also the index of the first free entry: with 3 names recorded, the new one goes
  // to entry 3. A name already present is not looked for, so adding it again makes a second entry.
  const int n = Count(kind);
  if (name.empty() || n >= kFormOptionEntries) return false;
  Names(kind)[static_cast<std::size_t>(n)] = name;
  Put(*this, kind, static_cast<std::size_t>(n), state, text);
  return true;
}

bool tgFormOption::Store(ControlKind kind, std::string_view name, int state, const std::string& text) {
  const auto& names = Names(kind);
  bool stored = false;
  // Runs on after a match, so duplicates of a name all take the same value, whereas Find reports
  // only the first.
  for (std::size_t i = 0; i < names.size() && !names[i].empty(); ++i) {
    if (names[i] != name) continue;
    Put(*this, kind, i, state, text);
    stored = true;
  }
  return stored;
}

int tgFormOption::State(ControlKind kind, int i) const {
  // i must be 0 to 63: a -1 from Find has to be caught by the caller, since the cast turns it into
  // a huge index.
  const auto at = static_cast<std::size_t>(i);
  switch (kind) {
    case ControlKind::CheckBox: return CheckState[at];
    case ControlKind::Edit: return 0;
    case ControlKind::RadioButton: return RadioState[at];
    case ControlKind::ComboBox: return ComboIndex[at];
  }
  return 0;
}

ControlKinds KindsRecorded(FormOptionIndex index) {
  switch (index) {
    case foRead900:
    // The flags stand in the order check, edit, radio, combo.
    case foVerify900: return {true, false, false, false};
    case foAutoInc:
    case foLoadOption:
    case foFillData:
    case foProgramGuide:
    case foSelect: return {true, true, true, true};
    case foFindData: return {false, true, false, true};
    case foSetting: return {true, false, true, true};
    case foSelectCopy: return {};
    default: return {true, true, false, false};
  }
}

void ApplyRecordDefaults(FormOptionIndex index, tgFormOption& record, const ChipDialogDefaults& chip) {
  // Store's result is ignored on purpose of the defaults: a box the record does not name is passed
  // over. The chip's flags arrive as 0 or 1.
  auto operationBoxes = [&] {
    record.Store(ControlKind::CheckBox, "ckbEraseFir", chip.canErase);
    record.Store(ControlKind::CheckBox, "ckbVerifyAft", 1);
    record.Store(ControlKind::CheckBox, "ckbID", chip.canReadId);
    record.Store(ControlKind::CheckBox, "ckbProtect", chip.protect);
    record.Store(ControlKind::CheckBox, "ckbUnProtect", chip.unprotect);
  };
  switch (index) {
    case foProgram:
    case foRead:
    case foErase:
    case foVerify:
    case foBlank:
    case foReadPLD:
    case foBlankPLD:
    case foVerifyPLD:
    case foOneTouch:
      record.Store(ControlKind::CheckBox, kSound, 1);
      break;
    case foProgramSetup:
      // Clears every check box first, so whatever the dialog showed, only boxes set by
      // operationBoxes can end up ticked. The foProgramGuide case has no such reset and keeps its
      // other boxes.
      record.CheckState.fill(0);
      operationBoxes();
      break;
    case foProgramGuide:
      record.Store(ControlKind::CheckBox, kSound, 1);
      operationBoxes();
      break;
    case foProgramPLD:
      // Ticks the erase box without asking chip.canErase, unlike operationBoxes.
      for (const char* box : {kSound, "ckbEraseFir", "ckbVerifyAft"}) record.Store(ControlKind::CheckBox, box, 1);
      break;
    default:
      break;
  }
}

void PresetChipStates(FormOptionSet& records) {
  // Entries are addressed by position, so these presets rely on the order in which the dialogs'
  // controls were recorded. The names stay untouched.
  tgFormOption& autoInc = records[foAutoInc];
  autoInc.ComboIndex[0] = 0;
  autoInc.ComboIndex[1] = 0;
  tgFormOption& load = records[foLoadOption];
  load.EditText[0] = "00000000";
  load.EditText[1] = "00000000";
  load.ComboIndex[0] = 0;
  records[foFillData].ComboIndex[0] = -1;
}

}  // namespace fb
