#pragma once
// tgFormOption: the remembered control states of one dialog (its plain check boxes, edits, radio
// buttons and combo boxes, by name), and the main window's 21 records of them.
//
// Each name list fills from entry 0 without gaps and ends at its first empty name; entry i of a
// state array belongs to entry i of its name list. A record holds at most 64 controls of a kind:
// more are not recorded.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace fb {

inline constexpr int kFormOptionEntries = 64;

enum class ControlKind { CheckBox, Edit, RadioButton, ComboBox };

// A set of control kinds.
struct ControlKinds {
  bool check = false, edit = false, radio = false, combo = false;
  bool Has(ControlKind kind) const;
};

struct tgFormOption {
  std::array<std::string, kFormOptionEntries> CheckName;
  std::array<std::uint8_t, kFormOptionEntries> CheckState{};
  std::array<std::string, kFormOptionEntries> EditName;
  std::array<std::string, kFormOptionEntries> EditText;
  std::array<std::string, kFormOptionEntries> RadioName;
  std::array<std::uint8_t, kFormOptionEntries> RadioState{};
  std::array<std::string, kFormOptionEntries> ComboName;
  std::array<std::int32_t, kFormOptionEntries> ComboIndex{};

  // Every list empty, every state 0.
  void Clear();
  std::array<std::string, kFormOptionEntries>& Names(ControlKind kind);
  const std::array<std::string, kFormOptionEntries>& Names(ControlKind kind) const;
  // Names up to the first empty one.
  int Count(ControlKind kind) const;
  // The first entry of that name up to the first empty name; -1 when there is none.
  int Find(ControlKind kind, std::string_view name) const;

  // A control at the next free entry: check boxes and radio buttons take state 0/1, combo boxes
  // their item index, edits their text. False, nothing recorded, for an empty name or a full list.
  bool Add(ControlKind kind, const std::string& name, int state, const std::string& text = {});
  // Writes the state (or text) into every entry of that name; false when there is none.
  bool Store(ControlKind kind, std::string_view name, int state, const std::string& text = {});
  // The value of entry i: the state, the item index, or for edits 0 (see EditText).
  int State(ControlKind kind, int i) const;

  bool operator==(const tgFormOption&) const = default;
};

// The main window's records, by the dialog they remember.
enum FormOptionIndex : int {
  foProgram = 0,
  foProgramSetup = 1,
  foRead = 2,
  foRead900 = 3,
  foErase = 4,
  foVerify = 5,
  foVerify900 = 6,
  foBlank = 7,
  foAutoInc = 8,
  foLoadOption = 9,
  foFillData = 10,
  foFindData = 11,
  foProgramGuide = 12,
  foProgramPLD = 13,
  foReadPLD = 14,
  foBlankPLD = 15,
  foVerifyPLD = 16,
  foOneTouch = 17,
  foSelect = 18,
  foSelectCopy = 19,  // the chip-selection command's copy of foSelect
  foSetting = 20,
};
inline constexpr int kFormOptionCount = 21;

struct FormOptionSet {
  std::array<tgFormOption, kFormOptionCount> records;
  tgFormOption& operator[](FormOptionIndex i) { return records[static_cast<std::size_t>(i)]; }
  const tgFormOption& operator[](FormOptionIndex i) const { return records[static_cast<std::size_t>(i)]; }
};

// The kinds of control each record remembers.
ControlKinds KindsRecorded(FormOptionIndex index);

// What a chip brings to the defaults of the operation-list boxes (protect and unprotect already
// false for chips that never take them in a list).
struct ChipDialogDefaults {
  bool canErase = false;
  bool canReadId = false;
  bool protect = false;
  bool unprotect = false;
};

// The default states a record takes over what its dialog showed when it was created.
void ApplyRecordDefaults(FormOptionIndex index, tgFormOption& record, const ChipDialogDefaults& chip);
// Presets of a newly selected chip over the records' recorded states: the serial-number dialog's
// first two combo boxes on item 0, the load dialog's two address edits "00000000" and its first
// combo box on item 0, the fill dialog's zone on no item.
void PresetChipStates(FormOptionSet& records);

}  // namespace fb
