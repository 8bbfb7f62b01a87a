#pragma once
// Small parts the production dialogs share: the paint box that underlines
// the counter edit, and a content check box as the engine takes it.

#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "fusebay/controls/ui/sound_picture.h"  // the dialogs' sound switch
#include "fusebay/operations/program_module.h"

class QLineEdit;
class QCheckBox;

namespace fb {

// Draws a line under every edit of its parent panel, one pixel wider on each side.
class UnderlineBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Disables the button that starts a run, for the run. The keyboard focus stays in the window but
// on no control: Qt would hand it to the next button, the Exit button as often as not, and a Space
// pressed during the run would then stop it.
void DisableRunButton(QWidget& button);

// The chip counter's edit ("edCNT") on its underlined panel: no frame of its own, eight digits.
QLineEdit* NewCounterEdit(QWidget* panel, int width);

// The box's tick, its "Tag" and "Hint" properties and its caption.
TContentBox ContentBoxOf(const QCheckBox* box);

// The content boxes a program run reads, as the production dialogs name them: ckbCode,
// ckbParameter1 .. ckbParameter4, ckbINC and ckbSound.
struct ProgramBoxes {
  const QCheckBox* code;
  std::array<const QCheckBox*, 4> parameters;
  const QCheckBox* inc;
  const QCheckBox* sound;
};

// What a program run takes from its dialog: the boxes and the address range. The operation list
// and the chip number are the caller's.
ProgramSettings ProgramSettingsOf(const ProgramBoxes& boxes, std::string beginText, std::string endText);

}  // namespace fb
