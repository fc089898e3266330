#include "tabulation/messages.h"

#include "tabulation/texts.h"

#include <cstdint>
#include <limits>

namespace {

// Every number in a message is written here: a fraction as the shortest
// text that reads back as its value, with the separator passed in, as the
// tooltips write it; an integer in plain digits.
template <typename Fraction>
std::string Number(Fraction value, std::string_view separator) {
  return ShortestText(value, separator);
}
std::string Number(long long value) { return std::to_string(value); }

constexpr std::size_t kQuotedLimit = 40; // code points of a text quoted back

std::string Quote(std::string_view text) {
  // At most kQuotedLimit code points, cut on a code point boundary.
  std::size_t points = 0, i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80 &&
        points++ == kQuotedLimit)
      break;
  }
  std::string out = "«";
  out += text.substr(0, i);
  if (i < text.size())
    out += "…";
  out += "»";
  return out;
}

std::string ExpectedFraction(std::string_view separator) {
  const std::string sep(separator);
  return "ожидается десятичная дробь с разделителем «" + sep + "», например " +
         Number(0.5f, separator);
}

std::string IntegerRange() {
  return "от " + Number(std::numeric_limits<std::int32_t>::min()) + " до " +
         Number(std::numeric_limits<std::int32_t>::max());
}

std::string Overflow(std::string_view what, float x,
                     std::string_view separator) {
  return "Переполнение при x = " + Number(x, separator) + ": " +
         std::string(what) + ". Вычисление остановлено.";
}

} // namespace

namespace message {

std::string NotANumber(std::string_view text, std::string_view separator) {
  return Quote(text) + " — не число: " + ExpectedFraction(separator);
}

std::string EmptyNotANumber(std::string_view separator) {
  return "Пустой текст — не число: " + ExpectedFraction(separator);
}

std::string NotAnInteger(std::string_view text) {
  return Quote(text) + " — не целое число: ожидается целое число " +
         IntegerRange();
}

std::string EmptyNotAnInteger() {
  return "Пустой текст — не целое число: ожидается целое число " +
         IntegerRange();
}

std::string IntegerOutOfRange(std::string_view text) {
  return Quote(text) + " — вне диапазона: допустимы целые числа " +
         IntegerRange();
}

std::string BeyondExtended(std::string_view text) {
  return "Число " + Quote(text) +
         " слишком велико: оно выходит за пределы расширенной точности";
}

std::string BeyondSingle(long double value, std::string_view separator) {
  return "Число " + Number(value, separator) +
         " выходит за пределы одинарной точности: допустимы значения до " +
         Number(std::numeric_limits<float>::max(), separator) + " по модулю";
}

std::string YBeyondSingle(float x, std::string_view separator) {
  return Overflow("Y(x) выходит за пределы одинарной точности", x, separator);
}

std::string SBeyondSingle(float x, std::string_view separator) {
  return Overflow("S(x) выходит за пределы одинарной точности", x, separator);
}

std::string PowerBeyondDouble(float x, long long power,
                              std::string_view separator) {
  return Overflow("x^" + Number(power) + " выходит за пределы двойной точности",
                  x, separator);
}

std::string NextXBeyondSingle(float x, float h, std::string_view separator) {
  return "Переполнение: следующее значение x = " + Number(x, separator) +
         " + " + Number(h, separator) +
         " выходит за пределы одинарной точности. Вычисление остановлено.";
}

std::string StepDoesNotStart(float a, float h, std::string_view separator) {
  return "Шаг h = " + Number(h, separator) +
         " не продвигает x вперёд от a = " + Number(a, separator) +
         (h > 0 ? ": x + h округляется обратно к x"
                : ": шаг должен быть больше нуля") +
         ". Таблица не заполнялась бы никогда.";
}

std::string StepStalls(float x, float h, std::string_view separator) {
  return "Шаг h = " + Number(h, separator) +
         " слишком мал для x = " + Number(x, separator) +
         ": x + h округляется обратно к x, и x перестаёт расти. Вычисление "
         "остановлено.";
}

} // namespace message
