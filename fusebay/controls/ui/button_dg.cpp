/*
 * Configures the shared design behaviour so that a drag moves this button itself.
 */
#include "fusebay/controls/ui/button_dg.h"

namespace fb {

TButtonDg::TButtonDg(QWidget* owner)
    : DesignControl(owner, {kButtonDgDrag, false, kButtonDgFocusColour, false, true, true, true}) {}

}  // namespace fb

#include "moc_button_dg.cpp"
