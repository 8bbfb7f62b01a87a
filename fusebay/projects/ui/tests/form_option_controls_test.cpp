// Remembered states on a Qt dialog: which controls count, restoring with click handlers, saving,
// and unticking what the user cannot reach.

#include "fusebay/projects/ui/form_option_controls.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/projects/ui/offline_project_command.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace fb {
namespace {

// Without the Q_OBJECT macro, Qt's meta-object still reports this class as QCheckBox, so neither
// the class name nor a qobject_cast tells it from a plain box. The tests expect it to be left
// alone all the same, which holds the code to the exact C++ type.
class FancyCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;
};

// The widgets are made by member initializers, which run in declaration order once the QDialog
// base exists. So group must stay above the controls placed in it, and the order here is the one
// in which the tests expect the records. The two radio buttons share group as parent, which makes
// them exclude each other. Qt's parent ownership deletes the widgets.
struct Dialog : QDialog {
  QCheckBox* ckbSound = Add<QCheckBox>("ckbSound");
  FancyCheckBox* ckbFancy = Add<FancyCheckBox>("ckbFancy");
  QGroupBox* group = Add<QGroupBox>("grp");
  QCheckBox* ckbInner = Add<QCheckBox>("ckbInner", group);
  QCheckBox* ckbOff = Add<QCheckBox>("ckbOff");
  QLineEdit* edBgn = Add<QLineEdit>("edBgn");
  QRadioButton* rdbA = Add<QRadioButton>("rdbA", group);
  QRadioButton* rdbB = Add<QRadioButton>("rdbB", group);
  QComboBox* cmbZone = Add<QComboBox>("cmbZone");
  QComboBox* cmbFree = Add<QComboBox>("cmbFree");
  QSpinBox* spin = Add<QSpinBox>("spnCount");
  QCheckBox* unnamed = Add<QCheckBox>("");
  int soundClicks = 0, radioClicks = 0;

  Dialog() {
    cmbZone->addItems({"代码区", "数一区", "配置区"});
    cmbFree->setEditable(true);  // holds a line edit of Qt's own
    rdbA->setChecked(true);
    // clicked is emitted by a user's click or by click(), not by setChecked(). The counters
    // therefore show whether a restored state went through the click handlers.
    connect(ckbSound, &QCheckBox::clicked, [this] { ++soundClicks; });
    connect(rdbB, &QRadioButton::clicked, [this] { ++radioClicks; });
  }
  template <typename T>
  T* Add(const char* name, QWidget* parent = nullptr) {
    T* w = new T(parent ? parent : this);
    w->setObjectName(name);
    return w;
  }
};

// Two check boxes are missing from the count of three: ckbFancy and the one held in unnamed. The
// box inside the group is recorded like those directly on the dialog.
TEST(FormOptionControls, RecordsExactlyThePlainNamedControls) {
  Dialog d;
  d.ckbSound->setChecked(true);
  testing::Named<QLineEdit>(d, "edBgn")->setText("1000");
  testing::Named<QComboBox>(d, "cmbZone")->setCurrentIndex(2);
  tgFormOption r;
  RecordFormOption(d, r, {true, true, true, true});
  EXPECT_EQ(r.Count(ControlKind::CheckBox), 3);
  EXPECT_EQ(r.CheckName[0], "ckbSound");
  EXPECT_EQ(r.CheckName[1], "ckbInner");
  EXPECT_EQ(r.CheckName[2], "ckbOff");
  EXPECT_EQ(r.CheckState[0], 1);
  ASSERT_EQ(r.Count(ControlKind::Edit), 1) << "no line edit of Qt's own, no spin box";
  EXPECT_EQ(r.EditText[0], "1000");
  EXPECT_EQ(r.Count(ControlKind::RadioButton), 2);
  EXPECT_EQ(r.RadioState[0], 1);
  EXPECT_EQ(r.Count(ControlKind::ComboBox), 2);
  EXPECT_EQ(r.ComboIndex[0], 2);

  tgFormOption checksOnly;
  // The first flag alone keeps the check boxes and drops the edits.
  RecordFormOption(d, checksOnly, {true, false, false, false});
  EXPECT_EQ(checksOnly.Count(ControlKind::CheckBox), 3);
  EXPECT_EQ(checksOnly.Count(ControlKind::Edit), 0);
}

