#include "fusebay/controls/scroll_panel_model.h"

namespace fb {
namespace {

// One axis: past its start edge the panel is put just outside it, past its end edge likewise;
// otherwise it follows the pointer unless an edge stopped it since the press.
void Axis(int& pos, int size, int parent, int pointer, int press, bool dragging, bool& startStop, bool& endStop,
          int& delta) {
  if (pos >= 0) {
    pos = -1;
    startStop = true;
    endStop = false;
  } else if (pos + size < parent + 1) {
    pos = parent - size + 2;
    startStop = false;
    endStop = true;
  } else if (dragging && !startStop && !endStop) {
    delta = pointer - press;
    pos += delta;
  }
}

}  // namespace

void ScrollPanelModel::Press(int x, int y) {
  pressX_ = x;
  pressY_ = y;
  dragging_ = true;
  top_ = bottom_ = left_ = right_ = false;
}

PanelPlace ScrollPanelModel::Move(int x, int y, PanelPlace place, int parentWidth, int parentHeight) {
  Axis(place.top, place.height, parentHeight, y, pressY_, dragging_, top_, bottom_, dy_);
  Axis(place.left, place.width, parentWidth, x, pressX_, dragging_, left_, right_, dx_);
  return place;
}

}  // namespace fb
