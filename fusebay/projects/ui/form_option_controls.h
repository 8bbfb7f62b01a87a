#pragma once
// Remembered dialog states on Qt dialogs: recording, restoring and saving the controls a
// tgFormOption names. Only controls whose class is exactly QCheckBox, QLineEdit, QRadioButton or
// QComboBox count (a derived class does not), and only named ones: the unnamed parts that Qt
// builds inside other controls stay out. Controls are visited in the order the dialog holds them.

#include "fusebay/projects/form_option.h"

class QWidget;

namespace fb {

// Appends the dialog's controls of the given kinds with their current states (to 64 a kind).
void RecordFormOption(QWidget& dialog, tgFormOption& record, ControlKinds kinds);
// Sets the dialog's controls from the record: check boxes, edits, radio buttons, combo boxes in
// that order, each from the first entry of its name; names the dialog lacks are skipped. A check
// box or radio button that changes state emits clicked() as a click would; a combo box index
// outside its items is left alone.
void LoadFormOption(QWidget& dialog, const tgFormOption& record);
// Copies the states of the record's controls back into every entry of their names.
void SaveFormOption(QWidget& dialog, tgFormOption& record);
// Unticks every check box the user cannot see or change (hidden or disabled in the dialog).
void ResetHiddenCheckBoxes(QWidget& dialog);

}  // namespace fb
