#pragma once

// Where a second window opens next to the main one: beside it (right, then
// left, then below, then above) where the available area leaves at least
// `smallest` there, as large as `wanted` allows; where no side has room,
// at `wanted` size cut to the available area, wherever it covers the main
// window least. All rectangles are frames, in screen coordinates.

#include <QRect>
#include <QSize>

QRect PlaceWindow(const QRect &mainFrame, const QSize &wanted,
                  const QSize &smallest, const QRect &available);
