#pragma once

// Colours that stay readable on any palette. A desktop's palette may be
// dark or light, and Qt's own disabled and selected text colours do not
// always read on their backgrounds (Fusion's dark palette puts its
// selected text at 3,2 : 1 on the highlight, its disabled text at 4 : 1
// on the base). What the window draws in colours of its own, or in those
// roles, goes through Readable(): the contrast as WCAG 2 measures it, at
// least 4,5 : 1, the colour moved towards black or white only as far as
// that needs.

#include <QColor>
#include <QPalette>

inline constexpr double kReadableContrast = 4.5;

// The contrast of two colours, from 1 (the same) to 21 (black on white),
// by their relative luminance in sRGB; alpha is ignored.
double ContrastRatio(const QColor &a, const QColor &b);

// `color` when it reads on `background` at `least` : 1; else the colour
// nearest to it on its way to black or to white (whichever stands further
// from the background) that does, or that end itself when even it falls
// short.
QColor Readable(const QColor &color, const QColor &background,
                double least = kReadableContrast);

// The palette Qt's Fusion style takes on a dark desktop (from Qt 6.5 it
// picks it itself): for seeing and testing the window under one (the dark
// palette test, ./dev screenshot --dark).
QPalette DarkFusionPalette();
