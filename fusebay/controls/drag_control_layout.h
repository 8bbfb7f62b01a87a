#pragma once
// Geometry of the painted design control: its size per style, the page control's tabs and the
// eight focus handles.

#include <array>
#include <cstdint>

#include "fusebay/controls/drag_tracker.h"

namespace fb {

enum e_Control_Style : std::uint8_t {
  e_Label = 0,
  e_RadioButton = 1,
  e_CheckBox = 2,
  e_Edit = 3,
  e_ComboBox = 4,
  e_GroupBox = 5,
  e_Panel = 6,
  e_PageControl = 7,
};

struct DragControlShape {
  int width, height;
  bool acceptsControls;
};

DragControlShape DragControlSizeFor(e_Control_Style style);

inline constexpr int kTabSheetCount = 32;
inline constexpr int kPageControlPages = 4;
inline constexpr int kTabLeft = 4;
inline constexpr int kTabWidth = 65;
inline constexpr int kTabHeight = 23;
// OnCreatingControl's Page for a click on a group box or panel, and on a page's tab sheet.
inline constexpr int kCreateOnControl = 68;
inline constexpr int kCreateOnTabSheet = 80;

// The page whose tab holds (x, y), or -1 when the point is below the tab row or right of the
// last tab.
int FocusOnePage(int x, int y, int pages);

// Left, top, right and bottom (exclusive) of tab i.
struct TabRect {
  int left, top, right, bottom;
};
constexpr TabRect PageTabRect(int i) { return {kTabLeft + kTabWidth * i, 0, kTabLeft + kTabWidth + kTabWidth * i, kTabHeight}; }

// Centres of the eight focus handles of a control of width x height, clockwise from the top left.
std::array<DragPoint, 8> FocusHandleCentres(int width, int height);

}  // namespace fb
