/*
 * Measures the contrast between two colours and, where it is too low, moves one of them towards
 * black or white. ContrastRatio compares the Luminance of both; Readable uses it as the test of a
 * binary search over Mix, which blends the colour with the chosen end. DarkFusionPalette stands
 * apart: it builds a fixed palette from a few greys and one blue.
 */
#include "ui/forms/contrast.h"

#include <algorithm>
#include <cmath>

namespace {

// WCAG 2's relative luminance of an sRGB colour.
double Luminance(const QColor &color) {
  const auto linear = [](double channel) {
    return channel <= 0.04045 ? channel / 12.92
                              : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  const QColor rgb = color.toRgb();
  // The weights add up to 1, so black gives 0 and white 1.
  return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
         0.0722 * linear(rgb.blueF());
}

// Blends the sRGB channel values, `t` 0 giving `from` and 1 giving `to`: a channel going from 100
// to 255 at 0.5 is 177.5, rounded to 178. The alpha stays that of `from`.
QColor Mix(const QColor &from, const QColor &to, double t) {
  const auto channel = [t](int a, int b) {
    return static_cast<int>(std::lround(a + (b - a) * t));
  };
  const QColor a = from.toRgb(), b = to.toRgb();
  return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                channel(a.blue(), b.blue()), a.alpha());
}

} // namespace

double ContrastRatio(const QColor &a, const QColor &b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Readable(const QColor &color, const QColor &background, double least) {
  if (ContrastRatio(color, background) >= least)
    return color;
  const QColor end = ContrastRatio(Qt::white, background) >=
                             ContrastRatio(Qt::black, background)
                         ? QColor(Qt::white)
                         : QColor(Qt::black);
  if (ContrastRatio(end, background) < least)
    return end;
  // The least step towards the end that reads: the contrast grows along
  // the way, so halving the interval finds it.
  double low = 0, high = 1;
  // `high` holds a share that passes, at first the 1 checked above. Where the way crosses the
  // background's own luminance the contrast dips first, but it starts below `least`, so it crosses
  // that only once.
  for (int i = 0; i < 20; ++i) {
    const double mid = (low + high) / 2;
    (ContrastRatio(Mix(color, end, mid), background) >= least ? high : low) =
        mid;
  }
  // Rounded to whole channels on the readable side.
  QColor found = Mix(color, end, high);
  for (double t = high; ContrastRatio(found, background) < least && t < 1;)
    found = Mix(color, end, t = std::min(1.0, t + 1.0 / 255));
  return found;
}

QPalette DarkFusionPalette() {
  const QColor windowText(240, 240, 240);
  const QColor background(50, 50, 50);
  const QColor base = background.darker(140);
  const QColor dark = background.darker(150);
  const QColor mid = background.darker(130);
  const QColor highlight(48, 140, 198);
  const QColor disabledText(130, 130, 130);
  // The constructor fills every colour group alike, as setColor does without a group; a call for
  // one group has to come after those it overrides.
  QPalette palette(windowText, background, background.lighter(150), dark, mid,
                   windowText, base);
  palette.setColor(QPalette::Midlight, mid.lighter(110));
  palette.setColor(QPalette::Button, background);
  palette.setColor(QPalette::Shadow, dark.darker(135));
  palette.setColor(QPalette::HighlightedText, windowText);
  for (const auto role :
       {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, disabledText);
  palette.setColor(QPalette::Disabled, QPalette::Base, background);
  palette.setColor(QPalette::Disabled, QPalette::Dark,
                   QColor(209, 209, 209).darker(110));
  palette.setColor(QPalette::Disabled, QPalette::Shadow,
                   dark.darker(135).lighter(150));
  palette.setColor(QPalette::Active, QPalette::Highlight, highlight);
  palette.setColor(QPalette::Inactive, QPalette::Highlight, highlight);
  palette.setColor(QPalette::Disabled, QPalette::Highlight,
                   QColor(145, 145, 145));
  QColor placeholder = windowText;
  placeholder.setAlpha(128);
  palette.setColor(QPalette::PlaceholderText, placeholder);
  palette.setColor(QPalette::Link, highlight);
  return palette;
}
