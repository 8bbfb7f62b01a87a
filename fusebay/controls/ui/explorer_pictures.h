#pragma once
// The side bar's own pictures, drawn in code: the title strip of an expanded and of a collapsed
// section, and the marks in front of an item's title and of its lines.

#include <QImage>

namespace fb {

class TExplorer;

enum class ExplorerPicture { Expand, Shrink, ItemMain, ItemSub };

QImage DrawExplorerPicture(ExplorerPicture picture);
// Gives the bar all four.
void SetDrawnExplorerPictures(TExplorer& bar);

}  // namespace fb
