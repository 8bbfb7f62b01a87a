/*
 * Moves state between a dialog's named controls and a tgFormOption, matching the two by kind and
 * object name. ForEachControl selects the controls of one kind and passes each to a lambda;
 * StateOf and TextOf read a control, while SetState writes it. Loading can run click handlers in
 * the middle of a walk, so the walk has to survive controls that vanish.
 */
#include "fusebay/projects/ui/form_option_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QWidget>
#include <optional>
#include <typeinfo>

namespace fb {
namespace {

// The exact type match is what makes the static_casts in StateOf, TextOf and SetState valid for
// the kind returned here.
std::optional<ControlKind> KindOf(const QWidget& w) {
  const std::type_info& t = typeid(w);
  if (t == typeid(QCheckBox)) return ControlKind::CheckBox;
  if (t == typeid(QLineEdit)) return ControlKind::Edit;
  if (t == typeid(QRadioButton)) return ControlKind::RadioButton;
  if (t == typeid(QComboBox)) return ControlKind::ComboBox;
  return std::nullopt;
}

// The dialog's recorded kinds of control, named, in the order the dialog holds them.
template <typename F>
void ForEachControl(QWidget& dialog, ControlKind kind, F f) {
  // A click handler run on the way may add or remove controls.
  QList<QPointer<QWidget>> controls;
  // This is a snapshot: a QPointer turns null when its widget is destroyed, and a control added
  // during the walk is first seen by the next pass.
  for (QWidget* w : dialog.findChildren<QWidget*>()) controls.append(w);
  for (const QPointer<QWidget>& w : controls) {
    if (!w) continue;
    const QString name = w->objectName();
    if (name.isEmpty() || name.startsWith("qt_") || KindOf(*w) != kind) continue;
    f(*w, name.toStdString());
  }
}

// A combo box with nothing selected gives -1. An edit gives 0 because its content travels through
// TextOf instead.
int StateOf(QWidget& w, ControlKind kind) {
  switch (kind) {
    case ControlKind::CheckBox: return static_cast<QCheckBox&>(w).isChecked() ? 1 : 0;
    case ControlKind::RadioButton: return static_cast<QRadioButton&>(w).isChecked() ? 1 : 0;
    case ControlKind::ComboBox: return static_cast<QComboBox&>(w).currentIndex();
    case ControlKind::Edit: break;
  }
  return 0;
}

std::string TextOf(QWidget& w, ControlKind kind) {
  return kind == ControlKind::Edit ? static_cast<QLineEdit&>(w).text().toStdString() : std::string();
}

void SetChecked(QAbstractButton& button, bool on) {
  if (button.isChecked() == on) return;
  // An exclusive radio button refuses to be cleared directly; a remembered "off" still counts.
  QButtonGroup* group = button.group();
  const bool exclusive = group && group->exclusive();
  const bool autoExclusive = button.autoExclusive();
  if (!on && exclusive) group->setExclusive(false);
  if (!on && autoExclusive) button.setAutoExclusive(false);
  // setChecked() emits toggled() but not clicked(), hence the explicit emit below. Exclusivity is
  // restored before that, so handlers see the group in its normal mode.
  button.setChecked(on);
  if (!on && autoExclusive) button.setAutoExclusive(true);
  if (!on && exclusive) group->setExclusive(true);
  emit button.clicked(on);
}

void SetState(QWidget& w, ControlKind kind, const tgFormOption& record, int entry) {
  const int state = record.State(kind, entry);
  switch (kind) {
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      SetChecked(static_cast<QAbstractButton&>(w), state != 0);
      break;
    case ControlKind::Edit:
      static_cast<QLineEdit&>(w).setText(
          QString::fromStdString(record.EditText[static_cast<std::size_t>(entry)]));
      break;
    case ControlKind::ComboBox: {
      auto& combo = static_cast<QComboBox&>(w);
      // With three items, -1 to 2 are applied and 3 is ignored; -1 clears the selection.
      if (state >= -1 && state < combo.count()) combo.setCurrentIndex(state);
      break;
    }
  }
}

// Every pass searches the dialog afresh. When loading, an edit text changed by a check box's click
// handler is overwritten by the later Edit pass if the record names that edit.
constexpr ControlKind kPasses[] = {ControlKind::CheckBox, ControlKind::Edit, ControlKind::RadioButton,
                                   ControlKind::ComboBox};

}  // namespace

void RecordFormOption(QWidget& dialog, tgFormOption& record, ControlKinds kinds) {
  for (ControlKind kind : kPasses) {
    if (!kinds.Has(kind)) continue;
    ForEachControl(dialog, kind, [&](QWidget& w, const std::string& name) {
      record.Add(kind, name, StateOf(w, kind), TextOf(w, kind));
    });
  }
}

void LoadFormOption(QWidget& dialog, const tgFormOption& record) {
  for (ControlKind kind : kPasses) {
    ForEachControl(dialog, kind, [&](QWidget& w, const std::string& name) {
      const int entry = record.Find(kind, name);
      if (entry >= 0) SetState(w, kind, record, entry);
    });
  }
}

void SaveFormOption(QWidget& dialog, tgFormOption& record) {
  for (ControlKind kind : kPasses) {
    ForEachControl(dialog, kind, [&](QWidget& w, const std::string& name) {
      record.Store(kind, name, StateOf(w, kind), TextOf(w, kind));
    });
  }
}

void ResetHiddenCheckBoxes(QWidget& dialog) {
  ForEachControl(dialog, ControlKind::CheckBox, [&](QWidget& w, const std::string&) {
    // isVisibleTo() ignores whether the dialog itself is shown, so this also works before it
    // opens; isVisible() would then be false for every box. No clicked() is emitted here.
    if (!w.isEnabled() || !w.isVisibleTo(&dialog)) static_cast<QCheckBox&>(w).setChecked(false);
  });
}

}  // namespace fb
