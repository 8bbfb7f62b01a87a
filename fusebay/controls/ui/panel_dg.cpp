/*
 * Sets up a design-surface panel that takes the keyboard focus by click, not by Tab.
 */
#include "fusebay/controls/ui/panel_dg.h"

namespace fb {

TPanelDg::TPanelDg(QWidget* owner)
    : DesignControl(owner, {kPanelDgDrag, false, kDesignFocusColour, true, false, false, true}) {
  setFocusPolicy(Qt::ClickFocus);
}

}  // namespace fb

#include "moc_panel_dg.cpp"
