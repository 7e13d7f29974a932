// The bars of a letterboxed picture: the parts of the drawing area that the
// picture's rectangle (letterbox.h) does not cover. A present fills them and
// draws the picture, so every pixel of the area is drawn exactly once, by
// one or the other: nothing of an earlier present stays in the bars, whether
// or not the renderer keeps its back buffer between presents, after a
// resize, at the first present. Filling only the bars, not the whole area
// before the picture, saves clearing the pixels the picture covers anyway.
//
// At most four rectangles, in this order and only those that are not empty:
// the rows above the picture and below it (the area's whole width), the
// columns left and right of it (on the picture's rows). A picture reaching
// outside the area counts only inside it; one wholly outside it leaves one
// bar, the whole area.
#pragma once

#include <QRect>
#include <QSize>

#include <array>

struct LetterboxBars {
  std::array<QRect, 4> rects;
  int count = 0;
};

LetterboxBars letterboxBars(const QSize& area, const QRect& picture);
