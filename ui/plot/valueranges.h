#pragma once

// The ranges the plot's axes span: around the data, with a little room so
// that no curve runs along an edge, and the power of ten that brings a span
// too small for the chart within its reach.

#include "ui/plot/decimation.h"

#include <utility>

// [low, high] around the data, with a little room when it is one value.
std::pair<double, double> Around(double low, double high);

// The y of the points of `a` and `b` with a little room above and below;
// [0, 1] when there are none.
std::pair<double, double> ValueRange(const PlotPoints &a, const PlotPoints &b);

// The smallest and the largest y of `points`, all above zero; a floor of
// 1E-10 for both when there are none, where the zeros then sit.
std::pair<double, double> PositiveRange(const PlotPoints &points);

// [low, high] widened on both sides by `room` pixels of an axis `length`
// pixels long, so that a marker centred on either end shows whole; [low,
// high] itself when the axis is too short for that.
std::pair<double, double> WithRoom(double low, double high, double length,
                                   double room);

// The power of ten that brings the span of [low, high] to 1 or more when it
// is too small for the chart, else 1.
double ScaleFor(double low, double high);
