#pragma once

// Where a second window opens next to the main one:
//   1. beside it (right, then left, then below, then above) where the
//      available area leaves at least `smallest` there, as large as
//      `wanted` allows;
//   2. where no side has room (scale 2, a small screen), beside `keep`, the
//      part of the main window that must stay in sight (its fields and
//      buttons), in the same order, over the rest of the main window and
//      sized to the free part of the area;
//   3. where even that has no room, at `wanted` size cut to the available
//      area, in the corner that covers least of `keep`, then of the main
//      window.
// All rectangles are frames, in screen coordinates.

#include <QRect>
#include <QSize>

QRect PlaceWindow(const QRect &mainFrame, const QRect &keep,
                  const QSize &wanted, const QSize &smallest,
                  const QRect &available);
