/*
 * Converts each typed text through one shared wrapper, which on a conversion or range error tells
 * the callback and rethrows the same type with the field's name added, then tries the walk's first
 * step before returning the request.
 */
#include "tabulation/walkfields.h"

#include "tabulation/errors.h"
#include "tabulation/messages.h"
#include "tabulation/series.h"
#include "tabulation/texts.h"

namespace {

// Indexed by the value of WalkField, so both orders must match: kH is 2 and gives "h".
constexpr const char *kNames[] = {"a", "b", "h", "n"};

// A field's conversion of its text, the field's name put before an error.
template <typename Convert>
auto ReadField(const std::string &text, WalkField field,
               const std::function<void(WalkField)> &refused,
               const Convert &convert) {
  const char *name = kNames[static_cast<int>(field)];
  try {
    return convert(text);
  } catch (const EConvertError &e) {
    // An empty std::function would throw std::bad_function_call if called, hiding the field's
    // error.
    if (refused)
      refused(field);
    throw EConvertError(message::InField(name, e.what()));
  } catch (const ERangeError &e) {
    if (refused)
      refused(field);
    throw ERangeError(message::InField(name, e.what()));
  }
}

} // namespace

WalkRequest ReadWalkFields(const WalkFieldTexts &texts,
                           std::string_view separator,
                           const std::function<void(WalkField)> &refused) {
  const auto single = [&](const std::string &text) {
    // Two range checks in turn: "1E39" fits extended but is refused when rounded to single.
    return RoundToSingle(StrToFloat(text, separator), separator);
  };
  WalkRequest walk;
  walk.a = ReadField(texts.a, WalkField::kA, refused, single);
  walk.b = ReadField(texts.b, WalkField::kB, refused, single);
  walk.h = ReadField(texts.h, WalkField::kH, refused, single);
  walk.n = ReadField(texts.n, WalkField::kN, refused,
                     [](const std::string &text) { return StrToInt(text); });
  walk.typedStep = texts.h;
  try {
    // Called only for the EStepError it may throw; the result is dropped, so a walk with no row
    // due is still returned.
    FirstRowDue(walk.a, walk.h, WalkEnd(walk.b, walk.h), separator,
                walk.typedStep);
  } catch (const EStepError &) {
    if (refused)
      refused(WalkField::kH);
    throw;
  }
  return walk;
}
