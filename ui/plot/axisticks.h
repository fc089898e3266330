#pragma once

// The ticks of the plot's axes and their labels, written the way a reader
// takes them in at a glance at any magnitude: on a linear axis a fixed form
// ("0,25", "-3", "12000") between 1E-4 and 1E+6, and for whole steps up to
// 1E+9, an exponent form beyond ("1,5E+20", "1E-12"); on the logarithmic
// one the exponent form throughout ("1E-6", "1E+0"); never a group
// separator, the given locale's decimal separator, and never a "-0" from a
// rounding error; and how many of them fit along an axis of so many pixels.

#include <QLocale>
#include <QStringList>

class QFont;

#include <vector>

struct AxisTicks {
  std::vector<double> values; // increasing, inside the range asked for
  QStringList labels;         // one a value, all different
  double step = 0;
};

// Ticks at the multiples of a round step (1, 2 or 5 times a power of ten)
// inside [min, max], as many as fit within `maxTicks`, at least 1 when
// maxTicks >= 1 and min < max. The tick at zero is exactly 0.
AxisTicks LinearTicks(double min, double max, int maxTicks,
                      const QLocale &locale);

// The text of one tick of a run `step` apart.
QString TickLabel(double value, double step, double largest,
                  const QLocale &locale);

// How many decades apart the ticks of a logarithmic axis from `low` to
// `high` (both > 0) stand so that at most `maxTicks` of them fall inside.
int DecadesPerTick(double low, double high, int maxTicks);

// `inside`, LinearTicks over [low, high], with a tick of its step added
// at or below `low` and at or above `high` where none stands there: the
// ticks of an axis that starts and ends on a labelled tick. A bound within
// a twentieth of a step beyond a tick counts as on it.
AxisTicks EnclosingTicks(const AxisTicks &inside, double low, double high,
                         const QLocale &locale);

enum class TickSpan {
  Inside,    // the ticks within [low, high]
  Enclosing, // and one more at either end, as EnclosingTicks
};

// As many linear ticks over [low, high] as fit along `length` pixels with
// room between neighbouring labels in `font`: side by side along x
// (`across`) with a few characters between them and none wider than its
// share of the axis (which is where a chart cuts it to "…"), stacked along
// y a line apart. `length` spans [low, high], or the enclosing ticks.
AxisTicks FittingTicks(double low, double high, double length, bool across,
                       const QFont &font, const QLocale &locale,
                       TickSpan span = TickSpan::Inside);

// The label of the tick at 10^exponent on a logarithmic axis, in one form
// at every magnitude: "1E-12", "1E+0", "1E+3", never "0,0001" beside
// "1E-6". The exponent is what a reader compares along the axis: this form
// gives it at full size, where the fixed form hides it in a count of zeros
// and a superscript ("10⁻¹²") shrinks it to a few pixels; and it is the
// exponent form the table and the linear axes write ("1,5E+20").
QString DecadeLabel(int exponent, const QLocale &locale);

// The ticks of a logarithmic axis whose values are decimal exponents, as
// many as fit stacked along `length` pixels: every few decades, from the one
// at or below `tiny` to the one at or above `big` (both > 0), labelled with
// DecadeLabel.
AxisTicks FittingDecadeTicks(double tiny, double big, double length,
                             const QFont &font, const QLocale &locale);

// The locale of the plot: the regional one with no group separator and no
// leading zero in an exponent.
QLocale PlotLocale(const QLocale &regional);
