// The remembered-state record: its lists, their bound, the lookups and the chip defaults.

#include "fusebay/projects/form_option.h"

#include <gtest/gtest.h>

namespace fb {
namespace {

// The one record is filled, searched, damaged and cleared in turn, so each step relies on the
// entries the steps before it left.
TEST(FormOption, ListsFillInOrderAndStayBounded) {
  tgFormOption r;
  // Add must return true exactly while i is below the bound; the later names are refused and leave
  // the count at the bound. Entry 63 got state 63 % 2 = 1.
  for (int i = 0; i < 70; ++i)
    EXPECT_EQ(r.Add(ControlKind::CheckBox, "ckb" + std::to_string(i), i % 2), i < kFormOptionEntries) << i;
  EXPECT_EQ(r.Count(ControlKind::CheckBox), kFormOptionEntries);
  EXPECT_EQ(r.CheckName[63], "ckb63");
  EXPECT_EQ(r.CheckState[63], 1);
  EXPECT_FALSE(r.Add(ControlKind::Edit, "", 0, "x")) << "an empty name would end the list";
  EXPECT_EQ(r.Count(ControlKind::Edit), 0);

  ASSERT_TRUE(r.Add(ControlKind::Edit, "edBgn", 0, "0000"));
  // The same name is added twice on purpose: Add accepts duplicates, Find gives the first (0), and
  // Store has to change both.
  ASSERT_TRUE(r.Add(ControlKind::ComboBox, "cmbZone", 2));
  ASSERT_TRUE(r.Add(ControlKind::ComboBox, "cmbZone", 3));
  ASSERT_TRUE(r.Add(ControlKind::RadioButton, "rdb1", 1));
  EXPECT_EQ(r.EditText[0], "0000");
  EXPECT_EQ(r.Find(ControlKind::ComboBox, "cmbZone"), 0);
  EXPECT_EQ(r.Find(ControlKind::ComboBox, "cmbOther"), -1);
  EXPECT_EQ(r.State(ControlKind::RadioButton, 0), 1);

  // Storing reaches every entry of the name; lookups stop at the first empty name.
  EXPECT_TRUE(r.Store(ControlKind::ComboBox, "cmbZone", 5));
  EXPECT_EQ(r.ComboIndex[0], 5);
  EXPECT_EQ(r.ComboIndex[1], 5);
  // Emptying entry 0 hides entry 1 as well, though its own name is still there, so the Store of 7
  // finds nothing and entry 1 keeps its 5.
  r.ComboName[0].clear();
  EXPECT_EQ(r.Find(ControlKind::ComboBox, "cmbZone"), -1);
  EXPECT_FALSE(r.Store(ControlKind::ComboBox, "cmbZone", 7));
  EXPECT_EQ(r.ComboIndex[1], 5);

  // Entry 1 can no longer be reached by name, yet its values must go too for the record to equal a
  // new one.
  r.Clear();
  EXPECT_EQ(r, tgFormOption());
}

TEST(FormOption, KindsAndDefaultsOfTheRecords) {
  EXPECT_TRUE(KindsRecorded(foProgram).check && KindsRecorded(foProgram).edit);
  EXPECT_FALSE(KindsRecorded(foProgram).radio || KindsRecorded(foProgram).combo);
  EXPECT_FALSE(KindsRecorded(foRead900).edit);
  const ControlKinds select = KindsRecorded(foSelect);
  EXPECT_TRUE(select.check && select.edit && select.radio && select.combo);
  EXPECT_FALSE(KindsRecorded(foFindData).check);
  EXPECT_FALSE(KindsRecorded(foSetting).edit);
  EXPECT_FALSE(KindsRecorded(foSelectCopy).check);

  auto dialog = [] {
    tgFormOption r;
    for (const char* name : {"ckbSound", "ckbEraseFir", "ckbVerifyAft", "ckbID", "ckbProtect", "ckbUnProtect",
                             "ckbINC", "ckbOther"})
      r.Add(ControlKind::CheckBox, name, 0);
    // The one box that starts on, under a name no default is meant for: its last digit tells a
    // form that keeps other boxes (1) from one that switches them off (0).
    r.Store(ControlKind::CheckBox, "ckbOther", 1);
    return r;
  };
  auto states = [](const tgFormOption& r) {
    std::string s;
    for (int i = 0; i < r.Count(ControlKind::CheckBox); ++i) s += char('0' + r.CheckState[static_cast<std::size_t>(i)]);
    return s;
  };
  // Going by the rows below, the first two flags drive ckbEraseFir and ckbID, the last two
  // ckbProtect and ckbUnProtect. ckbVerifyAft follows no flag: foProgramSetup turns it on with
  // either set.
  const ChipDialogDefaults eraseAndId{true, true, false, false};
  const ChipDialogDefaults protects{false, false, true, true};
  struct Row {
    FormOptionIndex index;
    ChipDialogDefaults chip;
    const char* states;  // ckbSound ckbEraseFir ckbVerifyAft ckbID ckbProtect ckbUnProtect ckbINC ckbOther
  } rows[] = {
      {foProgram, eraseAndId, "10000001"},
      {foOneTouch, eraseAndId, "10000001"},
      {foProgramSetup, eraseAndId, "01110000"},  // everything else off
      {foProgramSetup, protects, "00101100"},
      {foProgramGuide, eraseAndId, "11110001"},  // the others keep the form's state
      {foProgramGuide, protects, "10101101"},
      {foProgramPLD, protects, "11100001"},
      {foRead900, eraseAndId, "00000001"},
      {foSelect, eraseAndId, "00000001"},
  };
  // Each row starts from a new dialog, so no row sees the states an earlier one set.
  for (const Row& row : rows) {
    tgFormOption r = dialog();
    ApplyRecordDefaults(row.index, r, row.chip);
    EXPECT_EQ(states(r), row.states) << row.index;
  }

  FormOptionSet set;
  PresetChipStates(set);
  EXPECT_EQ(set[foAutoInc].ComboIndex[1], 0);
  EXPECT_EQ(set[foLoadOption].EditText[0], "00000000");
  EXPECT_EQ(set[foLoadOption].EditText[1], "00000000");
  EXPECT_EQ(set[foFillData].ComboIndex[0], -1);
}

}  // namespace
}  // namespace fb
