#include "tabulation/messages.h"

#include "tabulation/shortest.h"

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

// A quoted text shows whole up to kQuotedWhole code points; a longer one
// shows its start and its end, where a typing slip usually is, and its length.
constexpr std::size_t kQuotedWhole = 100;
constexpr std::size_t kQuotedHead = 60;
constexpr std::size_t kQuotedTail = 30;

// Calls visit(index, bytes) for each code point of a UTF-8 text, in order.
template <typename Visit>
void ForEachPoint(std::string_view text, const Visit &visit) {
  std::size_t index = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = start + 1;
    while (end < text.size() &&
           (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
      ++end;
    visit(index++, text.substr(start, end - start));
    start = end;
  }
}

// A control character as its picture, U+2400 ... U+241F and U+2421 for DEL
// ("␀", "␉"): invisible otherwise, and a NUL would end the message, which
// leaves through what() as a C string.
void AppendVisible(std::string &out, std::string_view point) {
  const auto c = static_cast<unsigned char>(point[0]);
  if (point.size() != 1 || (c >= 0x20 && c != 0x7f)) {
    out += point;
    return;
  }
  const unsigned picture = c == 0x7f ? 0x2421u : 0x2400u + c;
  out += static_cast<char>(0xe0 | (picture >> 12));
  out += static_cast<char>(0x80 | ((picture >> 6) & 0x3f));
  out += static_cast<char>(0x80 | (picture & 0x3f));
}

// "символ", "символа" or "символов", as Russian counts n of them.
std::string Characters(std::size_t n) {
  const std::size_t last = n % 10, lastTwo = n % 100;
  if (last == 1 && lastTwo != 11)
    return "символ";
  if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
    return "символа";
  return "символов";
}

std::string Quote(std::string_view text) {
  std::size_t count = 0;
  ForEachPoint(text, [&](std::size_t, std::string_view) { ++count; });
  const bool whole = count <= kQuotedWhole;
  std::string out = "«";
  ForEachPoint(text, [&](std::size_t i, std::string_view point) {
    if (whole || i < kQuotedHead || i >= count - kQuotedTail)
      AppendVisible(out, point);
    if (!whole && i + 1 == kQuotedHead)
      out += "…";
  });
  out += "»";
  if (!whole)
    out += " (всего " + Number(static_cast<long long>(count)) + " " +
           Characters(count) + ")";
  return out;
}

std::string ExpectedFraction(std::string_view separator) {
  return "ожидается десятичная дробь с разделителем " + Quote(separator) +
         ", например " + Number(0.5f, separator);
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

// The step as the user typed it, when known, else its single.
std::string Step(float h, std::string_view separator, std::string_view typed) {
  return typed.empty() ? Number(h, separator) : Quote(typed);
}

// Whether a text already read as a number names one above zero: no minus
// sign and a digit other than 0 before any exponent ("1e-50", "+0,5").
bool NamesAPositiveNumber(std::string_view text) {
  const std::string_view mantissa = text.substr(0, text.find_first_of("eE"));
  return mantissa.find('-') == std::string_view::npos &&
         mantissa.find_first_of("123456789") != std::string_view::npos;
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

std::string BeyondSingle(Extended value, std::string_view separator) {
  return "Число " + Number(value, separator) +
         " выходит за пределы одинарной точности: допустимы значения до " +
         Number(std::numeric_limits<float>::max(), separator) + " по модулю";
}

std::string FillsTheField(std::string_view text, long long limit) {
  return Quote(text) + " — текст заполняет поле до предела в " + Number(limit) +
         " " + Characters(static_cast<std::size_t>(limit)) +
         ": более длинный текст поле обрезает, так что часть его могла "
         "пропасть";
}

std::string InField(std::string_view field, std::string_view what) {
  return "Поле " + std::string(field) + ": " + std::string(what);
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

std::string StepDoesNotStart(float a, float h, std::string_view separator,
                             std::string_view typedH) {
  const char *why = h > 0 ? "x + h округляется обратно к x"
                    : h == 0 && NamesAPositiveNumber(typedH)
                        ? "в одинарной точности он становится нулём"
                        : "шаг должен быть больше нуля";
  return "Шаг h = " + Step(h, separator, typedH) +
         " не продвигает x вперёд от a = " + Number(a, separator) + ": " + why +
         ". Таблица не заполнялась бы никогда.";
}

std::string StepStalls(float x, float h, std::string_view separator,
                       std::string_view typedH) {
  return "Шаг h = " + Step(h, separator, typedH) +
         " слишком мал для x = " + Number(x, separator) +
         ": x + h округляется обратно к x, и x перестаёт расти. Вычисление "
         "остановлено.";
}

} // namespace message
