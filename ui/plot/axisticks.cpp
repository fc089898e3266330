#include "ui/plot/axisticks.h"

#include <QFontMetricsF>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Between these the fixed form stays short; whole numbers keep it longer.
constexpr double kFixedBelow = 1e6;
constexpr double kFixedStepFrom = 1e-4;
constexpr double kWholeFixedBelow = 1e9;
// Stacked labels stand this many lines apart: the decades' at least, the
// linear ones' (whose number is less telling) no less than this.
constexpr double kStackedLines = 2.4;
constexpr double kStackedApart = 2.0;

double TicksWithStep(double min, double max, double step) {
  return std::floor(max / step) - std::ceil(min / step) + 1;
}

// The ticks k * step for k = first ... last, within [min, max], labelled
// alike.
AxisTicks TicksAtStep(double first, double last, double step, double min,
                      double max, const QLocale &locale);

// The exponent of the leading digit, robust against log10 landing a hair
// below an exact power of ten.
int Magnitude(double value) {
  return static_cast<int>(std::floor(std::log10(std::fabs(value)) + 1e-9));
}

// "1,50E+20" -> "1,5E+20", "1,0E-12" -> "1E-12".
QString TrimMantissa(QString text, const QLocale &locale) {
  const qsizetype e =
      text.lastIndexOf(locale.exponential(), -1, Qt::CaseInsensitive);
  const QString point = locale.decimalPoint();
  if (e < 0 || text.indexOf(point) < 0)
    return text;
  qsizetype end = e;
  while (end > 0 && text.mid(end - 1, 1) == locale.zeroDigit())
    --end;
  if (text.mid(end - point.size(), point.size()) == point)
    end -= point.size();
  return text.remove(end, e - end);
}

// Ticks at the powers 10^e for e = low, low + decades, ... up to high.
AxisTicks DecadeTicks(int low, int high, int decades, const QLocale &locale) {
  AxisTicks ticks;
  ticks.step = decades;
  for (int e = low; e <= high; e += decades) {
    ticks.values.push_back(e);
    ticks.labels << DecadeLabel(e, locale);
  }
  return ticks;
}

AxisTicks TicksAtStep(double first, double last, double step, double min,
                      double max, const QLocale &locale) {
  AxisTicks ticks;
  ticks.step = step;
  for (double k = first; k <= last; ++k)
    // k * step rather than a running sum, so that zero is exactly 0.
    ticks.values.push_back(std::clamp(k * step, min, max));
  const double largest = ticks.values.empty()
                             ? 0
                             : std::max(std::fabs(ticks.values.front()),
                                        std::fabs(ticks.values.back()));
  for (const double v : ticks.values)
    ticks.labels << TickLabel(v, step, largest, locale);
  return ticks;
}

} // namespace

QLocale PlotLocale(const QLocale &regional) {
  QLocale locale = regional;
  locale.setNumberOptions(QLocale::OmitGroupSeparator |
                          QLocale::OmitLeadingZeroInExponent);
  return locale;
}

QString DecadeLabel(int exponent, const QLocale &locale) {
  // Precision 0 rounds a power that pow() misses by an ulp back onto it.
  return locale.toString(std::pow(10.0, exponent), 'E', 0);
}

QString TickLabel(double value, double step, double largest,
                  const QLocale &locale) {
  if (value == 0)
    return locale.toString(0);
  if ((largest < kFixedBelow && step >= kFixedStepFrom * (1 - 1e-9)) ||
      (largest < kWholeFixedBelow && step >= 1)) {
    const int decimals = std::max(0, -Magnitude(step));
    return locale.toString(value, 'f', decimals);
  }
  const int digits = std::clamp(Magnitude(value) - Magnitude(step), 0, 16);
  return TrimMantissa(locale.toString(value, 'E', digits), locale);
}

AxisTicks LinearTicks(double min, double max, int maxTicks,
                      const QLocale &locale) {
  AxisTicks ticks;
  if (!(min < max) || maxTicks < 1 || !std::isfinite(max - min))
    return ticks;
  // The finest round step that gives no more than maxTicks ticks.
  constexpr std::array<double, 3> kMantissas{1, 2, 5};
  double decade =
      std::pow(10.0, std::floor(std::log10((max - min) / maxTicks)));
  double step = decade;
  for (bool found = false; !found; decade *= 10)
    for (const double m : kMantissas)
      if (step = m * decade; TicksWithStep(min, max, step) <= maxTicks) {
        found = true;
        break;
      }
  return TicksAtStep(std::ceil(min / step), std::floor(max / step), step, min,
                     max, locale);
}

AxisTicks EnclosingTicks(const AxisTicks &inside, double low, double high,
                         const QLocale &locale) {
  const double step = inside.step;
  if (inside.values.empty() || !(step > 0))
    return inside;
  // A bound within a twentieth of a step beyond a tick stands on it: the
  // x of a walk's last row, 1.0000001 for b = 1 or 2.0099 for b = 2 and
  // h = 0.01 (x runs while x < b + h), is on the tick at b; the room beyond
  // the outer ticks takes the rest.
  const auto near = [](double k) {
    return std::fabs(k - std::round(k)) < 0.05 ? std::round(k) : k;
  };
  return TicksAtStep(std::floor(near(low / step)), std::ceil(near(high / step)),
                     step, -HUGE_VAL, HUGE_VAL, locale);
}

int DecadesPerTick(double low, double high, int maxTicks) {
  const double from = std::log10(low), to = std::log10(high);
  int decades = 1;
  while (std::floor(to / decades + 1e-9) - std::ceil(from / decades - 1e-9) +
             1 >
         std::max(maxTicks, 1))
    ++decades;
  return decades;
}

AxisTicks FittingTicks(double low, double high, double length, bool across,
                       const QFont &font, const QLocale &locale,
                       TickSpan span) {
  const QFontMetricsF metrics(font);
  const auto ticksFor = [&](int most) {
    AxisTicks ticks = LinearTicks(low, high, most, locale);
    return span == TickSpan::Enclosing
               ? EnclosingTicks(ticks, low, high, locale)
               : ticks;
  };
  for (int most = std::clamp(static_cast<int>(length / 24), 2, 16); most > 1;
       --most) {
    AxisTicks ticks = ticksFor(most);
    if (ticks.values.size() < 2)
      return ticks;
    double widest = 0;
    for (const QString &label : ticks.labels)
      widest = std::max(widest, metrics.horizontalAdvance(label));
    const double need = across ? widest + 3 * metrics.averageCharWidth() + 8
                               : kStackedApart * metrics.height();
    const double covered = span == TickSpan::Enclosing
                               ? ticks.values.back() - ticks.values.front()
                               : high - low;
    // A chart cuts a label along x to its share of the axis: a tick's, and
    // one more for the axis's start, less a padding either side.
    const double share =
        length / static_cast<double>(ticks.values.size() + 1) - 10;
    if (ticks.step / covered * length >= need && (!across || widest <= share))
      return ticks;
  }
  return ticksFor(1);
}

AxisTicks FittingDecadeTicks(double tiny, double big, double length,
                             const QFont &font, const QLocale &locale) {
  const int most =
      std::max(2, static_cast<int>(
                      length / (kStackedLines * QFontMetricsF(font).height())));
  const int decades = DecadesPerTick(tiny, big, most);
  const int floor =
      decades * static_cast<int>(std::floor(std::log10(tiny) / decades + 1e-9));
  int top =
      decades * static_cast<int>(std::ceil(std::log10(big) / decades - 1e-9));
  if (top <= floor)
    top = floor + decades;
  return DecadeTicks(floor, top, decades, locale);
}
