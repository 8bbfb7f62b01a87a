#pragma once
// The main window's pictures, drawn in code: tool-bar and operation-button glyphs, the link
// lights, the information-pane tabs, the wait window's turning frames and the adapter picture.

#include <QPixmap>

namespace fb {

enum class Picture {
  // tool bar
  Open, Save, OpenProject, SaveProject, Undo, Redo, Edit, Find, OneTouch, Setting, DownloadPins,
  // operation buttons
  Select, Config, Read, Blank, Program, Verify, Erase, Batch, Test, Protect, Unprotect,
  // title strip
  PaneBottom, PaneRight,
  // status bar
  LinkGreen, LinkRed,
};

QPixmap DrawPicture(Picture picture, int size);

// The tab pictures of the chip-information pane: 0 the selected tab, 1 a tab behind it, 2 the
// spare.
QPixmap DrawTab(int kind, int width, int height);
// Frame 0..3 of the wait window's turning picture (32 x 32).
QPixmap DrawWaitFrame(int index);
// A chip sitting in an adapter socket, for the adapter notice.
QPixmap DrawAdapter(int width, int height);

}  // namespace fb
