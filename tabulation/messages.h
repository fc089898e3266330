#pragma once

// Every message the core shows its user, in Russian like the window: one
// function per message, its numbers and texts in, the finished UTF-8 text
// out. Numbers are written the one way the tooltips write them: the shortest
// text that reads back as the value, with the decimal separator passed in.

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
std::string BeyondSingle(long double value, std::string_view separator);

// Stopping a walk.
std::string YBeyondSingle(float x, std::string_view separator);
std::string SBeyondSingle(float x, std::string_view separator);
std::string PowerBeyondDouble(float x, long long power,
                              std::string_view separator);
std::string NextXBeyondSingle(float x, float h, std::string_view separator);
std::string StepDoesNotStart(float a, float h, std::string_view separator);
std::string StepStalls(float x, float h, std::string_view separator);

} // namespace message
