#pragma once

// The four fields of a walk as the user typed them, read the one way both
// the window's fields and the command line's options are read: a, b and h
// by StrToFloat rounded to single, n by StrToInt (texts.h), in the order a,
// b, h, n, the first error naming its field ("Поле b: …"). A walk that
// could never start, its step unable to move x from a, is then refused
// before any row is computed, the message quoting h as it was typed.

#include "tabulation/walkrequest.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The fields' texts as typed, UTF-8.
struct WalkFieldTexts {
  std::string a, b, h, n;
};

// The fields, in the order they are read.
enum class WalkField { kA, kB, kH, kN };

// Throws EConvertError or ERangeError for a field, EStepError for a walk
// refused (errors.h); `refused`, when given, hears first which field the
// error is about (h's for a step refused).
WalkRequest ReadWalkFields(const WalkFieldTexts &texts,
                           std::string_view decimalSeparator,
                           const std::function<void(WalkField)> &refused = {});
