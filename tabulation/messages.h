#pragma once

// Every message the core shows its user, in Russian like the window: one
// function per message, its numbers and texts in, the finished UTF-8 text
// out. Numbers are written the one way the tooltips write them: the shortest
// text that reads back as the value, with the decimal separator passed in.
//
// A text the user typed is quoted between « and », with each control
// character (U+0000 ... U+001F, DEL) shown as its picture, U+2400 ... U+241F
// or U+2421 ("1␉2", "0,1␀5"): no message holds a NUL, so what() carries it
// whole. A text of up to 100 code points shows whole; a longer one shows its
// first 60 and last 30 with "…" between, and its length after the quote:
// «1   …   x» (всего 40000 символов).

#include "tabulation/extended.h"

#include <string>
#include <string_view>

namespace message {

// Parsing a field's text.
std::string NotANumber(std::string_view text, std::string_view separator);
std::string EmptyNotANumber(std::string_view separator);
std::string NotAnInteger(std::string_view text);
std::string EmptyNotAnInteger();
std::string IntegerOutOfRange(std::string_view text);
std::string BeyondExtended(std::string_view text);
std::string BeyondSingle(Extended value, std::string_view separator);
// A text as long as its field can hold, `limit` characters: a longer one
// would have been cut to it.
std::string FillsTheField(std::string_view text, long long limit);
// What was wrong with the field named `field` (a, b, h or n).
std::string InField(std::string_view field, std::string_view what);

// Stopping a walk.
std::string YBeyondSingle(float x, std::string_view separator);
std::string SBeyondSingle(float x, std::string_view separator);
std::string PowerBeyondDouble(float x, long long power,
                              std::string_view separator);
std::string NextXBeyondSingle(float x, float h, std::string_view separator);
// typedH, when given, is the text the user typed for h: it is quoted in place
// of h's single, and a positive text whose single is zero is told so.
std::string StepDoesNotStart(float a, float h, std::string_view separator,
                             std::string_view typedH = {});
std::string StepStalls(float x, float h, std::string_view separator,
                       std::string_view typedH = {});

} // namespace message
