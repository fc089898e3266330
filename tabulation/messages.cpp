#include "tabulation/messages.h"

#include "tabulation/texts.h"

#include <limits>

namespace {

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
  return "ожидается десятичная дробь с разделителем «" + sep + "», например 0" +
         sep + "5";
}

constexpr auto kExpectedInteger =
    "ожидается целое число от -2147483648 до 2147483647";

std::string Overflow(std::string_view what, float x,
                     std::string_view separator) {
  return "Переполнение при x = " + ShortestText(x, separator) + ": " +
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
  return Quote(text) + " — не целое число: " + kExpectedInteger;
}

std::string EmptyNotAnInteger() {
  return std::string("Пустой текст — не целое число: ") + kExpectedInteger;
}

std::string IntegerOutOfRange(std::string_view text) {
  return Quote(text) +
         " — вне диапазона: допустимы целые числа от -2147483648 до 2147483647";
}

std::string BeyondExtended(std::string_view text) {
  return "Число " + Quote(text) +
         " слишком велико: оно выходит за пределы расширенной точности";
}

std::string BeyondSingle(long double value, std::string_view separator) {
  return "Число " + FloatToStrF(value, 8, 0, separator) +
         " выходит за пределы одинарной точности: допустимы значения до " +
         FloatToStrF(std::numeric_limits<float>::max(), 8, 0, separator) +
         " по модулю";
}

std::string YBeyondSingle(float x, std::string_view separator) {
  return Overflow("Y(x) выходит за пределы одинарной точности", x, separator);
}

std::string SBeyondSingle(float x, std::string_view separator) {
  return Overflow("S(x) выходит за пределы одинарной точности", x, separator);
}

std::string PowerBeyondDouble(float x, long long power,
                              std::string_view separator) {
  return Overflow("x^" + std::to_string(power) +
                      " выходит за пределы двойной точности",
                  x, separator);
}

std::string NextXBeyondSingle(float x, float h, std::string_view separator) {
  return "Переполнение: следующее значение x = " + ShortestText(x, separator) +
         " + " + ShortestText(h, separator) +
         " выходит за пределы одинарной точности. Вычисление остановлено.";
}

std::string StepDoesNotStart(float a, float h, std::string_view separator) {
  return "Шаг h = " + ShortestText(h, separator) +
         " не продвигает x вперёд от a = " + ShortestText(a, separator) +
         (h > 0 ? ": x + h округляется обратно к x"
                : ": шаг должен быть больше нуля") +
         ". Таблица не заполнялась бы никогда.";
}

std::string StepStalls(float x, float h, std::string_view separator) {
  return "Шаг h = " + ShortestText(h, separator) +
         " слишком мал для x = " + ShortestText(x, separator) +
         ": x + h округляется обратно к x, и x перестаёт расти. Вычисление "
         "остановлено.";
}

} // namespace message
