/*
 * Clips the picture to the area, then cuts the strips above, below, left and right of it, keeping
 * only the strips that are not empty.
 */
#include "view/letterbox_bars.h"

LetterboxBars letterboxBars(const QSize& area, const QRect& picture) {
  LetterboxBars bars;
  const auto add = [&bars](const QRect& r) {
    if (!r.isEmpty()) bars.rects[size_t(bars.count++)] = r;
  };
  const QRect all(QPoint(0, 0), area);
  const QRect shown = picture & all;
  if (shown.isEmpty()) {
    add(all);
    return bars;
  }
  // QRect's bottom and right are inclusive; for top 10 and height 100, below is 110.
  const int below = shown.bottom() + 1, right = shown.right() + 1;
  add(QRect(0, 0, area.width(), shown.top()));
  add(QRect(0, below, area.width(), area.height() - below));
  add(QRect(0, shown.top(), shown.left(), shown.height()));
  add(QRect(right, shown.top(), area.width() - right, shown.height()));
  return bars;
}
