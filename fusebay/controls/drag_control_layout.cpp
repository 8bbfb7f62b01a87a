/*
 * Fixed sizes and hit tests for the design control, computed from the arguments and constants
 * alone.
 */
#include "fusebay/controls/drag_control_layout.h"

namespace fb {

DragControlShape DragControlSizeFor(e_Control_Style style) {
  switch (style) {
    case e_Label:
    case e_RadioButton:
    case e_CheckBox: return {100, 18, false};
    case e_Edit:
    case e_ComboBox: return {145, 21, false};
    case e_GroupBox: return {185, 105, true};
    case e_Panel: return {185, 41, true};
    case e_PageControl: return {285, 191, true};
  }
  return {100, 18, false};
}

int FocusOnePage(int x, int y, int pages) {
  if (y > kTabHeight || x >= pages * kTabWidth + kTabLeft) return -1;
  // Division truncates towards zero, so x from -60 to 3 also gives page 0.
  const int page = (x - kTabLeft) / kTabWidth;
  // A release far left of the tabs must not give a negative page either.
  return page >= 0 && page < pages ? page : -1;
}

std::array<DragPoint, 8> FocusHandleCentres(int w, int h) {
  // With w = 100 the right-hand centres are at 97, two pixels from the last column, as the left
  // ones are from the first.
  return {{{2, 2}, {w / 2, 2}, {w - 3, 2}, {w - 3, h / 2}, {w - 3, h - 3}, {w / 2, h - 3}, {2, h - 3}, {2, h / 2}}};
}

}  // namespace fb
