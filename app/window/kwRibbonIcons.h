#pragma once
// The ribbon's icons, drawn here rather than loaded: a coloured rounded tile
// with a white symbol, in the flat style of the ribbon. Each icon carries a
// large (32 px) and a small (16 px) picture, and a greyed one for disabled
// commands.
#include <QColor>
#include <QIcon>

namespace kw {

enum class TkwRibbonGlyph {
  Open, Save, SaveAs, Close, Print,
  Find, SelectTool, HandTool, SelectAll,
  PrevPage, NextPage, FirstPage, LastPage, PrevView, NextView, Navigate,
  RotateClockwise, RotateCounterClockwise, Rotate,
  SinglePageContinuous, ZoomIn, ZoomOut, Zoom,
  Picture, ReadOnly, Export, Import, Reset, Heart, Coin,
  Application
};

// The icon of a glyph on a tile of AColor.
QIcon kwRibbonIcon(TkwRibbonGlyph AGlyph, QColor AColor);
// The program's own icon (the window's and the desktop entry's picture).
QIcon kwApplicationIcon();

}  // namespace kw