// One record goes through restoring, restoring again and saving, so each stage starts from the
// state the last one left. Entries without a usable target (ckbFancy, ckbGone, item 7 of the empty
// cmbFree) must not disturb the others.
TEST(FormOptionControls, RestoreRunsClickHandlersAndSaveWritesBack) {
  tgFormOption r;
  r.Add(ControlKind::CheckBox, "ckbSound", 1);
  r.Add(ControlKind::CheckBox, "ckbFancy", 1);  // not a plain check box: left alone
  r.Add(ControlKind::CheckBox, "ckbGone", 1);
  r.Add(ControlKind::Edit, "edBgn", 0, "00FF");
  r.Add(ControlKind::RadioButton, "rdbA", 0);
  r.Add(ControlKind::RadioButton, "rdbB", 1);
  r.Add(ControlKind::ComboBox, "cmbZone", 1);
  r.Add(ControlKind::ComboBox, "cmbFree", 7);  // no such item: left alone
  Dialog d;
  LoadFormOption(d, r);
  EXPECT_TRUE(d.ckbSound->isChecked());
  EXPECT_EQ(d.soundClicks, 1);
  EXPECT_FALSE(d.ckbFancy->isChecked());
  EXPECT_EQ(testing::Named<QLineEdit>(d, "edBgn")->text(), "00FF");
  EXPECT_FALSE(d.rdbA->isChecked());
  EXPECT_TRUE(d.rdbB->isChecked());
  EXPECT_EQ(d.radioClicks, 1);
  EXPECT_EQ(testing::Named<QComboBox>(d, "cmbZone")->currentIndex(), 1);
  EXPECT_EQ(d.cmbFree->currentIndex(), -1);
  LoadFormOption(d, r);
  EXPECT_EQ(d.soundClicks, 1) << "no change, no click";

  // A remembered "off" clears even the checked button of an exclusive pair.
  r.RadioState[1] = 0;
  // Qt ignores setChecked(false) on the checked button of an exclusive group, so restoring "both
  // off" needs more than that call. rdbB is the checked one here.
  LoadFormOption(d, r);
  EXPECT_FALSE(d.rdbA->isChecked());
  EXPECT_FALSE(d.rdbB->isChecked());

  d.ckbSound->setChecked(false);
  testing::Named<QLineEdit>(d, "edBgn")->setText("ABCD");
  testing::Named<QComboBox>(d, "cmbZone")->setCurrentIndex(2);
  r.Add(ControlKind::Edit, "edBgn", 0, "old");  // a second entry of the name
  // Saving goes by the entries already in the record: it updates those whose control exists, both
  // entries of a repeated name included, and leaves ckbGone at 1.
  SaveFormOption(d, r);
  EXPECT_EQ(r.CheckState[0], 0);
  EXPECT_EQ(r.CheckState[2], 1) << "a name the dialog lacks keeps its state";
  EXPECT_EQ(r.EditText[0], "ABCD");
  EXPECT_EQ(r.EditText[1], "ABCD");
  EXPECT_EQ(r.ComboIndex[0], 2);
}

TEST(FormOptionControls, HiddenAndDisabledBoxesAreUnticked) {
  Dialog d;
  // The four boxes start ticked, so an unticked one at the end is the reset's doing. The casts
  // give the braced list one element type, without which it would not compile.
  for (QCheckBox* box : {static_cast<QCheckBox*>(d.ckbSound), static_cast<QCheckBox*>(d.ckbFancy), d.ckbInner, testing::Named<QCheckBox>(d, "ckbOff")})
    box->setChecked(true);
  testing::Named<QCheckBox>(d, "ckbOff")->setEnabled(false);
  d.group->hide();
  ResetHiddenCheckBoxes(d);
  EXPECT_TRUE(d.ckbSound->isChecked()) << "the dialog itself is not shown, the box would be";
  EXPECT_FALSE(d.ckbInner->isChecked()) << "inside a hidden group";
  EXPECT_FALSE(testing::Named<QCheckBox>(d, "ckbOff")->isChecked());
  EXPECT_TRUE(d.ckbFancy->isChecked()) << "not a plain check box";
}

}  // namespace
}  // namespace fb

// Vaultdesk is started on the same link as this program: its link options are passed on.
TEST(QtProgramStarter, PassesOnTheLinkOptionsOfThisProgram) {
  // LinkOptionsOf is called directly, so no process is started. The value "/a b" keeps its space
  // inside one argument.
  const struct {
    std::vector<std::string> commandLine;
    std::vector<std::string> passed;
  } cases[] = {
      {{"fusebay"}, {}},
      {{"fusebay", "--link=sim", "--sim-state", "/tmp/s"}, {"--link=sim", "--sim-state", "/tmp/s"}},
      {{"fusebay", "--engineering", "--sim-state=/a b", "--screenshot", "x.png"}, {"--sim-state=/a b"}},
      {{"fusebay", "--link", "usb"}, {"--link", "usb"}},
      // A trailing option without its value, and look-alike options, are not passed on.
      {{"fusebay", "--linker=x", "--sim-state"}, {}},
      // The program's own name is never read as an option.
      {{"--link=usb"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(fb::LinkOptionsOf(c.commandLine), c.passed);
}
